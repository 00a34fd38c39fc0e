// Work that keeps the main loop from running starts only once the windows
// show what the user left: the part of the picture under a window that
// just closed (a file chooser, a dialog, a menu) is drawn again first, not
// after the work.
#include <gtk/gtk.h>

#include <set>

#include "app/app_fixture.h"
#include "app/object_numbers.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/colour.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

namespace {

// The picture's corner that the test looks at, in view pixels.
const int AREA_WIDTH = 160;
const int AREA_HEIGHT = 120;

struct ScreenPoint {
    int x;
    int y;
};

ScreenPoint view_origin()
{
    ScreenPoint origin{0, 0};
    gdk_window_get_origin(gtk_widget_get_window(gadget_widget(VIEW_GADGET)), &origin.x,
                          &origin.y);
    return origin;
}

// The colours the screen shows over the view's corner.
std::set<guint32> view_colours()
{
    const ScreenPoint origin = view_origin();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                   origin.x, origin.y, 0, 0, AREA_WIDTH,
                                                   AREA_HEIGHT);
    std::set<guint32> colours;
    if (!shot)
        return colours;
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int step = gdk_pixbuf_get_n_channels(shot);
    for (int row = 0; row < AREA_HEIGHT; ++row)
        for (int column = 0; column < AREA_WIDTH; ++column) {
            const guchar* p = pixels + row * stride + column * step;
            colours.insert(static_cast<guint32>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    g_object_unref(shot);
    return colours;
}

class BusyRepaint : public EditorTest {};

TEST_F(BusyRepaint, TheViewIsDrawnAgainWhereAClosedWindowWasBeforeTheWorkStarts)
{
    load_uniform_image(400, 300, colour_rgb(255, 0, 0));
    const std::set<guint32> red{0xff0000};
    run_until([&] { return view_colours() == red; }, "the red picture on screen");

    // A window of the editor's own over the picture, as a dialog is.
    const ScreenPoint origin = view_origin();
    window_open(EDIT_WINDOW, origin.x, origin.y, AREA_WIDTH * 2, AREA_HEIGHT * 2, "cover", 0,
                window_handle(MAIN_WINDOW));
    run_until([&] { return view_colours().count(0xff0000) == 0; }, "the window over the picture");
    // As OK or Cancel does: the window goes, and the work starts at once.
    window_close(EDIT_WINDOW);
    {
        BusyCursor busy;
        EXPECT_EQ(view_colours(), red) << "the picture is not drawn again where the window was";
    }
    run_until_idle();
}

}  // namespace
