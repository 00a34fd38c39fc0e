/*
 * Keeps the view over the same point of the picture when the zoom changes. view_place_read turns
 * the anchor's place in the scroll area into fractions of the shown picture's width and height.
 * view_place_keep is called once the picture has its new shown size, and turns those fractions
 * back into a scroll position that puts the same point under the anchor.
 */
#include "app/view_place.h"

#include <algorithm>
#include <cmath>

#include "app/object_numbers.h"
#include "toolkit/scroll_view.h"

namespace {

// Where the anchor lies on one side of the view, from the view's start.
double anchor_offset(bool centre, double at, double view_size)
{
    return centre ? view_size / 2 : at;
}

double anchor_fraction(double view_start, double view_size, double offset, bool centre, double origin,
                       int picture_size)
{
    // A centred view at least as large as the picture shows that side whole, so its middle is
    // kept. For example, a view of 800 over a picture of 500 gives 0.5.
    if (picture_size <= 0 || (centre && view_size >= picture_size))
        return 0.5;
    const double point = view_start + offset - origin;
    // For example, a view start of 300, offset 200, origin 0 and picture 1000 give 500 / 1000 =
    // 0.5.
    return std::clamp(point / picture_size, 0.0, 1.0);
}

double view_start_for(double fraction, double offset, double origin, int picture_size)
{
    // This is the inverse of anchor_fraction. For example, 0.5 of a 2000 picture with offset 200
    // and origin 0 scrolls to 800.
    return std::nearbyint(fraction * picture_size + origin - offset);
}

}  // namespace

ViewPlace view_place_read(ViewSize shown, ViewAnchor anchor)
{
    const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
    const ScrollPoint origin = scroll_area_gadget_origin(VIEW_GADGET);
    const double x = anchor_offset(anchor.centre, anchor.x, view.width);
    const double y = anchor_offset(anchor.centre, anchor.y, view.height);
    return ViewPlace{anchor_fraction(view.x, view.width, x, anchor.centre, origin.x, shown.width),
                     anchor_fraction(view.y, view.height, y, anchor.centre, origin.y, shown.height),
                     anchor};
}

void view_place_keep(ViewPlace place)
{
    const ViewSize shown = view_shown_size();
    const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
    const ScrollPoint origin = scroll_area_gadget_origin(VIEW_GADGET);
    const ViewAnchor& anchor = place.anchor;
    scroll_area_scroll_to(
        VIEW_SCROLL_AREA,
        view_start_for(place.x, anchor_offset(anchor.centre, anchor.x, view.width), origin.x, shown.width),
        view_start_for(place.y, anchor_offset(anchor.centre, anchor.y, view.height), origin.y, shown.height));
}
