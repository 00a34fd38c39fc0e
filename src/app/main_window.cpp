#include "app/main_window.h"

#include <cmath>
#include <string>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app/wheel_zoom.h"
#include "imageops/view.h"
#include "text/catalogue.h"
#include "toolkit/file_drop.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/menus.h"
#include "toolkit/scroll_view.h"
#include "toolkit/shortcuts.h"
#include "toolkit/text_number.h"
#include "toolkit/windows.h"

namespace {

enum class MenuRowKind { TITLE, ITEM, SEPARATOR, SUBMENU_OPEN, SUBMENU_CLOSE };

struct MenuRow {
    MenuRowKind kind;
    int item;
    TextSlot text;
    const char* literal;  // a text that is the same in every language, or null
};

const MenuRow main_menu_rows[] = {
    {MenuRowKind::TITLE, 0, TEXT_FILE, nullptr},
    {MenuRowKind::ITEM, MENU_OPEN, TEXT_OPEN, nullptr},
    {MenuRowKind::ITEM, MENU_SAVE, TEXT_SAVE, nullptr},
    {MenuRowKind::SEPARATOR, 0, TEXT_COUNT, nullptr},
    {MenuRowKind::ITEM, MENU_CLOSE, TEXT_CLOSE, nullptr},
    {MenuRowKind::TITLE, 0, TEXT_EDIT, nullptr},
    {MenuRowKind::ITEM, MENU_BRIGHTNESS, TEXT_BRIGHTNESS, nullptr},
    {MenuRowKind::ITEM, MENU_CONTRAST, TEXT_CONTRAST, nullptr},
    {MenuRowKind::ITEM, MENU_RGB_VALUES, TEXT_RGB_VALUES, nullptr},
    {MenuRowKind::ITEM, MENU_BLACK_WHITE, TEXT_BLACK_WHITE, nullptr},
    {MenuRowKind::ITEM, MENU_SEPIA, TEXT_SEPIA, nullptr},
    {MenuRowKind::ITEM, MENU_RESIZE, TEXT_RESIZE_MENU, nullptr},
    {MenuRowKind::ITEM, MENU_MIRROR_ROTATE, TEXT_MIRROR_ROTATE, nullptr},
    {MenuRowKind::TITLE, 0, TEXT_LANGUAGES, nullptr},
    {MenuRowKind::ITEM, MENU_ENGLISH, TEXT_ENGLISH, nullptr},
    {MenuRowKind::ITEM, MENU_GERMAN, TEXT_GERMAN, nullptr},
    {MenuRowKind::ITEM, MENU_FRENCH, TEXT_FRENCH, nullptr},
    {MenuRowKind::TITLE, 0, TEXT_VIEW, nullptr},
    {MenuRowKind::SUBMENU_OPEN, 0, TEXT_ZOOM, nullptr},
    {MenuRowKind::ITEM, MENU_ZOOM_25, TEXT_COUNT, "25%"},
    {MenuRowKind::ITEM, MENU_ZOOM_50, TEXT_COUNT, "50%"},
    {MenuRowKind::ITEM, MENU_ZOOM_75, TEXT_COUNT, "75%"},
    {MenuRowKind::ITEM, MENU_ZOOM_100, TEXT_COUNT, "100%"},
    {MenuRowKind::ITEM, MENU_ZOOM_125, TEXT_COUNT, "125%"},
    {MenuRowKind::ITEM, MENU_ZOOM_150, TEXT_COUNT, "150%"},
    {MenuRowKind::ITEM, MENU_ZOOM_175, TEXT_COUNT, "175%"},
    {MenuRowKind::ITEM, MENU_ZOOM_200, TEXT_COUNT, "200%"},
    {MenuRowKind::SUBMENU_CLOSE, 0, TEXT_COUNT, nullptr},
    {MenuRowKind::ITEM, MENU_MAXIMIZE, TEXT_MAXIMIZE, nullptr},
};

// The zoom box's list; "100" stands first because it is inserted at
// position 0 after the first three have been appended.
struct ZoomBoxRow {
    int position;
    const char* label;
};
const ZoomBoxRow zoom_box_rows[] = {
    {-1, "25"}, {-1, "50"}, {-1, "75"}, {0, "100"}, {-1, "125"}, {-1, "150"}, {-1, "175"}, {-1, "200"},
};

// The commands that need an image: greyed out (menu items) or hidden
// (gadgets) while no image is loaded, updated in this order.
const int image_menu_items[] = {
    MENU_MIRROR_ROTATE, MENU_SEPIA,   MENU_SAVE,    MENU_BRIGHTNESS, MENU_CONTRAST, MENU_RGB_VALUES,
    MENU_BLACK_WHITE,   MENU_RESIZE,  MENU_ZOOM_25, MENU_ZOOM_50,    MENU_ZOOM_75,  MENU_ZOOM_100,
    MENU_ZOOM_125,      MENU_ZOOM_150, MENU_ZOOM_175, MENU_ZOOM_200,
};
const int image_gadgets[] = {RESET_BUTTON, INFO_BUTTON, ZOOM_COMBO};

constexpr int SHORTCUT_OPEN = SHORTCUT_CONTROL + 0x4F;
constexpr int SHORTCUT_SAVE = SHORTCUT_CONTROL + 0x53;
constexpr int SHORTCUT_CLOSE = SHORTCUT_CONTROL + 0x51;

void main_menu_build()
{
    menu_create(MAIN_MENU, window_handle(MAIN_WINDOW));
    for (const MenuRow& row : main_menu_rows) {
        const std::string label = row.literal ? row.literal : row.text < TEXT_COUNT ? text(row.text) : "";
        switch (row.kind) {
        case MenuRowKind::TITLE: menu_title(label); break;
        case MenuRowKind::ITEM: menu_item(row.item, label); break;
        case MenuRowKind::SEPARATOR: menu_separator(); break;
        case MenuRowKind::SUBMENU_OPEN: menu_submenu_open(label); break;
        case MenuRowKind::SUBMENU_CLOSE: menu_submenu_close(); break;
        }
    }
    menu_item_set_checked(MAIN_MENU, MENU_ENGLISH, 1);
    menu_item_set_checked(MAIN_MENU, MENU_ZOOM_100, 1);
    // A new menu bar comes while the window may be maximised: the toggle
    // reads this mark to know which way to go.
    maximize_mark_update();
}

}  // namespace

void main_window_open()
{
    window_open(MAIN_WINDOW, 0, 0, 500, 500, "Brivane",
                WINDOW_SIZEABLE + WINDOW_MAXIMIZE_GADGET + WINDOW_MINIMIZE_GADGET +
                    WINDOW_SCREEN_CENTERED,
                nullptr);
    // A picture dragged from a file manager onto the window opens as with Open.
    window_file_drop_enable(MAIN_WINDOW);
}

void main_controls_build()
{
    main_menu_build();
    gadget_list_use(window_handle(MAIN_WINDOW));
    button_gadget(INFO_BUTTON, 0, 0, 100, 30, text(TEXT_INFO));
    button_gadget(RESET_BUTTON, 0, 0, 100, 30, text(TEXT_RESET));
    combo_box_gadget(ZOOM_COMBO, 0, 0, 75, 30, COMBO_BOX_EDITABLE);
    gadget_accessible_name_set(ZOOM_COMBO, text(TEXT_ZOOM));
    for (const ZoomBoxRow& row : zoom_box_rows)
        gadget_item_add(ZOOM_COMBO, row.position, row.label);
    // Selecting "100" posts a gadget event; the main loop's handling of it
    // sets the zoom to 100 and lays the window out.
    gadget_state_set(ZOOM_COMBO, 0);
    zoom_box_pending = true;
}

void main_view_create()
{
    const int w = window_width(MAIN_WINDOW);
    const int h = window_height(MAIN_WINDOW);
    scroll_area_gadget(VIEW_SCROLL_AREA, 0, 0, w, h - 70, 0, 0, 10, 0);
    image_gadget(VIEW_GADGET, 0, 0, w - 10, h - 100, nullptr, IMAGE_GADGET_FRAMED);
    // The view has no label of its own for a screen reader to read.
    gadget_accessible_name_set(VIEW_GADGET, "Image");
    gadget_list_close();
    // A click on the picture hands it the keys that scroll it.
    scroll_area_keys_take(VIEW_SCROLL_AREA, VIEW_GADGET);
    wheel_zoom_take();
}

void view_keys_give()
{
    // Typing into the zoom box has ended by then: the main loop ends it
    // with every menu item and button, and the wheel never moves the focus.
    gadget_focus_set(VIEW_GADGET);
}

void main_shortcuts_add()
{
    shortcut_add(MAIN_WINDOW, SHORTCUT_OPEN, MENU_OPEN);
    shortcut_add(MAIN_WINDOW, SHORTCUT_SAVE, MENU_SAVE);
    shortcut_add(MAIN_WINDOW, SHORTCUT_CLOSE, MENU_CLOSE);
}

void main_window_layout()
{
    // Each step reads the window's size afresh.
    gadget_resize(VIEW_GADGET, 0, 0, window_width(MAIN_WINDOW), window_height(MAIN_WINDOW) - 100);
    gadget_resize(VIEW_SCROLL_AREA, 0, 0, window_width(MAIN_WINDOW), window_height(MAIN_WINDOW) - 80);
    gadget_resize(INFO_BUTTON, 10, window_height(MAIN_WINDOW) - 70, TOOLKIT_KEEP, TOOLKIT_KEEP);
    gadget_resize(RESET_BUTTON, window_width(MAIN_WINDOW) - 115, window_height(MAIN_WINDOW) - 70,
                  TOOLKIT_KEEP, TOOLKIT_KEEP);
    gadget_resize(ZOOM_COMBO, window_width(MAIN_WINDOW) - 200, window_height(MAIN_WINDOW) - 70,
                  TOOLKIT_KEEP, TOOLKIT_KEEP);
    view_render();
    if (!zoom_box_pending)
        zoom_box_show();
    if (!view_image_exists())
        return;
    // Unscaled, the gadget shows the image's own pixels; zoomed, it paints
    // only what is exposed, so no zoomed copy is ever made whole.
    if (view_is_unscaled()) {
        gadget_state_set(VIEW_GADGET, image_handle(VIEW_IMAGE));
    } else {
        const ViewSize shown = view_shown_size();
        gadget_painter_set(VIEW_GADGET, shown.width, shown.height, view_paint, nullptr);
    }
}

void zoom_box_show()
{
    const int shown = image_is_valid(WORK_IMAGE)
                          ? view_zoom_in_effect(image_width(WORK_IMAGE), image_height(WORK_IMAGE),
                                                zoom_percent)
                          : static_cast<int>(std::nearbyint(zoom_percent));
    const std::string text = integer_to_text(shown);
    if (gadget_text_get(ZOOM_COMBO) != text)
        gadget_text_show(ZOOM_COMBO, text);
}

void maximize_mark_update()
{
    menu_item_set_checked(MAIN_MENU, MENU_MAXIMIZE, window_is_maximized(MAIN_WINDOW));
}

void image_commands_update()
{
    const int no_image = image_is_valid(WORK_IMAGE) ? 0 : 1;
    for (int item : image_menu_items)
        menu_item_disable(MAIN_MENU, item, no_image);
    for (int gadget : image_gadgets)
        gadget_hide(gadget, no_image);
}
