// The Exif block and colour profile of a JPEG file, handed from libjpeg's
// decompressor to the load (files/image_metadata.h).
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

// Asks the library to keep the APP1 and APP2 segments, where Exif and ICC
// live. Before jpeg_read_header.
void jpeg_metadata_keep(j_decompress_ptr info);
// Gives the load the first Exif block (its segment and those that carry
// it on, as exiftool reads them) and the profile spread over the
// ICC segments. After jpeg_read_header, under the caller's error jump: the
// library raises an error when memory runs out.
void jpeg_metadata_hand_off(j_decompress_ptr info);
