// The orientation and colour profile of a TIFF file, handed to the load
// (files/image_metadata.h).
#pragma once

#include <tiffio.h>

// Gives the load the file's ICC profile and the turn that libtiff's RGBA
// reader, asked for rows top first and left to right, leaves undone.
void tiff_metadata_hand_off(TIFF* tiff);
