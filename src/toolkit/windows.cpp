#include "toolkit/windows.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/text_codec.h"
#include "toolkit/window_place.h"

namespace {

struct WindowRecord {
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;          // menu bar on top, gadget area below
    GtkWidget* gadget_area = nullptr;  // a GtkLayout
    int width = 0;
    int height = 0;
    int given_width = 0;   // the size the program asked for: the least it has
    int given_height = 0;
    int flags = 0;
    bool disabled = false;
};

std::vector<WindowRecord> windows;

// Made on first use: a part may add its listener before main runs.
std::vector<WindowListener>& listeners()
{
    static std::vector<WindowListener> list;
    return list;
}

bool same_listener(const WindowListener& a, const WindowListener& b)
{
    return a.opened == b.opened && a.closing == b.closing && a.text_reach == b.text_reach;
}

void listeners_tell_opened(int number)
{
    for (const WindowListener& listener : listeners())
        if (listener.opened)
            listener.opened(number);
}

void listeners_tell_closing(int number)
{
    for (const WindowListener& listener : listeners())
        if (listener.closing)
            listener.closing(number);
}

// How far the texts of all the listeners reach in the window.
WindowReach listeners_text_reach(int number)
{
    WindowReach reach{0, 0};
    for (const WindowListener& listener : listeners()) {
        if (!listener.text_reach)
            continue;
        const WindowReach part = listener.text_reach(number);
        reach.right = std::max(reach.right, part.right);
        reach.bottom = std::max(reach.bottom, part.bottom);
    }
    return reach;
}

WindowRecord* window_record(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= windows.size())
        return nullptr;
    WindowRecord* record = &windows[static_cast<std::size_t>(number)];
    return record->window ? record : nullptr;
}

gpointer number_data(int number)
{
    return GINT_TO_POINTER(number);
}

int number_from(gpointer data)
{
    return GPOINTER_TO_INT(data);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    const int number = number_from(data);
    if (WindowRecord* record = window_record(number); record && !record->disabled)
        event_post(EVENT_CLOSE_WINDOW, number, number);
    return TRUE;  // the program decides when a window goes
}

// Runs after the window has offered the key to the widget with the focus.
gboolean on_escape(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval != GDK_Escape || modifiers)
        return FALSE;
    return on_delete(widget, nullptr, data);
}

// Runs before the widget with the focus sees the key: Return presses the
// window's default button wherever the focus is, also on another button
// (Preview, a check box, an option), but for a button that takes Return
// itself (a Cancel button). Fields keep their own Return, which commits
// what was typed and then goes to the default.
gboolean on_return(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if ((event->keyval != GDK_Return && event->keyval != GDK_KP_Enter &&
         event->keyval != GDK_ISO_Enter) ||
        modifiers)
        return FALSE;
    GtkWindow* window = GTK_WINDOW(widget);
    GtkWidget* focus = gtk_window_get_focus(window);
    GtkWidget* default_button = gtk_window_get_default_widget(window);
    if (!focus || !default_button || focus == default_button || !GTK_IS_BUTTON(focus) ||
        gtk_widget_get_receives_default(focus) || !gtk_widget_is_sensitive(default_button))
        return FALSE;
    if (GTK_IS_BUTTON(default_button))
        gtk_button_clicked(GTK_BUTTON(default_button));
    else
        gtk_widget_activate(default_button);
    return TRUE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    const int number = number_from(data);
    WindowRecord* record = window_record(number);
    if (!record || (event->width == record->width && event->height == record->height))
        return FALSE;
    record->width = event->width;
    record->height = event->height;
    if (!record->disabled)
        event_post(EVENT_SIZE_WINDOW, number, number);
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    const int number = number_from(data);
    const bool minimised = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    const bool maximised = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        if (minimised)
            event_post(EVENT_MINIMIZE_WINDOW, number, number);
        else
            event_post(maximised ? EVENT_MAXIMIZE_WINDOW : EVENT_RESTORE_WINDOW, number, number);
    } else if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
        event_post(maximised ? EVENT_MAXIMIZE_WINDOW : EVENT_RESTORE_WINDOW, number, number);
    }
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    const int number = number_from(data);
    if (WindowRecord* record = window_record(number); record && !record->disabled)
        event_post(event->in ? EVENT_ACTIVATE_WINDOW : EVENT_DEACTIVATE_WINDOW, number, number);
    return FALSE;
}

void on_realize(GtkWidget* widget, gpointer data)
{
    const WindowRecord* record = window_record(number_from(data));
    if (!record)
        return;
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if (record->flags & WINDOW_SIZEABLE) {
        functions |= GDK_FUNC_RESIZE;
        decorations |= GDK_DECOR_RESIZEH;
    }
    if (record->flags & WINDOW_MINIMIZE_GADGET) {
        functions |= GDK_FUNC_MINIMIZE;
        decorations |= GDK_DECOR_MINIMIZE;
    }
    if (record->flags & WINDOW_MAXIMIZE_GADGET) {
        functions |= GDK_FUNC_MAXIMIZE;
        decorations |= GDK_DECOR_MAXIMIZE;
    }
    gdk_window_set_functions(widget->window, static_cast<GdkWMFunction>(functions));
    gdk_window_set_decorations(widget->window, static_cast<GdkWMDecoration>(decorations));
}

void window_apply_size(WindowRecord& record, int width, int height)
{
    if (record.flags & WINDOW_SIZEABLE) {
        gtk_window_set_default_size(GTK_WINDOW(record.window), width, height);
        GdkGeometry hints{};
        hints.min_width = 30;
        hints.min_height = 30;
        gtk_window_set_geometry_hints(GTK_WINDOW(record.window), nullptr, &hints,
                                      GDK_HINT_MIN_SIZE);
    } else {
        gtk_window_set_resizable(GTK_WINDOW(record.window), FALSE);
        gtk_widget_set_size_request(record.window, width, height);
    }
    record.width = width;
    record.height = height;
    record.given_width = width;
    record.given_height = height;
}

// The room beside the title that the window manager's title bar takes for
// its icon, its buttons and its borders (a dialog gets three buttons from
// some window managers, whatever it asks for), measured in the window's own
// font; and the room beside the gadgets' texts at the window's right and
// bottom edges.
const int TITLE_BAR_ROOM = 120;
const int EDGE_ROOM = 10;

// A dialog centred on its parent stays centred as it grows to its texts,
// and on the work area, so its buttons stay within the mouse's reach.
bool window_place(const WindowRecord& record)
{
    if (!(record.flags & WINDOW_PARENT_CENTERED))
        return false;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(record.window));
    if (!parent)
        return false;
    // A fixed size asked for may not have been taken yet: the window
    // system may still report the size before.
    int width = record.width;
    int height = record.height;
    if (!(record.flags & WINDOW_SIZEABLE))
        gtk_widget_get_size_request(record.window, &width, &height);
    return window_place_on_parent(record.window, GTK_WIDGET(parent), width, height);
}

// Until the window manager has told a dialog's frame, the frame is taken
// to be the parent's; a maximised parent has a thinner one, so the dialog
// is placed again once its own frame is known. The window manager may also
// have placed it by its own rules meanwhile.
gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer data)
{
    const WindowRecord* record = window_record(number_from(data));
    if (record && event->atom == gdk_atom_intern("_NET_FRAME_EXTENTS", FALSE))
        window_place(*record);
    return FALSE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data)
{
    if (const WindowRecord* record = window_record(number_from(data)))
        window_place(*record);
    return FALSE;
}

int utf8_width(GtkWidget* window, const char* utf8)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(window, utf8);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

int title_width(const WindowRecord& record)
{
    return utf8_width(record.window, gtk_window_get_title(GTK_WINDOW(record.window)));
}

// The work area where the window is shown (where its parent is, for a
// dialog), less the frame around it.
ScreenRect window_room(const WindowRecord& record)
{
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(record.window));
    ScreenRect at = window_frame_rect(parent ? GTK_WIDGET(parent) : record.window);
    ScreenRect area = work_area_at(at.x + at.width / 2, at.y + at.height / 2);
    FrameRoom frame{0, 0, 0, 0};
    if (!window_frame_room(record.window, &frame) && parent)
        window_frame_room(GTK_WIDGET(parent), &frame);
    area.width -= frame.left + frame.right;
    area.height -= frame.top + frame.bottom;
    return area;
}

}  // namespace

void window_table_init()
{
    windows.assign(4, WindowRecord{});
}

void window_listener_add(const WindowListener& listener)
{
    for (const WindowListener& known : listeners())
        if (same_listener(known, listener))
            return;
    listeners().push_back(listener);
}

int window_open(int number, int x, int y, int width, int height, const std::string& title,
                int flags, GtkWidget* parent)
{
    if (number < 0)
        return 0;
    window_close(number);
    if (static_cast<std::size_t>(number) >= windows.size())
        windows.resize(static_cast<std::size_t>(number) + 1);
    WindowRecord& record = windows[static_cast<std::size_t>(number)];
    record = WindowRecord{};
    record.flags = flags;
    record.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(record.window);
    gtk_window_set_title(window, text_to_utf8(title).c_str());
    if (parent)
        gtk_window_set_transient_for(window, GTK_WINDOW(parent));
    if (!(flags & (WINDOW_MINIMIZE_GADGET | WINDOW_MAXIMIZE_GADGET)))
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    window_apply_size(record, width, height);
    window_fit(number);
    if (flags & WINDOW_SCREEN_CENTERED)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    else if ((flags & WINDOW_PARENT_CENTERED) && parent) {
        if (!window_place(record))
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    } else
        gtk_window_move(window, x, y);

    record.box = gtk_vbox_new(FALSE, 0);
    record.gadget_area = gtk_layout_new(nullptr, nullptr);
    gtk_box_pack_end(GTK_BOX(record.box), record.gadget_area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(record.window), record.box);

    gtk_widget_add_events(record.window,
                          GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(record.window, "delete-event", G_CALLBACK(on_delete), number_data(number));
    g_signal_connect(record.window, "key-press-event", G_CALLBACK(on_return), nullptr);
    g_signal_connect(record.window, "configure-event", G_CALLBACK(on_configure),
                     number_data(number));
    g_signal_connect(record.window, "window-state-event", G_CALLBACK(on_window_state),
                     number_data(number));
    g_signal_connect(record.window, "focus-in-event", G_CALLBACK(on_focus), number_data(number));
    g_signal_connect(record.window, "focus-out-event", G_CALLBACK(on_focus), number_data(number));
    g_signal_connect(record.window, "realize", G_CALLBACK(on_realize), number_data(number));
    g_signal_connect(record.window, "map-event", G_CALLBACK(on_map), number_data(number));
    g_signal_connect(record.window, "property-notify-event", G_CALLBACK(on_property),
                     number_data(number));

    gtk_widget_show_all(record.window);
    // Send the map request now rather than at the next main loop iteration,
    // so the window appears while the program goes on building its contents.
    gdk_flush();
    listeners_tell_opened(number);
    return 1;
}

int window_fit(int number)
{
    WindowRecord* record = window_record(number);
    if (!record || (record->flags & WINDOW_SIZEABLE))
        return 0;
    const WindowReach reach = listeners_text_reach(number);
    const int width = std::max({record->given_width, reach.right + EDGE_ROOM,
                                title_width(*record) + TITLE_BAR_ROOM});
    const int height = std::max(record->given_height, reach.bottom + EDGE_ROOM);
    int old_width = 0;
    int old_height = 0;
    gtk_widget_get_size_request(record->window, &old_width, &old_height);
    if (width != old_width || height != old_height) {
        gtk_widget_set_size_request(record->window, width, height);
        // The size asked for, until the window system reports the real one.
        record->width = width;
        record->height = height;
        window_place(*record);
    }
    return 1;
}

int window_close(int number)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    listeners_tell_closing(number);
    GtkWidget* window = record->window;
    *record = WindowRecord{};
    gtk_widget_destroy(window);
    event_queue_drop_window(number);
    return 1;
}

int window_close_on_escape(int number)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    g_signal_connect_after(record->window, "key-press-event", G_CALLBACK(on_escape),
                           number_data(number));
    return 1;
}

int window_exists(int number)
{
    return window_record(number) != nullptr;
}

GtkWidget* window_handle(int number)
{
    WindowRecord* record = window_record(number);
    return record ? record->window : nullptr;
}

int window_set_title(int number, const std::string& title)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    gtk_window_set_title(GTK_WINDOW(record->window), text_to_utf8(title).c_str());
    window_fit(number);
    return 1;
}

int window_width(int number)
{
    WindowRecord* record = window_record(number);
    return record ? record->width : 0;
}

int window_height(int number)
{
    WindowRecord* record = window_record(number);
    return record ? record->height : 0;
}

int window_resize(int number, int x, int y, int width, int height)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    if (x != TOOLKIT_KEEP || y != TOOLKIT_KEEP) {
        int old_x = 0;
        int old_y = 0;
        gtk_window_get_position(GTK_WINDOW(record->window), &old_x, &old_y);
        gtk_window_move(GTK_WINDOW(record->window), x == TOOLKIT_KEEP ? old_x : x,
                        y == TOOLKIT_KEEP ? old_y : y);
    }
    if (!(record->flags & WINDOW_SIZEABLE)) {
        // A kept side keeps the size the program gave, not the size the
        // window grew to for its texts.
        const int new_width = width == TOOLKIT_KEEP ? record->given_width : width;
        const int new_height = height == TOOLKIT_KEEP ? record->given_height : height;
        if (new_width > 0 && new_height > 0) {
            record->given_width = new_width;
            record->given_height = new_height;
            window_fit(number);
        }
        return 1;
    }
    const int new_width = width == TOOLKIT_KEEP ? record->width : width;
    const int new_height = height == TOOLKIT_KEEP ? record->height : height;
    if (new_width > 0 && new_height > 0 &&
        (new_width != record->width || new_height != record->height)) {
        gtk_window_resize(GTK_WINDOW(record->window), new_width, new_height);
        record->width = new_width;
        record->height = new_height;
        record->given_width = new_width;
        record->given_height = new_height;
        window_place(*record);
    }
    return 1;
}

int window_room_width(int number)
{
    WindowRecord* record = window_record(number);
    return record ? window_room(*record).width : 0;
}

int window_room_height(int number)
{
    WindowRecord* record = window_record(number);
    return record ? window_room(*record).height : 0;
}

int window_text_width(int number, const std::string& utf8)
{
    WindowRecord* record = window_record(number);
    return record ? utf8_width(record->window, utf8.c_str()) : 0;
}

int window_disable(int number, int disabled)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    record->disabled = disabled != 0;
    gtk_widget_set_sensitive(record->window, !record->disabled);
    return 1;
}

int window_set_state(int number, int state)
{
    WindowRecord* record = window_record(number);
    if (!record)
        return 0;
    GtkWindow* window = GTK_WINDOW(record->window);
    if (state == WINDOW_STATE_MAXIMIZE)
        gtk_window_maximize(window);
    else
        gtk_window_unmaximize(window);
    gtk_window_deiconify(window);
    return 1;
}

int window_is_maximized(int number)
{
    WindowRecord* record = window_record(number);
    GdkWindow* window = record ? gtk_widget_get_window(record->window) : nullptr;
    return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED) ? 1 : 0;
}

int window_table_size()
{
    return static_cast<int>(windows.size());
}

int window_number_of(GtkWidget* handle)
{
    if (!handle)
        return -1;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].window == handle)
            return static_cast<int>(i);
    return -1;
}

GtkWidget* window_gadget_area(int number)
{
    WindowRecord* record = window_record(number);
    return record ? record->gadget_area : nullptr;
}

GtkWidget* window_menu_place(int number)
{
    WindowRecord* record = window_record(number);
    return record ? record->box : nullptr;
}
