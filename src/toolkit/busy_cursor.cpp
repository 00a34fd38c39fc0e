#include "toolkit/busy_cursor.h"

#include <gtk/gtk.h>

#include "toolkit/windows.h"

namespace {

int depth = 0;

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

// Before long work the screen shows what the user left: a menu that was
// just chosen from, a file chooser or a dialog that just closed leave the
// parts of the windows they covered to be drawn again, and the display has
// only now been told to take them away. Once it has, every window is drawn
// again at once, by its own drawing code and without running the main
// loop, whose timers and input belong to the program's loops.
void windows_repaint()
{
    gdk_display_sync(gdk_display_get_default());
    for (int number = 0; number < window_table_size(); ++number) {
        GtkWidget* window = window_handle(number);
        if (window && gtk_widget_get_realized(window))
            gdk_window_invalidate_rect(gtk_widget_get_window(window), nullptr, TRUE);
    }
    gdk_window_process_all_updates();
    gdk_flush();
}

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
