// Reading a picture's Exif block and changing it for saving. A block is
// "Exif\0\0" and the TIFF structure after it, as a JPEG's APP1 segment
// holds it. A damaged block never stops the picture from opening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Orientation of the block's main picture, 1 to 8; 1 when the block
// records none or one out of range, or cannot be read.
// "Exif\0\0", which starts the block and every APP1 segment of it.
constexpr std::uint8_t EXIF_HEADER[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t EXIF_HEADER_SIZE = sizeof EXIF_HEADER;

int exif_orientation(const std::vector<std::uint8_t>& exif);

// The block to be saved with a picture of width x height that stands
// upright, changed where its bytes lie so that every offset in it stays
// valid (maker notes, directories in any order, entries of any kind are
// kept byte for byte): every Orientation of SHORTs or LONGs in the main
// directory set to 1; the link to the thumbnail's directory cleared (the
// thumbnail would show the picture as it was; its bytes stay, unlinked);
// the Exif directory's PixelXDimension and PixelYDimension and the main
// directory's ImageWidth and ImageLength, where it has them, set to the
// picture's size. A dimension its entry cannot hold, or missing from the
// Exif directory (or the Exif directory itself), goes into a copy of its
// directory added at the block's end, unless that would take a block that
// fits one JPEG segment past it. Empty when the main directory cannot be
// read: such a block is not saved.
std::vector<std::uint8_t> exif_for_saving(const std::vector<std::uint8_t>& exif, int width, int height);
