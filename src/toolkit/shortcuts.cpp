/*
 * Binds a key with modifiers in a window to a menu item, so that pressing it posts EVENT_MENU for
 * that window and item. The window number and item are packed into the closure's data pointer when
 * the shortcut is added and unpacked when it fires. Each window gets one accelerator group, made
 * on first use and kept on the window object.
 */
#include "toolkit/shortcuts.h"

#include <gtk/gtk.h>

#include "toolkit/events.h"
#include "toolkit/windows.h"

namespace {

gboolean on_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data)
{
    const int code = GPOINTER_TO_INT(data);
    // The item sits in the low 16 bits and the window above them: window 3, item 5 packs to
    // 0x30005 and comes back as item 5, window 3.
    event_post(EVENT_MENU, code & 0xFFFF, code >> 16);
    return TRUE;
}

GtkAccelGroup* window_accel_group(GtkWidget* window)
{
    auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), "shortcuts"));
    if (!group) {
        group = gtk_accel_group_new();
        gtk_window_add_accel_group(GTK_WINDOW(window), group);
        // The window's data holds the reference from gtk_accel_group_new and drops it when that
        // data goes.
        g_object_set_data_full(G_OBJECT(window), "shortcuts", group, g_object_unref);
    }
    return group;
}

}  // namespace

int shortcut_add(int window, int value, int item)
{
    GtkWidget* handle = window_handle(window);
    // These limits keep the packed value within an int: the item fits in 16 bits, and a window up
    // to 0x7FFF shifted by 16 stays below the sign bit.
    if (!handle || item < 0 || item > 0xFFFF || window > 0x7FFF)
        return 0;
    int modifiers = 0;
    if (value & SHORTCUT_SHIFT)
        modifiers |= GDK_SHIFT_MASK;
    if (value & SHORTCUT_CONTROL)
        modifiers |= GDK_CONTROL_MASK;
    if (value & SHORTCUT_ALT)
        modifiers |= GDK_MOD1_MASK;
    // GTK matches accelerators on the lower-case key value.
    const guint key = gdk_keyval_to_lower(static_cast<guint>(value & 0xFFFF));
    GClosure* closure =
        g_cclosure_new(G_CALLBACK(on_shortcut), GINT_TO_POINTER((window << 16) | item), nullptr);
    gtk_accel_group_connect(window_accel_group(handle), key,
                            static_cast<GdkModifierType>(modifiers), GTK_ACCEL_VISIBLE, closure);
    return 1;
}
