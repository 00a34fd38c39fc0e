// Small TGA files built from a few fields, for the decoder's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct TgaFields {
    std::uint8_t type = 2;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;
    std::uint8_t id_length = 0;
    std::uint16_t map_length = 0;
    std::uint8_t map_entry_bits = 0;
    std::optional<std::uint8_t> map_type;  // by default 1 with a map, else 0
    std::vector<std::uint8_t> data;  // pixel values or packets, as stored
};

// Header, then id_length bytes of id and the colour map's bytes (both
// filled with 0xEE, which no test reads as a pixel), then data.
std::vector<std::uint8_t> tga_build(const TgaFields& fields);
