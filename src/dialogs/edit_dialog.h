// The modal dialogs that change the working image or show its information.
#pragma once

enum EditMode {
    EDIT_BRIGHTNESS = 0,
    EDIT_CONTRAST = 1,
    EDIT_RGB = 2,
    EDIT_RESIZE = 3,
    EDIT_MIRROR_ROTATE = 4,
    EDIT_INFO = 5,
    EDIT_MODE_COUNT
};

// Runs the whole dialog of the mode over the insensitive main window and
// lays the main window out again when it ends. Returns 0 when it has ended;
// while a dialog is open, a second call returns 0 at once and does nothing.
int edit_dialog(EditMode mode);
