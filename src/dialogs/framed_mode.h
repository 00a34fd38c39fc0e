// What each mode with OK and Cancel adds to the edit dialog's frame.
#pragma once

#include "dialogs/edit_dialog.h"

struct FramedMode {
    // Title, size and gadgets, after the frame has opened the window and
    // made its Cancel and OK buttons.
    void (*build)(EditMode mode);
    // A gadget event of any gadget but OK and Cancel.
    void (*gadget)(EditMode mode, int number);
    // OK: changes WORK_IMAGE; the dialog ends afterwards.
    void (*apply)(EditMode mode);
    // The gadget that has the keyboard focus when the dialog opens.
    int first_field;
};

// For modes whose gadgets' events change nothing.
inline void framed_mode_ignore(EditMode, int) {}
