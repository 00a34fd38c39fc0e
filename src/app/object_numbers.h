// The fixed numbers of the main window's objects. The program never lets the
// toolkit choose a number.
#pragma once

enum WindowNumber {
    MAIN_WINDOW = 0,
    EDIT_WINDOW = 1,
};

enum MenuNumber {
    MAIN_MENU = 0,
};

enum MainGadget {
    VIEW_GADGET = 0,
    INFO_BUTTON = 1,
    RESET_BUTTON = 2,
    ZOOM_COMBO = 26,
    VIEW_SCROLL_AREA = 27,
};

enum MenuItem {
    MENU_OPEN = 1,
    MENU_SAVE = 2,
    MENU_CLOSE = 3,
    MENU_BRIGHTNESS = 4,
    MENU_CONTRAST = 5,
    MENU_RGB_VALUES = 6,
    MENU_BLACK_WHITE = 7,
    MENU_SEPIA = 8,
    MENU_RESIZE = 9,
    MENU_MIRROR_ROTATE = 10,
    MENU_ENGLISH = 11,
    MENU_GERMAN = 12,
    MENU_FRENCH = 13,
    MENU_ZOOM_25 = 15,
    MENU_ZOOM_50 = 16,
    MENU_ZOOM_75 = 17,
    MENU_ZOOM_100 = 18,
    MENU_ZOOM_125 = 19,
    MENU_ZOOM_150 = 20,
    MENU_ZOOM_175 = 21,
    MENU_ZOOM_200 = 22,
    MENU_MAXIMIZE = 23,
};

// The zoom factors in percent and their menu items, in menu order.
struct ZoomFactor {
    int percent;
    MenuItem item;
};
constexpr ZoomFactor ZOOM_FACTORS[] = {
    {25, MENU_ZOOM_25},   {50, MENU_ZOOM_50},   {75, MENU_ZOOM_75},   {100, MENU_ZOOM_100},
    {125, MENU_ZOOM_125}, {150, MENU_ZOOM_150}, {175, MENU_ZOOM_175}, {200, MENU_ZOOM_200},
};
