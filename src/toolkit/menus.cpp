/*
 * Keeps numbered menu bars, each tied to a window number and holding its items by number.
 * menu_create picks the bar being built, and later entries go, in call order, into its innermost
 * open menu. Activating an item posts EVENT_MENU for the bar's window, with the menu and item
 * numbers packed into the signal data. Item states are cached so that unchanged settings touch no
 * widget.
 */
#include "toolkit/menus.h"

#include <gtk/gtk.h>

#include <vector>

#include "toolkit/events.h"
#include "toolkit/text_codec.h"
#include "toolkit/windows.h"

namespace {

// A null widget marks an item number that was never given, as left when items grows past a gap.
struct MenuItemRecord {
    GtkWidget* widget = nullptr;
    bool checked = false;
    bool disabled = false;
};

struct MenuRecord {
    GtkWidget* bar = nullptr;
    // Window number the bar was built in, used to route its events and to drop the bar when that
    // window goes.
    int window = -1;
    std::vector<MenuItemRecord> items;  // indexed by item number
    std::vector<GtkWidget*> open_menus;  // the title's menu, then open submenus
};

std::vector<MenuRecord> menus;
int building_menu = -1;

// Null for numbers out of range and for empty slots (no bar), which is what menu_destroy leaves.
MenuRecord* menu_record(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= menus.size())
        return nullptr;
    MenuRecord* record = &menus[static_cast<std::size_t>(number)];
    return record->bar ? record : nullptr;
}

MenuItemRecord* item_record(int menu, int item)
{
    MenuRecord* record = menu_record(menu);
    if (!record || item < 0 || static_cast<std::size_t>(item) >= record->items.size())
        return nullptr;
    MenuItemRecord* entry = &record->items[static_cast<std::size_t>(item)];
    return entry->widget ? entry : nullptr;
}

void on_item_activate(GtkMenuItem*, gpointer data)
{
    // The data packs the menu and item as (menu << 16) | item: menu 2, item 5 gives 0x20005, which
    // splits back into 2 and 5. A bar destroyed since then posts nothing.
    const int code = GPOINTER_TO_INT(data);
    const int menu = code >> 16;
    const MenuRecord* record = menu_record(menu);
    if (record)
        event_post(EVENT_MENU, code & 0xFFFF, record->window);
}

void menu_destroy(MenuRecord& record)
{
    // The bar is taken before the record is emptied. Destroying it also destroys the titles, items
    // and submenus inside, and the emptied record makes their numbers unknown.
    GtkWidget* bar = record.bar;
    record = MenuRecord{};
    if (bar)
        gtk_widget_destroy(bar);
}

// Where the next entry goes: the innermost open menu.
GtkWidget* current_menu_shell(MenuRecord& record)
{
    return record.open_menus.empty() ? nullptr : record.open_menus.back();
}

}  // namespace

void menu_table_init()
{
    menus.assign(1, MenuRecord{});
    building_menu = -1;
    window_listener_add(WindowListener{nullptr, menus_destroy_window, nullptr});
}

int menu_create(int number, GtkWidget* window)
{
    const int window_number = window_number_of(window);
    // Numbers above 0x7FFF would overflow the menu << 16 packing of an item's signal data.
    if (number < 0 || number > 0x7FFF || window_number < 0)
        return 0;
    if (static_cast<std::size_t>(number) >= menus.size())
        menus.resize(static_cast<std::size_t>(number) + 1);
    MenuRecord& record = menus[static_cast<std::size_t>(number)];
    menu_destroy(record);
    record.bar = gtk_menu_bar_new();
    record.window = window_number;
    // Packed into the window's menu place and moved to position 0, so the bar sits above the rest.
    GtkWidget* place = window_menu_place(window_number);
    gtk_box_pack_start(GTK_BOX(place), record.bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(place), record.bar, 0);
    gtk_widget_show(record.bar);
    // From here on the building calls add to this bar, until another menu_create.
    building_menu = number;
    return 1;
}

int menu_title(const std::string& text)
{
    MenuRecord* record = menu_record(building_menu);
    if (!record)
        return 0;
    GtkWidget* title = gtk_menu_item_new_with_label(text_to_utf8(text).c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(record->bar), title);
    gtk_widget_show(title);
    // Starting a title drops any submenus still open, so the following entries go into this
    // title's menu.
    record->open_menus.assign(1, menu);
    return 1;
}

int menu_item(int item, const std::string& text)
{
    MenuRecord* record = menu_record(building_menu);
    // An item needs a title opened first; item numbers above 0xFFFF would not fit the low 16 bits
    // of the signal data.
    if (!record || !current_menu_shell(*record) || item < 0 || item > 0xFFFF)
        return 0;
    if (static_cast<std::size_t>(item) >= record->items.size())
        record->items.resize(static_cast<std::size_t>(item) + 1);
    GtkWidget* widget = gtk_image_menu_item_new_with_label(text_to_utf8(text).c_str());
    // The image place is always shown, so the mark set by menu_item_set_checked appears whatever
    // GTK's settings say.
    gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
    gtk_menu_shell_append(GTK_MENU_SHELL(current_menu_shell(*record)), widget);
    g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate),
                     GINT_TO_POINTER((building_menu << 16) | item));
    gtk_widget_show(widget);
    record->items[static_cast<std::size_t>(item)] = MenuItemRecord{widget, false, false};
    return 1;
}

int menu_separator()
{
    MenuRecord* record = menu_record(building_menu);
    if (!record || !current_menu_shell(*record))
        return 0;
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(current_menu_shell(*record)), separator);
    gtk_widget_show(separator);
    return 1;
}

int menu_submenu_open(const std::string& text)
{
    MenuRecord* record = menu_record(building_menu);
    if (!record || !current_menu_shell(*record))
        return 0;
    GtkWidget* title = gtk_menu_item_new_with_label(text_to_utf8(text).c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(current_menu_shell(*record)), title);
    gtk_widget_show(title);
    record->open_menus.push_back(menu);
    return 1;
}

int menu_submenu_close()
{
    MenuRecord* record = menu_record(building_menu);
    // The title's own menu stays open: only submenus can be closed.
    if (!record || record->open_menus.size() < 2)
        return 0;
    record->open_menus.pop_back();
    return 1;
}

int menu_item_set_checked(int menu, int item, int checked)
{
    MenuItemRecord* entry = item_record(menu, item);
    if (!entry)
        return 0;
    // An unchanged state returns at once without touching the widget.
    if (entry->checked == (checked != 0))
        return 1;
    entry->checked = checked != 0;
    GtkWidget* image =
        entry->checked ? gtk_image_new_from_stock(GTK_STOCK_APPLY, GTK_ICON_SIZE_MENU) : nullptr;
    gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(entry->widget), image);
    return 1;
}

int menu_item_is_checked(int menu, int item)
{
    MenuItemRecord* entry = item_record(menu, item);
    return entry && entry->checked ? 1 : 0;
}

int menu_item_disable(int menu, int item, int disabled)
{
    MenuItemRecord* entry = item_record(menu, item);
    if (!entry)
        return 0;
    // Called for many items on every pass of the main loop: touch GTK only
    // when the state really changes.
    if (entry->disabled != (disabled != 0)) {
        entry->disabled = disabled != 0;
        gtk_widget_set_sensitive(entry->widget, !entry->disabled);
    }
    return 1;
}

GtkWidget* menu_bar_widget(int menu)
{
    MenuRecord* record = menu_record(menu);
    return record ? record->bar : nullptr;
}

GtkWidget* menu_item_widget(int menu, int item)
{
    MenuItemRecord* entry = item_record(menu, item);
    return entry ? entry->widget : nullptr;
}

void menus_destroy_window(int window)
{
    // Handed to the window listeners in menu_table_init; destroys every bar built in the given
    // window.
    for (MenuRecord& record : menus)
        if (record.bar && record.window == window)
            menu_destroy(record);
}
