// GTK's busy cursor on every window of the program while long work runs.
#pragma once

// Shows the busy cursor from construction to destruction; nests. The
// outermost one first has every window drawn again where a menu, a file
// chooser or a dialog that just closed covered it, since the work that
// follows keeps the windows from drawing themselves.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// True while a BusyCursor lives.
bool busy_cursor_shown();

// Tells the busy cursor that a top-level window (a dialog, a file chooser,
// a message box) has just been destroyed: under a window manager, the
// part of the windows its frame covered is exposed only once the window
// manager has taken the frame away, which the next busy cursor waits for.
void busy_cursor_window_closed();
