#include "dialogs/preview.h"

#include <algorithm>

#include "imageops/resize.h"
#include "imageops/round_float.h"
#include "toolkit/image_store.h"

void preview_prepare()
{
    image_copy(WORK_IMAGE, PREVIEW_IMAGE);
    // The reduction runs in single precision, step by step, so that every
    // image gets exactly the size that 0.9 steps give until both sides are
    // below 151 x 101, rounded down: 800 x 600 ends at
    // 133.4 x 100.06, which is small enough for the strict tests below
    // and becomes 133 x 100.
    float width = static_cast<float>(image_width(PREVIEW_IMAGE));
    float height = static_cast<float>(image_height(PREVIEW_IMAGE));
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
    const int new_width = std::max(1, static_cast<int>(round_float(width, ROUND_DOWN)));
    const int new_height = std::max(1, static_cast<int>(round_float(height, ROUND_DOWN)));
    image_resize(PREVIEW_IMAGE, new_width, new_height, RESIZE_SMOOTH);
    image_copy(PREVIEW_IMAGE, PREVIEW_SOURCE_IMAGE);
}
