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

}  // namespace

BusyCursor::BusyCursor()
{
    // Without a window there is nothing to show it on, and maybe no display.
    if (depth++ > 0 || !window_exists(0))
        return;
    cursor_set_everywhere(watch_cursor());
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
