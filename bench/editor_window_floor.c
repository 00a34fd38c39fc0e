/* The floor for the editor's start-up: a plain GTK 2 program that builds
 * the same main window as the editor, with the same widgets, and nothing
 * else. A 500 x 500 top-level window holding a box with the menu bar on top
 * of a GtkLayout; the four menus with their items (image menu items, marks
 * as stock icons on two of them, a separator and the zoom submenu); the
 * three accelerators; a scrolled window over a GtkFixed holding a framed
 * drawing area; the two buttons and the editable zoom box with its eight
 * entries, hidden as the editor hides them while no image is loaded. What
 * it costs to start is what GTK itself costs for that window.
 *
 * Usage: editor_window_floor   (the window is titled "floor") */
#include <gtk/gtk.h>

static const char* const menu_titles[] = {"File", "Edit", "Languages", "View"};
/* Items per menu; "-" is a separator, ">" opens the zoom submenu, "<"
 * closes it. */
static const char* const menu_rows[][12] = {
    {"Open  Ctrl + O", "Save  Ctrl + S", "-", "Close  Ctrl + Q", NULL},
    {"Brightness", "Contrast", "RGB Values", "Black'n White", "Sepia", "Resize Image",
     "Mirror/Rotate Image", NULL},
    {"English", "German (Deutsch)", "French (Fran\xc3\xa7" "ais)", NULL},
    {">", "25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%", "<", "Maximize window", NULL},
};

static void on_activate(GtkMenuItem* item, gpointer data)
{
    (void)item;
    (void)data;
}

static GtkWidget* menu_item_add(GtkWidget* shell, const char* text, int checked)
{
    GtkWidget* item = gtk_image_menu_item_new_with_label(text);
    gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
    if (checked)
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item),
                                      gtk_image_new_from_stock(GTK_STOCK_APPLY, GTK_ICON_SIZE_MENU));
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), NULL);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    gtk_widget_show(item);
    return item;
}

static GtkWidget* menu_bar_build(void)
{
    GtkWidget* bar = gtk_menu_bar_new();
    for (int m = 0; m < 4; ++m) {
        GtkWidget* title = gtk_menu_item_new_with_label(menu_titles[m]);
        GtkWidget* menu = gtk_menu_new();
        GtkWidget* shell = menu;
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
        gtk_widget_show(title);
        for (int i = 0; menu_rows[m][i]; ++i) {
            const char* row = menu_rows[m][i];
            if (g_strcmp0(row, "-") == 0) {
                GtkWidget* separator = gtk_separator_menu_item_new();
                gtk_menu_shell_append(GTK_MENU_SHELL(shell), separator);
                gtk_widget_show(separator);
            } else if (g_strcmp0(row, ">") == 0) {
                GtkWidget* zoom = gtk_menu_item_new_with_label("Zoom");
                shell = gtk_menu_new();
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(zoom), shell);
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), zoom);
                gtk_widget_show(zoom);
            } else if (g_strcmp0(row, "<") == 0) {
                shell = menu;
            } else {
                menu_item_add(shell, row, g_strcmp0(row, "English") == 0 || g_strcmp0(row, "100%") == 0);
            }
        }
    }
    gtk_widget_show(bar);
    return bar;
}

static gboolean on_shortcut(GtkAccelGroup* group, GObject* object, guint key,
                            GdkModifierType modifiers, gpointer data)
{
    (void)group;
    (void)object;
    (void)key;
    (void)modifiers;
    (void)data;
    return TRUE;
}

static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    gtk_main_quit();
    return TRUE;
}

static gboolean on_expose(GtkWidget* widget, GdkEventExpose* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    return TRUE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 500, 500);
    gtk_widget_set_size_request(window, 30, 30);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    GtkWidget* area = gtk_layout_new(NULL, NULL);
    gtk_box_pack_end(GTK_BOX(box), area, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_add_events(window, GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), NULL);
    gtk_widget_show_all(window);
    gdk_flush();

    GtkWidget* bar = menu_bar_build();
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), bar, 0);

    GtkWidget* info = gtk_button_new_with_label("Info");
    GtkWidget* reset = gtk_button_new_with_label("Reset");
    GtkWidget* zoom = gtk_combo_box_entry_new_text();
    gtk_widget_set_size_request(info, 100, 30);
    gtk_widget_set_size_request(reset, 100, 30);
    gtk_widget_set_size_request(zoom, 75, 30);
    const char* const zoom_rows[] = {"25", "50", "75", "125", "150", "175", "200"};
    for (int i = 0; i < 7; ++i)
        gtk_combo_box_append_text(GTK_COMBO_BOX(zoom), zoom_rows[i]);
    gtk_combo_box_insert_text(GTK_COMBO_BOX(zoom), 0, "100");
    gtk_combo_box_set_active(GTK_COMBO_BOX(zoom), 0);
    gtk_layout_put(GTK_LAYOUT(area), info, 10, 430);
    gtk_layout_put(GTK_LAYOUT(area), reset, 385, 430);
    gtk_layout_put(GTK_LAYOUT(area), zoom, 300, 430);

    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_NONE);
    GtkWidget* inner = gtk_fixed_new();
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), inner);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scrolled))), GTK_SHADOW_NONE);
    gtk_widget_set_size_request(scrolled, 500, 430);
    gtk_layout_put(GTK_LAYOUT(area), scrolled, 0, 0);
    GtkWidget* frame = gtk_frame_new(NULL);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GtkWidget* view = gtk_drawing_area_new();
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view, "expose-event", G_CALLBACK(on_expose), NULL);
    gtk_container_add(GTK_CONTAINER(frame), view);
    gtk_widget_set_size_request(frame, 490, 400);
    gtk_fixed_put(GTK_FIXED(inner), frame, 0, 0);
    gtk_widget_show_all(scrolled);

    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), group);
    const guint keys[] = {0x4F, 0x53, 0x51}; /* O, S, Q */
    for (int i = 0; i < 3; ++i)
        gtk_accel_group_connect(group, keys[i], GDK_CONTROL_MASK, 0,
                                g_cclosure_new(G_CALLBACK(on_shortcut), NULL, NULL));

    /* No image yet: the buttons and the zoom box stay hidden, as in the
     * editor, but they exist. */
    gtk_main();
    return 0;
}
