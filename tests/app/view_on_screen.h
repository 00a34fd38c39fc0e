// What the main window's view really has on the screen: its pixels read
// back from the display's root window once every pending expose has run,
// never from the slots the view draws from.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "app_fixture.h"

using RgbBytes = std::vector<std::uint8_t>;

// The editor in a window of 760 x 640, large enough that the visible part
// of the view is more than one band of painting.
class LargeViewTest : public EditorTest {
protected:
    void SetUp() override;
    // Puts a width x height picture of random bytes into the working slot
    // and lays out.
    void load_random_image(int width, int height);
};

// The view's scroll bars, where they stand, and where the picture starts
// in the scrolled area (inside the view's frame).
struct ViewPoint {
    double x;
    double y;
};
GtkAdjustment* view_adjustment(bool vertical);
ViewPoint view_position();
ViewPoint picture_origin();

// True once the view gadget has nothing left to draw; when something is
// pending it is given back to be drawn and the answer is false.
bool view_drawn();
// The part of the shown picture that the scroll area shows, in the
// picture's own coordinates.
GdkRectangle view_visible_part();
// The pixels of that part as the screen has them, 3 bytes each, row by row.
RgbBytes view_on_screen(const GdkRectangle& part);
// Runs the main loop until the view is drawn; fails the test when that
// takes too long.
void view_wait_drawn();
// The part of a width-pixel-wide picture held as rgb.
RgbBytes picture_part(const RgbBytes& rgb, int width, const GdkRectangle& part);
// Runs the main loop until the view is drawn, then reads the whole
// picture as the screen shows it. Fails the test when the view is not
// drawn in time or the picture is not wholly in sight.
RgbBytes whole_view_on_screen();
// The slot's pixels read through the reading call, 3 bytes each, row by
// row; empty for an empty slot.
RgbBytes slot_bytes(int slot);
