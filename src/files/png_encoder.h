// The PNG encoder (format code "PNG"): libpng writes the file around the
// image data, which all cores compress together.
#pragma once

#include <cstddef>

// Bytes of image data (rows with their filter byte) each thread compresses
// at a time.
constexpr std::size_t PNG_DEFLATE_BAND_SIZE = 1 << 20;

// Adds the PNG encoder to the encoder list; later calls do nothing.
void png_encoder_register();
