// The place of the main window's view over the picture, kept across a
// change of zoom.
#pragma once

#include "imageops/view.h"

// The point of the view that a change of zoom keeps over the same point of
// the picture: its centre, or a place given from its top-left corner (the
// pointer's).
struct ViewAnchor {
    bool centre;
    double x;
    double y;
};
constexpr ViewAnchor VIEW_CENTRE{true, 0, 0};

// The point of the shown picture at the view's anchor, as a fraction of
// the picture's width and height, held within the picture; with the
// centre for anchor, 0.5 on a side that the view shows whole.
struct ViewPlace {
    double x;
    double y;
    ViewAnchor anchor;
};

// Where the view stands now over the picture of the given shown size.
ViewPlace view_place_read(ViewSize shown, ViewAnchor anchor = VIEW_CENTRE);
// Scrolls so that the point comes to the anchor of the view over the
// picture as it is shown now, as near as the picture's edges let it.
void view_place_keep(ViewPlace place);
