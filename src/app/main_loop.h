// The program's only top-level event loop and the dispatch of every event
// of the main window.
#pragma once

#include "app/view_place.h"
#include "toolkit/image_store.h"

// Runs passes until the main window's close event or the Close item.
void main_loop();
// One pass: the commands that need an image made available or not, one
// event_wait with the given time-out, the dispatch. Returns the last event kind.
int main_loop_pass(int wait_ms);

// Beyond this zoom either way even a 1-pixel side leaves the sizes the store
// can hold, so the view shows the image unscaled, as it does for every zoom
// further out. zoom_set keeps the zoom within it, where the float holds
// every whole number exactly and converts back to an int.
constexpr int ZOOM_PERCENT_LIMIT = 100 * (IMAGE_MAX_SIDE + 1);

// Makes percent, within +-ZOOM_PERCENT_LIMIT, the current zoom, moves the
// zoom marks and lays out again; the point of the picture at the anchor of
// the view (its centre unless given) stays there as far as the picture's
// edges let it, and the zoom box shows the zoom the picture is now shown at.
void zoom_set(int percent, ViewAnchor anchor = VIEW_CENTRE);
