// A deterministic photo-like test image: a lit gradient, soft shapes with
// sharp edges, textured detail and sensor noise, so that resampling and the
// tone maps meet the mix of smooth and busy areas a photograph has.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/image_store.h"

// width x height pixels, the same bytes on every machine; null when
// memory runs out.
PixelBuffer photo_image(int width, int height);
// Writes the image as a binary PPM for the peer programs; false on failure.
bool photo_image_write_ppm(const std::string& path, int width, int height);
