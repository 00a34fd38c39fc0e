// The built-in reader of Microsoft BMP files.
//
// image_load tries it before every decoder of the list. It reads the
// Windows information headers (40, 52, 56, 108 and 124 bytes) and the
// 12-byte OS/2 header; 1, 4 and 8 bits per pixel through the palette, RLE8
// and RLE4, 16 and 32 bits through bit-field masks, 24 bits; rows stored
// bottom first or, with a negative height, top first. Everything else is
// refused rather than loaded unconverted.
#pragma once

#include <cstddef>
#include <cstdint>

enum BmpPixels {
    BMP_PIXELS_INDEXED,  // 1, 4 or 8 bits per pixel, uncompressed
    BMP_PIXELS_RLE8,
    BMP_PIXELS_RLE4,
    BMP_PIXELS_MASKED,   // 16 or 32 bits per pixel, channels by mask
    BMP_PIXELS_BGR24,
};

struct BmpLayout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    int bits = 0;
    BmpPixels pixels = BMP_PIXELS_BGR24;
    std::size_t pixel_offset = 0;
    std::uint32_t masks[3] = {};      // red, green, blue
    std::uint8_t palette[256][3] = {};  // red, green, blue; every index has an entry
};

// The test that makes a file a BMP: "BM" and both reserved fields 0.
bool bmp_is_bmp(const std::uint8_t* data, std::size_t size);

// Reads the headers and the palette; false for a header, depth,
// compression or size the reader does not take.
bool bmp_layout_read(const std::uint8_t* data, std::size_t size, BmpLayout& layout);

// Writes the pixels as red, green, blue rows top first, stride bytes apart.
// Pixels the file does not provide (cut short, skipped by RLE) are left as
// they are.
void bmp_convert(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                 std::uint8_t* buffer, std::size_t stride);
