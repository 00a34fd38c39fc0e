// Helpers for tests that drive the real toolkit on an X display.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

// Runs GTK's main loop until nothing is pending (or a time-out passes).
void gtk_settle();
// Runs GTK's main loop until the condition holds; false after timeout_ms.
bool gtk_wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

// Hands GTK a key press and its release for the window, as GDK hands over
// what the X server sends to the window with the keyboard focus: the key's
// own keycode (what GTK's key bindings match), the keyval and the modifiers
// (GdkModifierType). GTK has handled both when this returns; the events
// they post wait in the program's queue.
void key_send(GtkWidget* window, unsigned keyval, unsigned modifiers = 0);
// The same for a press and release of the first mouse button at (x, y) of
// the widget's own window.
void click_send(GtkWidget* widget, int x, int y);
