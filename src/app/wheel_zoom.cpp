/*
 * Ties Control+wheel over the view to zoom_set. on_wheel_zoom starts from the zoom actually shown
 * and steps to the neighbouring ZOOM_FACTORS entry. It anchors the change at the pointer.
 */
#include "app/wheel_zoom.h"

#include "app/main_loop.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app/view_place.h"
#include "imageops/view.h"
#include "toolkit/image_store.h"
#include "toolkit/scroll_view.h"
#include "toolkit/scroll_wheel.h"

namespace {

// The zoom of the list next to `percent` in that direction (1: larger,
// -1: smaller), or 0 beyond the list's end.
int zoom_list_next(int percent, int direction)
{
    int next = 0;
    for (const ZoomFactor& factor : ZOOM_FACTORS) {
        // This keeps the smallest listed zoom above percent. For example, a typed 110 steps up to
        // 125, and through the next test down to 100.
        if (direction > 0 && factor.percent > percent && (!next || factor.percent < next))
            next = factor.percent;
        if (direction < 0 && factor.percent < percent && factor.percent > next)
            next = factor.percent;
    }
    return next;
}

void on_wheel_zoom(int direction, double x, double y)
{
    if (!image_is_valid(WORK_IMAGE))
        return;
    const int shown = view_zoom_in_effect(image_width(WORK_IMAGE), image_height(WORK_IMAGE), zoom_percent);
    const int next = zoom_list_next(shown, direction);
    if (!next)
        return;
    const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
    // Subtracting the view's start measures the pointer's place from the view's top-left corner,
    // as a non-centre ViewAnchor takes it.
    zoom_set(next, ViewAnchor{false, x - view.x, y - view.y});
}

}  // namespace

void wheel_zoom_take()
{
    scroll_area_wheel_take(VIEW_SCROLL_AREA, on_wheel_zoom);
}
