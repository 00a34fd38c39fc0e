/*
 * Records the size at which the view was last rendered and paints rectangles of it on demand.
 * view_render shares WORK_IMAGE into VIEW_IMAGE and stores the zoomed size. view_paint then
 * resamples raw from VIEW_IMAGE to that stored size for each rectangle asked for.
 */
#include "imageops/view.h"

#include "app/program_state.h"
#include "imageops/resample_raw.h"
#include "toolkit/image_store.h"

namespace {

// The size of the picture the last render showed; 0 x 0 before the first.
ViewSize shown{0, 0};

}  // namespace

void view_render()
{
    if (!image_is_valid(WORK_IMAGE))
        return;
    image_share(WORK_IMAGE, VIEW_IMAGE);
    shown = view_size_at(image_width(VIEW_IMAGE), image_height(VIEW_IMAGE), zoom_percent);
}

int view_image_exists()
{
    return image_is_valid(VIEW_IMAGE) ? 1 : 0;
}

ViewSize view_shown_size()
{
    return shown;
}

bool view_is_unscaled()
{
    return shown.width == image_width(VIEW_IMAGE) && shown.height == image_height(VIEW_IMAGE);
}

bool view_paint(void*, int x, int y, int width, int height, std::uint8_t* rgb, std::size_t stride)
{
    const int source_width = image_width(VIEW_IMAGE);
    const int source_height = image_height(VIEW_IMAGE);
    // Written as width > shown.width - x rather than x + width > shown.width. With x and
    // shown.width both non-negative, the subtraction cannot overflow int.
    if (source_width == 0 || shown.width == 0 || x < 0 || y < 0 || width < 0 || height < 0 ||
        width > shown.width - x || height > shown.height - y)
        return false;
    resample_raw_rect(image_pixels_read(VIEW_IMAGE), source_width, source_height, shown.width,
                      shown.height, RawRect{x, y, width, height}, rgb, stride);
    return true;
}
