// The zoomed view of the working image that the main window shows.
//
// VIEW_IMAGE shares WORK_IMAGE's pixels (image_share) at every zoom: it is
// the picture shown, at its own size. The zoomed picture is never made as a
// whole; view_paint draws any rectangle of it on demand, the very pixels of
// VIEW_IMAGE resampled raw to the shown size.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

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
// One side of the view at zoom, rounded as view_size_at says; false when it
// would be 0 or less or larger than the store can hold.
inline bool view_side_at(int side, float zoom, int* shown)
{
    const long double factor = static_cast<long double>(zoom) / 100.0L;
    const long double zoomed = std::nearbyint(static_cast<long double>(side) * factor);
    if (!(zoomed >= 1.0L && zoomed <= static_cast<long double>(IMAGE_MAX_SIDE)))
        return false;
    *shown = static_cast<int>(zoomed);
    return true;
}

inline ViewSize view_size_at(int width, int height, float zoom)
{
    ViewSize zoomed{0, 0};
    if (!view_side_at(width, zoom, &zoomed.width) || !view_side_at(height, zoom, &zoomed.height))
        return ViewSize{width, height};
    return zoomed;
}

// The zoom at which the view shows a width x height image at zoom: zoom
// itself, or 100 when the image is shown unscaled because zoom cannot be
// shown (view_size_at).
inline int view_zoom_in_effect(int width, int height, float zoom)
{
    int ignored = 0;
    if (!view_side_at(width, zoom, &ignored) || !view_side_at(height, zoom, &ignored))
        return 100;
    return static_cast<int>(zoom);
}

// When WORK_IMAGE holds an image, VIEW_IMAGE shares its pixels and the
// shown size becomes its size at zoom_percent (view_size_at). A zoom that
// would make the view 0 or less, or larger than the store can hold, in
// either direction shows the image unscaled. Without an image nothing
// changes.
void view_render();
// 1 if VIEW_IMAGE holds an image, else 0.
int view_image_exists();
// The size of the picture shown, as of the last render; 0 x 0 before the first.
ViewSize view_shown_size();
// True when the picture is shown at VIEW_IMAGE's own size: its pixels can be
// shown as they are.
bool view_is_unscaled();
// Paints the rectangle (x, y, width, height) of the shown picture into rgb,
// rows of stride bytes (at least width * 3), 3 bytes per pixel. False, with
// nothing written, when there is no picture or the rectangle leaves it. The
// first argument is unused: the form of an image gadget's painter.
bool view_paint(void* data, int x, int y, int width, int height, std::uint8_t* rgb,
                std::size_t stride);
