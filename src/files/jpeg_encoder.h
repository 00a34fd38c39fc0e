// The JPEG encoder (format code "JPEG"), driven through libjpeg.
#pragma once

// Adds the JPEG encoder to the encoder list; later calls do nothing.
void jpeg_encoder_register();

// The library quality (0..100) for a compression value: above 10 gives 100,
// below 0 gives 0, anything else ten times the value.
int jpeg_library_quality(int quality);
