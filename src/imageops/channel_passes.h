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

// Where an exact half goes when a HundredthsLine rounds: to the even
// neighbour, up for bytes from 128 and down below them, or the other way.
enum class HalfRounding { even, up_from_128, down_from_128 };

// The map b -> (b * slope + offset) / 100, rounded to the nearest integer
// (halves as `halves` says) and clamped to 0..255.
struct HundredthsLine {
    int slope;
    int offset;
    HalfRounding halves;
};

// bytes_map, where the vector loop computes `line` in place of the table
// lookup when the two agree on all 256 bytes (checked on every call), so
// the bytes are always table's.
void bytes_map_line(std::uint8_t* bytes, std::size_t count, const std::uint8_t table[256],
                    const HundredthsLine& line);

// Whether the vector loop of bytes_map_line would compute `line` here:
// this processor runs it and it gives table's 256 values.
bool bytes_map_line_computes(const std::uint8_t table[256], const HundredthsLine& line);
