// In-place passes over 8-bit RGB memory for the tone filters.
//
// The filters' *_reference twins (tone_filters.h) apply each formula one
// pixel at a time; these passes must give the same bytes at every vector level.
#pragma once

#include <cstddef>
#include <cstdint>

// Every pixel becomes (v + tint[0], v + tint[1], v + tint[2]), each clamped
// to 255, v = (r + g + b) / 3 truncated: grey with a tint of (0, 0, 0).
void pixels_grey(std::uint8_t* rgb, std::size_t pixels, const std::uint8_t tint[3]);

// Channel c of every pixel becomes its value plus delta[c], clamped to 0..255.
void pixels_shift(std::uint8_t* rgb, std::size_t pixels, const int delta[3]);

// Every byte b becomes table[b].
void bytes_map(std::uint8_t* bytes, std::size_t count, const std::uint8_t table[256]);
