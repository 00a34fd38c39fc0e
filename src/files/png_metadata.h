// The colour profile (iCCP) and Exif block (eXIf) of a PNG file, read into
// the load and written from a picture's metadata (files/image_metadata.h).
#pragma once

#include <png.h>

struct ImageMetadata;

// Gives the load the chunks read with the header (those before the image
// data, where both belong).
void png_metadata_hand_off(png_structp png, png_infop info);
// Sets the chunks to be written with the header; under the caller's error
// jump. A profile libpng finds unfit is left out with a warning.
void png_metadata_set(png_structp png, png_infop info, const ImageMetadata& metadata);
