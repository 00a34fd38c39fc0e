#include "imageops/view.h"

#include <cstdint>

#include "app/program_state.h"
#include "imageops/resample_raw.h"
#include "toolkit/image_store.h"

namespace {

// What the last render showed. Stamps are never reused, so equal stamps
// and sizes mean VIEW_IMAGE already holds exactly what a render would make.
struct ViewRecord {
    std::uint64_t work_stamp = 0;
    std::uint64_t view_stamp = 0;
    int width = 0;
    int height = 0;
};

ViewRecord shown;

// Resamples straight from WORK_IMAGE into the new view: the same pixels as
// copying first and resizing the copy, with one pass over memory fewer.
bool view_resample(int width, int height)
{
    PixelBuffer pixels = pixel_buffer_allocate(width, height);
    if (!pixels)
        return false;
    resample_raw(image_pixels_read(WORK_IMAGE), image_width(WORK_IMAGE), image_height(WORK_IMAGE),
                 pixels.get(), width, height);
    return image_adopt(VIEW_IMAGE, std::move(pixels), width, height) != 0;
}

}  // namespace

void view_render()
{
    if (!image_is_valid(WORK_IMAGE))
        return;
    const ViewSize size = view_size_at(image_width(WORK_IMAGE), image_height(WORK_IMAGE), zoom_percent);
    const int width = size.width;
    const int height = size.height;
    const std::uint64_t work_stamp = image_stamp(WORK_IMAGE);
    if (work_stamp == shown.work_stamp && image_stamp(VIEW_IMAGE) == shown.view_stamp &&
        width == shown.width && height == shown.height)
        return;

    const bool unscaled = width == image_width(WORK_IMAGE) && height == image_height(WORK_IMAGE);
    // When memory runs out for the zoomed view, the unscaled copy is shown.
    if (unscaled || !view_resample(width, height))
        image_copy(WORK_IMAGE, VIEW_IMAGE);
    shown = ViewRecord{work_stamp, image_stamp(VIEW_IMAGE), image_width(VIEW_IMAGE),
                       image_height(VIEW_IMAGE)};
}

int view_image_exists()
{
    return image_is_valid(VIEW_IMAGE) ? 1 : 0;
}
