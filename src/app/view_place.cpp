#include "app/view_place.h"

#include <algorithm>
#include <cmath>

#include "app/object_numbers.h"
#include "toolkit/scroll_view.h"

namespace {

double centre_fraction(double view_start, double view_size, double origin, int picture_size)
{
    if (picture_size <= 0 || view_size >= picture_size)
        return 0.5;
    const double centre = view_start + view_size / 2 - origin;
    return std::clamp(centre / picture_size, 0.0, 1.0);
}

double view_start_for(double fraction, double view_size, double origin, int picture_size)
{
    return std::nearbyint(fraction * picture_size + origin - view_size / 2);
}

}  // namespace

ViewPlace view_place_read(ViewSize shown)
{
    const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
    const ScrollPoint origin = scroll_area_gadget_origin(VIEW_GADGET);
    return ViewPlace{centre_fraction(view.x, view.width, origin.x, shown.width),
                     centre_fraction(view.y, view.height, origin.y, shown.height)};
}

void view_place_keep(ViewPlace place)
{
    const ViewSize shown = view_shown_size();
    const ScrollView view = scroll_area_view(VIEW_SCROLL_AREA);
    const ScrollPoint origin = scroll_area_gadget_origin(VIEW_GADGET);
    scroll_area_scroll_to(VIEW_SCROLL_AREA,
                          view_start_for(place.x, view.width, origin.x, shown.width),
                          view_start_for(place.y, view.height, origin.y, shown.height));
}
