/*
 * Helpers that let a test drive GTK 2 on a real X display and wait for the results. Two of them
 * run the main loop: gtk_settle drains what is pending, and gtk_wait_until polls a condition
 * between events. window_really_viewable asks the X server directly instead of GDK. key_send hands
 * synthetic key events straight to GTK, while click_send puts button events on the queue for a
 * later main-loop pass.
 */
#include "gtk_test_support.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

void gtk_settle()
{
    // The two-second cap keeps a source that keeps posting events from holding the test forever.
    const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (gtk_events_pending() && g_get_monotonic_time() < end)
        gtk_main_iteration_do(FALSE);
}

bool gtk_wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    // Widened before multiplying, so a large timeout cannot overflow int; 5000 ms gives 5,000,000
    // microseconds.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
    while (!condition()) {
        if (g_get_monotonic_time() > end)
            return false;
        if (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        else
            g_usleep(1000);
    }
    return true;
}

bool window_really_viewable(GdkWindow* window)
{
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes) &&
           attributes.map_state == IsViewable;
}

void key_send(GtkWidget* window, unsigned keyval, unsigned modifiers)
{
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &count);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // Takes its own reference, since gdk_event_free releases the event's window.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = keyval;
        // Uses the first key that produces the keyval, or keycode 0 when none does.
        event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

void click_send(GtkWidget* widget, int x, int y)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    int root_x = 0;
    int root_y = 0;
    gdk_window_get_origin(window, &root_x, &root_y);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window));
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        // Root coordinates are the window origin plus the offset: origin (100, 50) and a click at
        // (10, 20) give (110, 70).
        event->button.x_root = root_x + x;
        event->button.y_root = root_y + y;
        event->button.button = 1;
        event->button.device = gdk_device_get_core_pointer();
        // Queued rather than dispatched, so the click is handled only on a later main-loop
        // iteration.
        gdk_event_put(event);
        gdk_event_free(event);
    }
}
