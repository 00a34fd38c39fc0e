#include "dialogs/preview_reduction.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "imageops/resample_smooth.h"
#include "imageops/round_float.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/idle_work.h"
#include "toolkit/image_store.h"

namespace {

// The reduction of one state of the working image, known by its stamp.
struct Reduction {
    bool begun = false;
    std::uint64_t stamp = 0;  // 0: no working image
    PreviewSize size{0, 0};
    PixelBuffer pixels;  // null: nothing to reduce, or no memory
    SmoothResampleSteps steps;
    bool made = false;
};

Reduction reduction;

// One stretch of idle work: a few milliseconds, so that an event that comes
// meanwhile waits no longer than a frame.
constexpr std::chrono::microseconds STRETCH{4000};

// Begins the reduction of the working image as it is now.
void reduction_begin()
{
    idle_work_stop();
    reduction.steps.stop();
    reduction.begun = true;
    reduction.stamp = image_stamp(WORK_IMAGE);
    reduction.pixels.reset();
    reduction.made = true;
    if (!image_is_valid(WORK_IMAGE))
        return;
    const int width = image_width(WORK_IMAGE);
    const int height = image_height(WORK_IMAGE);
    reduction.size = preview_size(width, height);
    if (reduction.size.width == width && reduction.size.height == height)
        return;
    reduction.pixels = pixel_buffer_allocate(reduction.size.width, reduction.size.height);
    if (!reduction.pixels ||
        !reduction.steps.begin(image_pixels_read(WORK_IMAGE), width, height,
                               reduction.pixels.get(), reduction.size.width,
                               reduction.size.height)) {
        // Memory may be found when the dialog asks for the preview.
        reduction.pixels.reset();
        reduction.begun = false;
        return;
    }
    reduction.made = false;
}

void reduction_end()
{
    reduction.steps.stop();
    reduction.made = true;
}

bool reduction_is_current()
{
    return reduction.begun && reduction.stamp == image_stamp(WORK_IMAGE);
}

// Goes on while the working image is the one begun on. Work under a busy
// cursor is the program's own, which may be changing the image: the
// reduction waits for the main loop to go on with it.
bool reduction_idle_step()
{
    if (reduction.made || !reduction_is_current() || busy_cursor_shown())
        return false;
    const auto start = std::chrono::steady_clock::now();
    while (reduction.steps.step())
        if (std::chrono::steady_clock::now() - start >= STRETCH)
            return true;
    reduction_end();
    return false;
}

}  // namespace

// The reduction runs in single precision, step by step, so that every
// image gets exactly the size that 0.9 steps give until both sides are
// below 151 x 101, rounded down: 800 x 600 ends at 133.4 x 100.06, which is
// small enough for the loop's strict tests and becomes 133 x 100.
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

void preview_reduction_ahead()
{
    if (!reduction_is_current())
        reduction_begin();
    if (!reduction.made)
        idle_work_start(reduction_idle_step);
}

bool preview_reduction_ready()
{
    return reduction_is_current() && reduction.made;
}

const std::uint8_t* preview_reduction_finish(PreviewSize& size)
{
    if (!reduction_is_current())
        reduction_begin();
    if (!reduction.made) {
        idle_work_stop();
        while (reduction.steps.step()) {
        }
        reduction_end();
    }
    size = reduction.size;
    return reduction.pixels.get();
}
