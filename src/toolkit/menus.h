// Numbered menu bars with numbered items.
//
// menu_create starts a menu bar; menu_title, menu_item, menu_separator and
// the submenu calls then add to it, in order. An item posts EVENT_MENU with
// its number when it is activated. A mark is the stock icon "gtk-apply" in
// the item's image place, with a flag that menu_item_is_checked reads back.
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

void menu_table_init();

// Builds an empty menu bar at the top of the window whose handle is given;
// a menu bar already under the number is destroyed first.
int menu_create(int number, GtkWidget* window);
int menu_title(const std::string& text);
int menu_item(int item, const std::string& text);
int menu_separator();
int menu_submenu_open(const std::string& text);
int menu_submenu_close();

int menu_item_set_checked(int menu, int item, int checked);
int menu_item_is_checked(int menu, int item);
int menu_item_disable(int menu, int item, int disabled);

// The real widgets, for the rest of the toolkit and for tests.
GtkWidget* menu_bar_widget(int menu);
GtkWidget* menu_item_widget(int menu, int item);

void menus_destroy_window(int window);
