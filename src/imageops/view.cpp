#include "imageops/view.h"

#include <cmath>

#include "app/program_state.h"
#include "imageops/resize.h"
#include "toolkit/image_store.h"

namespace {

// side x factor rounded to the nearest integer, ties to even, or -1 when the
// result lies outside the sizes the store can hold.
long long view_side(int side, long double factor)
{
    const long double size = std::nearbyint(static_cast<long double>(side) * factor);
    if (!(size >= 1.0L && size <= static_cast<long double>(IMAGE_MAX_SIDE)))
        return -1;
    return static_cast<long long>(size);
}

}  // namespace

void view_render()
{
    if (!image_is_valid(WORK_IMAGE))
        return;
    image_copy(WORK_IMAGE, VIEW_IMAGE);
    // The factor is held in extended precision: at zoom 59 it lies slightly
    // below 0.59, so a width of 50 becomes 29.
    const long double factor = static_cast<long double>(zoom_percent) / 100.0L;
    const long long width = view_side(image_width(WORK_IMAGE), factor);
    const long long height = view_side(image_height(WORK_IMAGE), factor);
    if (width < 0 || height < 0)
        return;
    image_resize(VIEW_IMAGE, static_cast<int>(width), static_cast<int>(height), RESIZE_RAW);
}

int view_image_exists()
{
    return image_is_valid(VIEW_IMAGE) ? 1 : 0;
}
