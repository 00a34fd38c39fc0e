// Small BMP files built from a few fields, for the reader's tests.
#pragma once

#include <cstdint>
#include <vector>

struct BmpFields {
    std::uint32_t header_size = 40;  // 12 makes the OS/2 header
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    std::vector<std::uint32_t> masks;    // red, green, blue: after a 40-byte header
    // Uncompressed: the stored rows, first stored first, each padded here to
    // 4 bytes. Compressed: one entry holding the whole stream.
    std::vector<std::vector<std::uint8_t>> rows;
};

std::vector<std::uint8_t> bmp_build(const BmpFields& fields);
