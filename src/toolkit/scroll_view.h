// Where a scroll area's view stands over its inner area, and the keys that
// move it.
#pragma once

// The part of the inner area that a scroll area shows, in the inner area's
// coordinates, and the inner area's whole size. All 0 for a number that is
// no scroll area.
struct ScrollView {
    double x;
    double y;
    double width;
    double height;
    double extent_width;
    double extent_height;
};

// Brings the area's extent up to date with the sizes its gadgets were
// last given, then reads it.
ScrollView scroll_area_view(int number);
// Brings the extent up to date, then scrolls so that (x, y) of the inner
// area is the view's top-left corner, kept within the extent. 0 for a
// number that is no scroll area.
int scroll_area_scroll_to(int number, double x, double y);
// The area's gadget `focus_gadget` takes the keyboard focus when it is
// clicked, and while the focus is anywhere inside the area, the arrow keys
// scroll by the area's step, Page Up and Page Down by most of a view, Home
// to the top-left corner and End to the bottom-right. Keys go to whatever
// has the focus outside the area as before.
int scroll_area_keys_take(int number, int focus_gadget);
// Where the gadget's own drawing (inside its frame, if it has one) starts
// within the inner area of the scroll area that holds it, with the extent
// brought up to date.
struct ScrollPoint {
    double x;
    double y;
};
ScrollPoint scroll_area_gadget_origin(int number);
