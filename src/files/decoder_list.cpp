/*
 * Keeps registered decoders in a file-scope vector in registration order, plus the pixel limit
 * that decoder_size_is_acceptable applies after the store's side check.
 */
#include "files/decoder_list.h"

#include <vector>

#include "toolkit/image_store.h"

namespace {

// push_back may move the records, so a pointer from decoder_at is good only until the next
// registration.
std::vector<ImageDecoder> decoders;
long long pixel_limit = static_cast<long long>(IMAGE_MAX_SIDE) * IMAGE_MAX_SIDE;

// starts is not compared: records differing only there count as the same, and the later one is
// dropped.
bool same_decoder(const ImageDecoder& a, const ImageDecoder& b)
{
    return a.probe == b.probe && a.decode == b.decode && a.decoded_width == b.decoded_width &&
           a.decoded_height == b.decoded_height && a.release == b.release;
}

}  // namespace

void decoder_register(const ImageDecoder& decoder)
{
    for (const ImageDecoder& known : decoders)
        if (same_decoder(known, decoder))
            return;
    decoders.push_back(decoder);
}

std::size_t decoder_count()
{
    return decoders.size();
}

const ImageDecoder* decoder_at(std::size_t index)
{
    return index < decoders.size() ? &decoders[index] : nullptr;
}

void decoder_pixel_limit_set(long long pixels)
{
    pixel_limit = pixels;
}

long long decoder_pixel_limit()
{
    return pixel_limit;
}

bool decoder_size_is_acceptable(long long width, long long height)
{
    // Both sides are at most 32767 once valid, so the product fits.
    return image_size_is_valid(width, height) && width * height <= pixel_limit;
}
