#include "toolkit/file_drop.h"

#include <gtk/gtk.h>

#include <memory>

#include "toolkit/events.h"
#include "toolkit/windows.h"

namespace {

struct StrvFree {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct GFree {
    void operator()(gchar* string) const { g_free(string); }
};
using Strv = std::unique_ptr<gchar*, StrvFree>;
using OwnedString = std::unique_ptr<gchar, GFree>;

// The file of the last accepted drop, waiting for the program to take its event.
std::string dropped_file;

const GtkTargetEntry URI_LIST_TARGET = {const_cast<gchar*>("text/uri-list"), 0, 0};

// A URI's host names this machine: none, "localhost" or the host's own name.
bool host_is_local(const gchar* host)
{
    return !host || !*host || g_ascii_strcasecmp(host, "localhost") == 0 ||
           g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

std::string local_path_of(const gchar* uri)
{
    gchar* host = nullptr;
    const OwnedString path(g_filename_from_uri(uri, &host, nullptr));
    const OwnedString host_owner(host);
    if (!path || !*path.get() || !host_is_local(host))
        return std::string();
    return std::string(path.get());
}

// The data arrives once the drop asked for it: the drop is finished here,
// accepted or refused, before the program gets to load anything.
void on_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                      GtkSelectionData* data, guint, guint time, gpointer number_data)
{
    const int number = GPOINTER_TO_INT(number_data);
    std::string path;
    if (data && window_handle(number) == widget && gtk_widget_is_sensitive(widget) &&
        gtk_selection_data_get_target(data) == gdk_atom_intern_static_string("text/uri-list")) {
        const gint length = gtk_selection_data_get_length(data);
        path = uri_list_first_local_path(
            reinterpret_cast<const char*>(gtk_selection_data_get_data(data)), length);
    }
    gtk_drag_finish(context, !path.empty(), FALSE, time);
    if (path.empty())
        return;
    dropped_file = path;
    event_post(EVENT_WINDOW_DROP, number, number);
}

// A drop asks for the list of files; one that offers none, or on a window
// that takes no input now, is refused at once.
gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    const GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target == GDK_NONE || !gtk_widget_is_sensitive(widget)) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

}  // namespace

int window_file_drop_enable(int number)
{
    GtkWidget* window = window_handle(number);
    if (!window)
        return 0;
    // The drop itself is handled here, not by GTK's default: a drop that
    // brings no local file must be refused, whatever data it carried.
    gtk_drag_dest_set(window,
                      static_cast<GtkDestDefaults>(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT),
                      &URI_LIST_TARGET, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-drop", G_CALLBACK(on_drop), GINT_TO_POINTER(number));
    g_signal_connect(window, "drag-data-received", G_CALLBACK(on_data_received),
                     GINT_TO_POINTER(number));
    return 1;
}

std::string uri_list_first_local_path(const char* uris, int length)
{
    if (!uris || length <= 0)
        return std::string();
    // GLib's parser wants a terminated string; the data may hold a zero
    // anywhere or none at all.
    const std::string list(uris, static_cast<std::size_t>(length));
    const Strv entries(g_uri_list_extract_uris(list.c_str()));
    if (!entries || !entries.get()[0])
        return std::string();
    return local_path_of(entries.get()[0]);
}

std::string event_dropped_file()
{
    return dropped_file;
}
