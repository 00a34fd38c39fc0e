// The one FIFO queue through which GUI happenings reach the program.
//
// Only the toolkit's GTK signal handlers post events; the program takes them
// one at a time with event_wait.
#pragma once

enum EventKind {
    EVENT_NONE = 0,
    EVENT_MENU = 1,
    EVENT_CLOSE_WINDOW = 2,
    EVENT_GADGET = 3,
    EVENT_REPAINT = 4,
    EVENT_MOVE_WINDOW = 5,
    EVENT_SIZE_WINDOW = 6,
    EVENT_ACTIVATE_WINDOW = 7,
    EVENT_DEACTIVATE_WINDOW = 8,
    EVENT_MINIMIZE_WINDOW = 12,
    EVENT_MAXIMIZE_WINDOW = 13,
    EVENT_RESTORE_WINDOW = 14,
    EVENT_WINDOW_DROP = 16,  // a file dropped on the window (toolkit/file_drop.h)
    EVENT_MOUSE_MOVE = 24,
};

// event_wait's result when GTK ran but queued nothing.
constexpr int EVENT_HANDLED = -1;
// A time-out that lets event_wait block inside GTK until it has work.
constexpr int EVENT_WAIT_FOREVER = -1;

void event_queue_init();
void event_post(int kind, int object, int window, int subkind = 0);
// Drops every queued event of the window.
void event_queue_drop_window(int window);

// Returns a queued event's kind at once if there is one. Otherwise waits,
// sleeping in steps of 2 milliseconds, until GTK has input or more than ms
// milliseconds have passed (with EVENT_WAIT_FOREVER, until GTK has input),
// runs one iteration of GTK's main loop and returns the first event that it
// queued, EVENT_HANDLED when it queued none, or EVENT_NONE when there was
// nothing to do.
int event_wait(int ms);

// The object number of the event last returned by event_wait.
int event_menu();
int event_gadget();
// The subkind of that event: for a gadget event, GADGET_EVENT_CHANGE or
// GADGET_EVENT_COMMIT (toolkit/gadgets.h).
int event_subkind();
