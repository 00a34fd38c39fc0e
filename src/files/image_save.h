// Saving an image slot to a file as BMP, JPEG or PNG.
#pragma once

#include <string>

#include "files/encoder_list.h"

// The JPEG compression value used when the caller gives none: library
// quality 70.
constexpr int DEFAULT_SAVE_QUALITY = 7;

// Writes the slot's image to path (the file system's own bytes) in the given
// format. quality matters only to JPEG: above 10 is the best, below 1 the
// worst, else ten times the value is the library's quality. Returns non-zero
// on success and 0 on failure: an empty slot, an empty path, a format no
// encoder has, or a file that could not be written completely. A failed save
// leaves the file that was at path byte for byte as it was.
int image_save(int slot, const std::string& path, ImageFormat format = IMAGE_FORMAT_BMP,
               int quality = DEFAULT_SAVE_QUALITY);
