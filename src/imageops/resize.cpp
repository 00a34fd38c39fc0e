#include "imageops/resize.h"

#include <cstdint>
#include <cstring>

#include "toolkit/image_store.h"

namespace {

// 65536 / (new / old), both divisions in extended precision, truncated: where
// 65536 * old / new is whole this can come out one less (15 -> 16 gives 61439).
std::int32_t raw_step(int old_size, int new_size)
{
    const long double scale = static_cast<long double>(new_size) / static_cast<long double>(old_size);
    return static_cast<std::int32_t>(65536.0L / scale);
}

void resample_raw(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                  int new_w, int new_h)
{
    const std::int32_t xstep = raw_step(old_w, new_w);
    const std::int32_t ystep = raw_step(old_h, new_h);
    // 64-bit accumulators: the step past the last row or column may leave
    // 32 bits when shrinking to a few pixels; the values used never do.
    std::int64_t yacc = ystep / 2;
    for (int i = 0; i < new_h; ++i, yacc += ystep) {
        const std::uint8_t* row = source + static_cast<std::size_t>(yacc >> 16) * old_w * 3;
        std::uint8_t* out = target + static_cast<std::size_t>(i) * new_w * 3;
        std::int64_t xacc = xstep / 2;
        for (int j = 0; j < new_w; ++j, xacc += xstep)
            std::memcpy(out + j * 3, row + (xacc >> 16) * 3, 3);
    }
}

}  // namespace

int image_resize(int slot, int width, int height, int mode)
{
    if (!image_is_valid(slot) || !image_size_is_valid(width, height))
        return 0;
    const int old_w = image_width(slot);
    const int old_h = image_height(slot);
    if (width == old_w && height == old_h)
        return 0;
    if (mode != RESIZE_RAW)
        return 0;  // smooth resampling is not built yet
    PixelBuffer target = pixel_buffer_allocate(width, height);
    if (!target)
        return 0;
    resample_raw(image_pixels(slot), old_w, old_h, target.get(), width, height);
    return image_adopt(slot, std::move(target), width, height);
}
