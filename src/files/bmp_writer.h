// The built-in BMP writer: 24 bits per pixel, uncompressed, bottom row first.
#pragma once

#include <string>

#include "files/encoder_list.h"

// Writes the image to path as a BMP file; non-zero on success, 0 on failure
// (the file that was at path then stays as it was).
int bmp_write(const std::string& path, const SaveBuffer& image);
