#include "dialogs/preview.h"

#include <algorithm>
#include <utility>

#include "imageops/resample_smooth.h"
#include "imageops/round_float.h"
#include "toolkit/image_store.h"

namespace {

struct PreviewSize {
    int width;
    int height;
};

// The reduction runs in single precision, step by step, so that every
// image gets exactly the size that 0.9 steps give until both sides are
// below 151 x 101, rounded down: 800 x 600 ends at 133.4 x 100.06, which is
// small enough for the strict tests below and becomes 133 x 100.
PreviewSize preview_size(int image_width, int image_height)
{
    float width = static_cast<float>(image_width);
    float height = static_cast<float>(image_height);
    const float step = 0.9f;
    for (;;) {
        if (width > 150.0f || height > 100.0f) {
            width = width * step;
            height = height * step;
        }
        if (width < 151.0f && height < 101.0f)
            break;
    }
    // A thin picture's short side falls below 1 on the way (2000 x 10 ends
    // at 143.58 x 0.72); it stays 1 pixel, so the preview is still reduced.
    return {std::max(1, static_cast<int>(round_float(width, ROUND_DOWN))),
            std::max(1, static_cast<int>(round_float(height, ROUND_DOWN)))};
}

// The smooth resize of a copy of the working image, made straight from the
// working image's pixels: the copy of the whole picture that the resize
// would start from costs more than the reduction itself on a large photo.
// False when there is nothing to reduce, or no memory for it.
bool preview_reduce()
{
    if (!image_is_valid(WORK_IMAGE))
        return false;
    const int width = image_width(WORK_IMAGE);
    const int height = image_height(WORK_IMAGE);
    const PreviewSize size = preview_size(width, height);
    if (size.width == width && size.height == height)
        return false;
    PixelBuffer reduced = pixel_buffer_allocate(size.width, size.height);
    return reduced &&
           resample_smooth(image_pixels_read(WORK_IMAGE), width, height, reduced.get(),
                           size.width, size.height) &&
           image_adopt(PREVIEW_IMAGE, std::move(reduced), size.width, size.height);
}

}  // namespace

void preview_prepare()
{
    // A picture already small enough is copied as it is, and so is one
    // that finds no memory for its reduction; an empty working slot leaves
    // the preview as it was.
    if (!preview_reduce())
        image_copy(WORK_IMAGE, PREVIEW_IMAGE);
    image_copy(PREVIEW_IMAGE, PREVIEW_SOURCE_IMAGE);
}
