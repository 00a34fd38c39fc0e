// Where a dialog goes on the screen: centred on the window it belongs to,
// then moved to lie wholly on the work area (the monitor less the panels
// and docks that reserve room at its edges).
#pragma once

typedef struct _GtkWidget GtkWidget;

struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};

// What the window manager's frame adds around a window's inner area.
struct FrameRoom {
    int left;
    int right;
    int top;
    int bottom;
};

// The top-left corner of a frame of the given size centred on (centre_x,
// centre_y) and moved the least to lie within area; a frame larger than
// the area starts at its top or left edge, so the title bar stays in reach.
struct ScreenPoint {
    int x;
    int y;
};
ScreenPoint place_centred_within(const ScreenRect& area, int centre_x, int centre_y, int width,
                                 int height);

// The work area of the monitor that holds (x, y): the window manager's
// _NET_WORKAREA for the current desktop within that monitor, the monitor
// itself when there is none.
ScreenRect work_area_at(int x, int y);

// The frame the window manager gives the window (_NET_FRAME_EXTENTS);
// false until it has said.
bool window_frame_room(GtkWidget* window, FrameRoom* room);
// The window's frame with its inner area; all 0 while it is not on screen.
ScreenRect window_frame_rect(GtkWidget* window);

// Moves the window, whose inner area will be width x height, so that its
// frame is centred on parent's frame and lies on the work area. Until the
// window manager has told the window's frame, it is taken to be the
// parent's.
// False, and the window left alone, while the parent is not on screen.
bool window_place_on_parent(GtkWidget* window, GtkWidget* parent, int width, int height);
