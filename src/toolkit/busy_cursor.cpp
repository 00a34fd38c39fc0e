#include "toolkit/busy_cursor.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "toolkit/windows.h"

namespace {

int depth = 0;
bool window_closed = false;

// The longest the busy cursor waits for a window manager to take the frame
// of a closed window away, and how long no exposure may come after the
// first before it stops waiting.
const gint64 FRAME_WAIT_US = 100000;
const gint64 EXPOSURE_QUIET_US = 5000;

// Made once, on first use: each new watch cursor would read the cursor
// theme's file again.
GdkCursor* watch_cursor()
{
    static GdkCursor* const watch = gdk_cursor_new(GDK_WATCH);
    return watch;
}

void cursor_set_everywhere(GdkCursor* cursor)
{
    for (int number = 0; number < window_table_size(); ++number) {
        GtkWidget* window = window_handle(number);
        if (window && gtk_widget_get_realized(window))
            gdk_window_set_cursor(gtk_widget_get_window(window), cursor);
    }
    // The work that follows keeps the main loop from running: send the
    // change to the display now.
    gdk_flush();
}

Bool is_exposure(Display*, XEvent* event, XPointer)
{
    return event->type == Expose || event->type == GraphicsExpose ? True : False;
}

// Takes the exposures the display has sent so far out of the queue and marks
// their areas to be drawn; every other event stays where it is. True when
// there was one.
bool exposures_take(Display* display)
{
    bool taken = false;
    XEvent event;
    while (XCheckIfEvent(display, &event, is_exposure, nullptr)) {
        GdkWindow* window =
            gdk_window_lookup_for_display(gdk_display_get_default(), event.xexpose.window);
        if (!window)
            continue;
        const GdkRectangle area{event.xexpose.x, event.xexpose.y, event.xexpose.width,
                                event.xexpose.height};
        gdk_window_invalidate_rect(window, &area, TRUE);
        taken = true;
    }
    return taken;
}

// A window manager has put the main window into a frame of its own.
bool main_window_framed(Display* display)
{
    GtkWidget* main_window = window_handle(0);
    if (!main_window || !gtk_widget_get_realized(main_window))
        return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, GDK_WINDOW_XID(gtk_widget_get_window(main_window)), &root, &parent,
                    &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

// Before long work the screen shows what the user left: a menu that was
// just chosen from, a file chooser or a dialog that just closed leave the
// parts of the windows they covered to be drawn again, and the display has
// only now been told to take them away. Once it has, every window is drawn
// again at once, by its own drawing code and without running the main
// loop, whose timers and input belong to the program's loops. Under a
// window manager, the frame of a closed window goes a little later: its
// exposures are waited for, briefly, and drawn too.
void windows_repaint()
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    gdk_display_sync(gdk_display_get_default());
    exposures_take(display);
    for (int number = 0; number < window_table_size(); ++number) {
        GtkWidget* window = window_handle(number);
        if (window && gtk_widget_get_realized(window))
            gdk_window_invalidate_rect(gtk_widget_get_window(window), nullptr, TRUE);
    }
    gdk_window_process_all_updates();
    gdk_flush();
    if (!window_closed)
        return;
    window_closed = false;
    if (!main_window_framed(display))
        return;
    const gint64 start = g_get_monotonic_time();
    gint64 last = 0;
    for (;;) {
        const gint64 now = g_get_monotonic_time();
        if (now - start > FRAME_WAIT_US || (last > 0 && now - last > EXPOSURE_QUIET_US))
            break;
        g_usleep(1000);
        gdk_display_sync(gdk_display_get_default());
        if (exposures_take(display)) {
            gdk_window_process_all_updates();
            gdk_flush();
            last = g_get_monotonic_time();
        }
    }
}

void note_window_closed(int)
{
    busy_cursor_window_closed();
}

// A numbered window closing is one more window whose frame may still cover
// the others. Added before main runs, so that no window closes unnoticed,
// whichever comes first.
const bool window_listener_added =
    (window_listener_add(WindowListener{nullptr, note_window_closed, nullptr}), true);

}  // namespace

BusyCursor::BusyCursor()
{
    // Without a window there is nothing to show it on, and maybe no display.
    if (depth++ > 0 || !window_exists(0))
        return;
    cursor_set_everywhere(watch_cursor());
    windows_repaint();
}

BusyCursor::~BusyCursor()
{
    if (--depth == 0 && window_exists(0))
        cursor_set_everywhere(nullptr);
}

bool busy_cursor_shown()
{
    return depth > 0;
}

void busy_cursor_window_closed()
{
    window_closed = true;
}
