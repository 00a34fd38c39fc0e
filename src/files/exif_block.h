// Reading and rewriting a picture's Exif block through libexif. A block is
// "Exif\0\0" and the TIFF structure after it, as a JPEG's APP1 segment
// holds it. A damaged block is read as far as libexif trusts it and never
// stops the picture from opening.
#pragma once

#include <cstdint>
#include <vector>

// The Orientation of the block's main picture, 1 to 8; 1 when the block
// records none or one out of range, or cannot be read.
int exif_orientation(const std::vector<std::uint8_t>& exif);

// The block to be saved with a picture of width x height that stands
// upright: Orientation 1 where the block records one, the thumbnail and
// its directory gone (it would show the picture as it was), the picture's
// pixel dimensions made true; every other entry kept as it is. Empty when
// the block holds nothing libexif can read or write again.
std::vector<std::uint8_t> exif_for_saving(const std::vector<std::uint8_t>& exif, int width, int height);
