// A fresh editor per test: the real startup on the test's X display, the
// real main loop run pass by pass, the real shutdown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs main loop passes until the queue and GTK stay quiet.
    void run_until_idle();
    // Runs main loop passes until the condition holds; fails the test after a time-out.
    void run_until(const std::function<bool()>& condition, const char* what);
    // Puts a w x h image of one colour into the working slot and lays out.
    void load_uniform_image(int width, int height, unsigned colour);
    // Activates the real menu item widget, then lets the loop handle it.
    void choose_menu_item(int item);
    // Gives the zoom box the keyboard focus and sets its text as typing it
    // would, then lets the loop handle it.
    void type_into_zoom_box(const std::string& utf8);
    // Waits until the main window has the keyboard focus, asking the window
    // manager for it as a click would: keys and focus changes reach its
    // gadgets as they reach them for a user.
    void focus_main_window();
    // Presses Return in the main window, then lets the loop handle it.
    void press_return();

    static std::string menu_item_label(int item);  // UTF-8, as GTK shows it
    static bool menu_item_sensitive(int item);
    static bool menu_item_shows_mark(int item);
    // The window manager has taken the main window: it ignores a request
    // to maximise a window it does not manage yet.
    static bool main_window_managed();
};
