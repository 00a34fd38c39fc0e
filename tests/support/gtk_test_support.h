// Helpers for tests that drive the real toolkit on an X display.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDrawable GdkWindow;

// Runs GTK's main loop until nothing is pending (or a time-out passes).
void gtk_settle();
// Runs GTK's main loop until the condition holds; false after timeout_ms.
bool gtk_wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

// What the X server says, not what GDK heard: a window manager maps a
// new window inside a frame of its own that it shows later, and until
// then the window is mapped but not on the screen, where nothing drawn
// into it stays or can be read back.
bool window_really_viewable(GdkWindow* window);

// Hands GTK a key press and its release for the window, as GDK hands over
// what the X server sends to the window with the keyboard focus: the key's
// own keycode (what GTK's key bindings match), the keyval and the modifiers
// (GdkModifierType). GTK has handled both when this returns; the events
// they post wait in the program's queue.
void key_send(GtkWidget* window, unsigned keyval, unsigned modifiers = 0);
// The same for a press and release of the first mouse button at (x, y) of
// the widget's own window.
void click_send(GtkWidget* widget, int x, int y);
