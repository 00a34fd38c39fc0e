/*
 * Resizes an image slot in place: it checks the slot and the new size, allocates the target
 * buffer, fills it from the slot's pixels by raw or smooth resampling, and hands the buffer to the
 * slot. Every failure returns 0 before the slot is touched.
 */
#include "imageops/resize.h"

#include "imageops/resample_raw.h"
#include "imageops/resample_smooth.h"
#include "toolkit/image_store.h"

int image_resize(int slot, int width, int height, int mode)
{
    if (!image_is_valid(slot) || !image_size_is_valid(width, height))
        return 0;
    const int old_w = image_width(slot);
    const int old_h = image_height(slot);
    // A smooth resize to the same size would still soften the image.
    if (width == old_w && height == old_h)
        return 0;
    // The target is allocated before any resampling, so running out of memory leaves the source
    // untouched.
    PixelBuffer target = pixel_buffer_allocate(width, height);
    if (!target)
        return 0;
    const std::uint8_t* source = image_pixels_read(slot);
    // Only RESIZE_RAW picks the raw path; every other mode value is smooth.
    if (mode == RESIZE_RAW)
        resample_raw(source, old_w, old_h, target.get(), width, height);
    else if (!resample_smooth(source, old_w, old_h, target.get(), width, height))
        return 0;
    return image_adopt(slot, std::move(target), width, height);
}
