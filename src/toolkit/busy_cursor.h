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
