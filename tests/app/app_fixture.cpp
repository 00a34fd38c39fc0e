/*
 * Gives EditorTest tests a live editor to drive. SetUp starts the real program and TearDown shuts
 * it down, so each test begins fresh. Helpers that act on the editor go through its real widgets,
 * such as a menu item, the zoom box or a Return key, then call run_until_idle so the loop handles
 * the effect before the test looks. The query helpers read the main menu's widgets directly and
 * give a neutral answer when an item has no widget.
 */
#include "app_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app/program.h"
#include "support/gtk_test_support.h"
#include "toolkit/events.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/menus.h"
#include "toolkit/windows.h"

void EditorTest::SetUp()
{
    // program_startup takes pointers to argc and argv, so they are built in writable local storage
    // rather than from a string literal.
    int argc = 1;
    char name[] = "brivane";
    char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(program_startup(&argc, &argv));
    run_until_idle();
}

void EditorTest::TearDown()
{
    program_shutdown();
}

void EditorTest::run_until_idle()
{
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    int quiet = 0;
    // Ends after five quiet passes in a row; any pass that returns an event starts the count
    // again. The five-second limit ends an endless stream of events without failing the test.
    while (quiet < 5 && g_get_monotonic_time() < end) {
        const int kind = main_loop_pass(0);
        quiet = (kind == EVENT_NONE) ? quiet + 1 : 0;
    }
}

void EditorTest::run_until(const std::function<bool()>& condition, const char* what)
{
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!condition()) {
        if (g_get_monotonic_time() > end) {
            // A time-out records a failure but returns, so the test goes on and its own checks
            // report what is missing.
            ADD_FAILURE() << "timed out waiting for " << what;
            return;
        }
        main_loop_pass(1);
    }
    // Once the condition holds, whatever it set off is also let to finish.
    run_until_idle();
}

void EditorTest::load_uniform_image(int width, int height, unsigned colour)
{
    ASSERT_EQ(image_create(WORK_IMAGE, width, height), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel_write(x, y, colour);
    drawing_end();
    // The view is laid out again only after all the pixels are written.
    main_window_layout();
    run_until_idle();
}

void EditorTest::choose_menu_item(int item)
{
    GtkWidget* widget = menu_item_widget(MAIN_MENU, item);
    ASSERT_NE(widget, nullptr) << "menu item " << item;
    gtk_menu_item_activate(GTK_MENU_ITEM(widget));
    run_until_idle();
}

void EditorTest::type_into_zoom_box(const std::string& utf8)
{
    GtkWidget* combo = gadget_widget(ZOOM_COMBO);
    ASSERT_NE(combo, nullptr);
    // The zoom combo's text is edited through its child entry widget.
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    focus_main_window();
    gtk_widget_grab_focus(entry);
    run_until_idle();
    gtk_entry_set_text(GTK_ENTRY(entry), utf8.c_str());
    run_until_idle();
}

void EditorTest::focus_main_window()
{
    GtkWindow* window = GTK_WINDOW(window_handle(MAIN_WINDOW));
    int tries = 0;
    run_until([&] {
        if (gtk_window_has_toplevel_focus(window))
            return true;
        // Asks the window manager again on the first check and then every fiftieth check, not on
        // every pass.
        if (tries++ % 50 == 0)
            gtk_window_present(window);
        return false;
    }, "the main window to have the keyboard focus");
}

void EditorTest::press_return()
{
    key_send(window_handle(MAIN_WINDOW), GDK_Return);
    run_until_idle();
}

std::string EditorTest::menu_item_label(int item)
{
    GtkWidget* widget = menu_item_widget(MAIN_MENU, item);
    if (!widget)
        return "<no item>";
    return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget))));
}

bool EditorTest::menu_item_sensitive(int item)
{
    GtkWidget* widget = menu_item_widget(MAIN_MENU, item);
    return widget && gtk_widget_is_sensitive(widget);
}

bool EditorTest::menu_item_shows_mark(int item)
{
    GtkWidget* widget = menu_item_widget(MAIN_MENU, item);
    if (!widget)
        return false;
    GtkWidget* image = gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(widget));
    if (!image || gtk_image_get_storage_type(GTK_IMAGE(image)) != GTK_IMAGE_STOCK)
        return false;
    gchar* stock = nullptr;
    gtk_image_get_stock(GTK_IMAGE(image), &stock, nullptr);
    // A mark counts only when the item's image is the stock apply icon and the item is checked
    // too.
    return stock && std::string(stock) == "gtk-apply" && menu_item_is_checked(MAIN_MENU, item);
}

// A window manager says it manages a window by giving it frame extents.
bool EditorTest::main_window_managed()
{
    GdkWindow* window = gtk_widget_get_window(window_handle(MAIN_WINDOW));
    GdkAtom type;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const bool found = window && gdk_property_get(window, gdk_atom_intern("_NET_FRAME_EXTENTS", FALSE),
                                                  GDK_NONE, 0, 16, FALSE, &type, &format, &length, &data);
    g_free(data);
    // The property is fetched and its buffer freed even when it is missing, and an empty property
    // counts as not managed.
    return found && length > 0;
}
