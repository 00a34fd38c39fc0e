// GTK's busy cursor on every window of the program while long work runs.
#pragma once

// Shows the busy cursor from construction to destruction; nests.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// True while a BusyCursor lives.
bool busy_cursor_shown();
