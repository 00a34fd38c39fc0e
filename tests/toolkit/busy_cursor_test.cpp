/*
 * Checks that a BusyCursor puts the watch cursor on each open window, here a main window and a
 * dialog, and that nested guards take it off only when the outermost one ends.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/gtk_test_support.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

namespace {

GdkCursorType cursor_of(int window)
{
    GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(window_handle(window)));
    // GDK_LAST_CURSOR stands for a window with no cursor of its own.
    return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_LAST_CURSOR;
}

TEST(BusyCursor, CoversEveryWindowAndComesOffAfterTheOutermost)
{
    window_table_init();
    gadget_table_init();
    window_open(0, 0, 0, 200, 100, "main", WINDOW_SIZEABLE, nullptr);
    window_open(1, 0, 0, 100, 100, "dialog", WINDOW_PARENT_CENTERED, window_handle(0));
    // Lets the opened windows settle before their cursors are read.
    gtk_settle();
    {
        BusyCursor outer;
        EXPECT_EQ(cursor_of(0), GDK_WATCH);
        EXPECT_EQ(cursor_of(1), GDK_WATCH);
        {
            BusyCursor inner;
            EXPECT_TRUE(busy_cursor_shown());
        }
        EXPECT_EQ(cursor_of(0), GDK_WATCH) << "the inner one must not end the outer one";
    }
    EXPECT_FALSE(busy_cursor_shown());
    EXPECT_EQ(cursor_of(0), GDK_LAST_CURSOR);
    EXPECT_EQ(cursor_of(1), GDK_LAST_CURSOR);
    window_close(1);
    window_close(0);
}

}  // namespace
