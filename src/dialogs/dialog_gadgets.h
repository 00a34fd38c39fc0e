// The numbers of the edit dialog window's gadgets. Gadget numbers are one
// numbering for all windows, so these stay clear of the main window's 0, 1,
// 2, 26 and 27.
#pragma once

enum DialogGadget {
    RED_TRACKBAR = 3,
    GREEN_TRACKBAR = 4,
    BLUE_TRACKBAR = 5,
    BRIGHTNESS_TRACKBAR = 6,
    CONTRAST_TRACKBAR = 7,
    VALUE_SPIN = 8,  // the one amount of brightness and contrast, red in the RGB dialog
    GREEN_SPIN = 9,
    BLUE_SPIN = 10,
    RED_LABEL = 11,
    GREEN_LABEL = 12,
    BLUE_LABEL = 13,
    OK_BUTTON = 14,
    CANCEL_BUTTON = 15,
    VERTICAL_OPTION = 16,
    HORIZONTAL_OPTION = 17,
    ROTATE_CW_OPTION = 18,
    ROTATE_CCW_OPTION = 19,
    WIDTH_STRING = 20,
    HEIGHT_STRING = 21,
    SMOOTH_CHECKBOX = 23,
    PREVIEW_GADGET = 24,
    PREVIEW_BUTTON = 25,
    INFO_TEXT = 28,
};
