/*
 * Holds encoders in a file-scope vector; encoder_find returns the first match for a format.
 */
#include "files/encoder_list.h"

#include <vector>

namespace {

std::vector<ImageEncoder> encoders;

}  // namespace

// A record with a known format but another encode function is still appended, yet never found.
void encoder_register(const ImageEncoder& encoder)
{
    for (const ImageEncoder& known : encoders)
        if (known.format == encoder.format && known.encode == encoder.encode)
            return;
    encoders.push_back(encoder);
}

const ImageEncoder* encoder_find(ImageFormat format)
{
    for (const ImageEncoder& encoder : encoders)
        if (encoder.format == format)
            return &encoder;
    return nullptr;
}
