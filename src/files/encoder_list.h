// The list of image encoders and what they are handed.
//
// An encoder writes one image to one path in its file format. The list is
// filled at startup by each encoder's registration function and searched by
// format code when an image is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageMetadata;

// A four-character format code, its first character in the lowest byte.
constexpr std::uint32_t image_format_code(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// 0 selects the built-in BMP writer; any other value is an encoder's code.
enum ImageFormat : std::uint32_t {
    IMAGE_FORMAT_BMP = 0,
    IMAGE_FORMAT_JPEG = image_format_code('J', 'P', 'E', 'G'),
    IMAGE_FORMAT_PNG = image_format_code('P', 'N', 'G', '\0'),
};
static_assert(IMAGE_FORMAT_JPEG == 0x4745504Au && IMAGE_FORMAT_PNG == 0x00474E50u,
              "format codes are the characters' bytes, first character lowest");

// The pixels to be saved: rows of width pixels, top row first, 3 bytes per
// pixel in the order red, green, blue, each row `stride` bytes after the one
// before. Writers read it and never change it.
struct SaveBuffer {
    const std::uint8_t* rows = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    // What travels with the pixels (files/image_metadata.h), as it is to be
    // written; null for none.
    const ImageMetadata* metadata = nullptr;
};

// Writes the image to path; non-zero on success, 0 on failure. A failure
// leaves whatever file was at path as it was.
using ImageEncode = int (*)(const std::string& path, const SaveBuffer& image, int quality);

struct ImageEncoder {
    ImageFormat format;
    ImageEncode encode;
};

// Appends an encoder; the first registered for a code is the one used, and
// a record already in the list is left as it is.
void encoder_register(const ImageEncoder& encoder);
// The first encoder registered for the format, or null.
const ImageEncoder* encoder_find(ImageFormat format);
