// The place of the main window's view over the picture, kept across a
// change of zoom.
#pragma once

#include "imageops/view.h"

// The point of the shown picture at the centre of the view, as a fraction
// of the picture's width and height; 0.5 on a side that the view shows
// whole.
struct ViewPlace {
    double x;
    double y;
};

// Where the view stands now over the picture of the given shown size.
ViewPlace view_place_read(ViewSize shown);
// Scrolls so that the point comes to the centre of the view over the
// picture as it is shown now, as near as the picture's edges let it.
void view_place_keep(ViewPlace place);
