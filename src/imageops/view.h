// The zoomed copy of the working image that the main window shows.
#pragma once

#include <cmath>

#include "toolkit/image_store.h"

struct ViewSize {
    int width;
    int height;
};

// The size of the view of a width x height image at zoom (a percentage):
// each side times zoom / 100 in extended precision, rounded to the nearest
// integer, ties to even (at zoom 59 the factor lies slightly below 0.59, so
// a width of 50 becomes 29). When either side would be 0 or less, or larger
// than the store can hold, the view is the image's own size.
inline ViewSize view_size_at(int width, int height, float zoom)
{
    const long double factor = static_cast<long double>(zoom) / 100.0L;
    const long double sides[2] = {std::nearbyint(static_cast<long double>(width) * factor),
                                  std::nearbyint(static_cast<long double>(height) * factor)};
    for (const long double side : sides) {
        if (!(side >= 1.0L && side <= static_cast<long double>(IMAGE_MAX_SIDE)))
            return ViewSize{width, height};
    }
    return ViewSize{static_cast<int>(sides[0]), static_cast<int>(sides[1])};
}

// Makes VIEW_IMAGE a copy of WORK_IMAGE resampled raw to zoom_percent. A zoom
// that would make the view 0 or less, or larger than the store can hold, in
// either direction shows the image unscaled. When neither WORK_IMAGE's
// content nor the view's size has changed since the last render, and
// VIEW_IMAGE still holds that render, nothing is done: a window resize does
// not resample again.
void view_render();
// 1 if VIEW_IMAGE holds an image, else 0.
int view_image_exists();
