/*
 * Works out where a dialog's frame goes: centred on its parent's frame, then moved the least to
 * lie on the work area of the monitor under that centre. That work area is the monitor cut down to
 * the window manager's _NET_WORKAREA for the current desktop. Frame sizes come from
 * _NET_FRAME_EXTENTS on the window, or on the parent while the window has none yet. Root and
 * window properties are read through window_cardinals, whose data the caller must free with
 * g_free.
 */
#include "toolkit/window_place.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The start of a side of `size` centred on `centre` and kept within
// [start, start + room).
int side_start(int start, int room, int centre, int size)
{
    // Starting at centre - size/2 and clamping: with start 0, room 1000, centre 950 and size 200,
    // the side starts at 850, which is clamped to 800 so that it ends at 1000.
    const int centred = centre - size / 2;
    if (size >= room)
        return start;
    return std::clamp(centred, start, start + room - size);
}

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that are apart or only touch give all zeros, which work_area_at tells by the
    // width.
    if (right <= left || bottom <= top)
        return ScreenRect{0, 0, 0, 0};
    return ScreenRect{left, top, right - left, bottom - top};
}

// A CARDINAL list the window carries, or none.
bool window_cardinals(GdkWindow* window, const char* name, gulong** values, int* count)
{
    GdkAtom type = GDK_NONE;
    int format = 0;
    int length = 0;
    guchar* data = nullptr;
    // The property is read as CARDINAL from its start and is left in place on the window.
    if (!gdk_property_get(window, gdk_atom_intern(name, FALSE),
                          gdk_atom_intern("CARDINAL", FALSE), 0, 4096, FALSE, &type, &format,
                          &length, &data))
        return false;
    // GDK hands 32-bit properties over as longs.
    if (format != 32 || !data || length < static_cast<int>(sizeof(gulong))) {
        // The data may have been handed over even when its format does not fit, so it is freed
        // before failing.
        g_free(data);
        return false;
    }
    *values = reinterpret_cast<gulong*>(data);
    *count = length / static_cast<int>(sizeof(gulong));
    return true;
}

bool root_cardinals(const char* name, gulong** values, int* count)
{
    return window_cardinals(gdk_get_default_root_window(), name, values, count);
}

// The desktop-wide work area the window manager publishes, if it does.
bool published_work_area(ScreenRect* area)
{
    gulong* desktops = nullptr;
    int desktop_count = 0;
    int desktop = 0;
    if (root_cardinals("_NET_CURRENT_DESKTOP", &desktops, &desktop_count)) {
        // Without _NET_CURRENT_DESKTOP the first desktop's area is used.
        desktop = static_cast<int>(desktops[0]);
        g_free(desktops);
    }
    gulong* values = nullptr;
    int count = 0;
    if (!root_cardinals("_NET_WORKAREA", &values, &count))
        return false;
    // Each desktop takes four values; an index past the list falls back to the first desktop: with
    // 8 values, desktop 2 would need index 11, so desktop 0 is used.
    if (desktop < 0 || 4 * desktop + 3 >= count)
        desktop = 0;
    const bool whole = count >= 4;
    if (whole)
        *area = ScreenRect{static_cast<int>(values[4 * desktop]),
                           static_cast<int>(values[4 * desktop + 1]),
                           static_cast<int>(values[4 * desktop + 2]),
                           static_cast<int>(values[4 * desktop + 3])};
    g_free(values);
    // A published area without width or height counts as none.
    return whole && area->width > 0 && area->height > 0;
}

}  // namespace

ScreenPoint place_centred_within(const ScreenRect& area, int centre_x, int centre_y, int width,
                                 int height)
{
    return ScreenPoint{side_start(area.x, area.width, centre_x, width),
                       side_start(area.y, area.height, centre_y, height)};
}

ScreenRect work_area_at(int x, int y)
{
    GdkScreen* screen = gdk_screen_get_default();
    GdkRectangle monitor;
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, x, y),
                                    &monitor);
    const ScreenRect whole{monitor.x, monitor.y, monitor.width, monitor.height};
    ScreenRect published{};
    if (!published_work_area(&published))
        return whole;
    const ScreenRect area = intersection(whole, published);
    // A published area that misses this monitor leaves an empty intersection, and the whole
    // monitor is used.
    return area.width > 0 ? area : whole;
}

ScreenRect window_frame_rect(GtkWidget* window)
{
    GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
    // A window that is not realised or not visible gives all zeros, which window_place_on_parent
    // takes to mean the parent is not on screen.
    if (!gdk_window || !gdk_window_is_visible(gdk_window))
        return ScreenRect{0, 0, 0, 0};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    return ScreenRect{frame.x, frame.y, frame.width, frame.height};
}

bool window_frame_room(GtkWidget* window, FrameRoom* room)
{
    GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
    gulong* values = nullptr;
    int count = 0;
    if (!gdk_window || !window_cardinals(gdk_window, "_NET_FRAME_EXTENTS", &values, &count))
        return false;
    // Fewer than four values leave room as it was and give false.
    const bool whole = count >= 4;
    if (whole)
        *room = FrameRoom{static_cast<int>(values[0]), static_cast<int>(values[1]),
                          static_cast<int>(values[2]), static_cast<int>(values[3])};
    g_free(values);
    return whole;
}

bool window_place_on_parent(GtkWidget* window, GtkWidget* parent, int width, int height)
{
    const ScreenRect parent_frame = window_frame_rect(parent);
    // While the parent is not on screen, the window is left alone.
    if (parent_frame.width <= 0)
        return false;
    FrameRoom room{0, 0, 0, 0};
    // The window's own frame comes first, then the parent's; if neither is known, room stays 0 and
    // the inner size is placed as if it had no frame.
    if (!window_frame_room(window, &room))
        window_frame_room(parent, &room);
    const int centre_x = parent_frame.x + parent_frame.width / 2;
    const int centre_y = parent_frame.y + parent_frame.height / 2;
    // The frame is added to the inner size so that the whole frame lies on the work area: a
    // 400-wide window with 5 on each side is placed as 410 wide.
    const ScreenPoint corner = place_centred_within(
        work_area_at(centre_x, centre_y), centre_x, centre_y, width + room.left + room.right,
        height + room.top + room.bottom);
    // With the default gravity the position given is the frame's corner.
    // Once the window is on screen only its place is asked for: GTK's own
    // move would ask for the size it last sent too, which may be older than
    // the one on its way.
    GdkWindow* on_screen = gtk_widget_get_window(window);
    if (on_screen && gdk_window_is_visible(on_screen))
        gdk_window_move(on_screen, corner.x, corner.y);
    else
        gtk_window_move(GTK_WINDOW(window), corner.x, corner.y);
    return true;
}
