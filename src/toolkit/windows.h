// Numbered top-level windows.
//
// Each window holds an optional menu bar above its gadget area, a container
// in which gadgets sit at fixed positions. The gadget area asks for no size
// of its own, so the user can make a resizable window smaller than the
// gadgets that the program last placed in it.
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

// Passed as a position or size, keeps the current value.
constexpr int TOOLKIT_KEEP = -65535;

enum WindowFlag {
    WINDOW_SIZEABLE = 2,
    WINDOW_MAXIMIZE_GADGET = 16,
    WINDOW_MINIMIZE_GADGET = 32,
    WINDOW_SCREEN_CENTERED = 64,
    WINDOW_PARENT_CENTERED = 256,
};

enum WindowState {
    WINDOW_STATE_NORMAL = 0,
    WINDOW_STATE_MAXIMIZE = 512,
};

void window_table_init();

// Opens and shows the window, transient for parent when one is given; its
// gadget area becomes the current gadget list. An open window under the same
// number is closed first.
int window_open(int number, int x, int y, int width, int height, const std::string& title,
                int flags, GtkWidget* parent);
// Destroys the window with its gadgets and menu bar and drops its queued events.
int window_close(int number);
// Escape, when the widget with the focus has no use for it, posts the
// window's close event, as the close button does.
int window_close_on_escape(int number);
int window_exists(int number);
GtkWidget* window_handle(int number);
int window_set_title(int number, const std::string& title);
// The size of the window's inner area, menu bar included, as last reported
// by the window system (the requested size until then).
int window_width(int number);
int window_height(int number);
int window_resize(int number, int x, int y, int width, int height);
// A window of fixed size grows to show its title and its gadgets' texts
// whole (a listener's text_reach), the size the program gave it staying the
// least. The toolkit calls it whenever a title, a gadget or a text changes.
int window_fit(int number);
// The largest inner area the window can have and still lie whole on the
// work area where it is shown (its parent's, for a dialog).
int window_room_width(int number);
int window_room_height(int number);
// How wide a text, in UTF-8, is in the window's font.
int window_text_width(int number, const std::string& utf8);
// An insensitive window takes no input and posts no close, size or focus events.
int window_disable(int number, int disabled);
int window_set_state(int number, int state);
// 1 while the window system shows the window maximised; that state may
// change before its event has been taken from the queue.
int window_is_maximized(int number);

// For the rest of the toolkit.
//
// What another part keeps for a window (gadgets, a menu bar, the busy
// cursor's notes) it learns of through a listener, so that this part needs
// to know none of them. Each field may be null: opened runs once a window
// is shown; closing runs when a window closes, before its widgets are
// destroyed, to let go of what goes with it; text_reach tells how far to
// the right and down the texts shown in the window reach, which window_fit
// makes room for. A listener added again is kept once, so a part may add
// its own whenever its table is made ready.
struct WindowReach {
    int right;
    int bottom;
};
struct WindowListener {
    void (*opened)(int window);
    void (*closing)(int window);
    WindowReach (*text_reach)(int window);
};
void window_listener_add(const WindowListener& listener);

int window_table_size();  // one more than the highest number a window may have
int window_number_of(GtkWidget* handle);  // -1 when the handle is no window of ours
GtkWidget* window_gadget_area(int number);
GtkWidget* window_menu_place(int number);  // the box the menu bar goes into
