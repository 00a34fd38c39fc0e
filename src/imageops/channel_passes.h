// In-place passes over 8-bit RGB memory for the tone filters.
//
// The filters' *_reference twins (tone_filters.h) apply each formula one
// pixel at a time; these passes must give the same bytes at every vector level.
#pragma once

#include <cstddef>
#include <cstdint>

// Every pixel becomes (v, v, v), v = (r + g + b) / 3 truncated.
void pixels_grey(std::uint8_t* rgb, std::size_t pixels);

// Channel c of every pixel becomes its value plus delta[c], clamped to 0..255.
void pixels_shift(std::uint8_t* rgb, std::size_t pixels, const int delta[3]);

// Every byte b becomes table[b].
void bytes_map(std::uint8_t* bytes, std::size_t count, const std::uint8_t table[256]);
