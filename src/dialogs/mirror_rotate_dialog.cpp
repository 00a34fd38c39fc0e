#include "dialogs/mirror_rotate_dialog.h"

#include "app/object_numbers.h"
#include "dialogs/dialog_gadgets.h"
#include "dialogs/gadget_rows.h"
#include "imageops/mirror_rotate.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

// The four options are made one after another, so they form one group.
const GadgetRow MIRROR_ROTATE_ROWS[] = {
    {CANCEL_BUTTON, ROW_BUTTON, 20, 110, 80, 30, TEXT_CANCEL, 0, 0, 0, NO_GADGET},
    {OK_BUTTON, ROW_BUTTON, 150, 110, 60, 30, TEXT_OK, 0, 0, 0, NO_GADGET},
    {HORIZONTAL_OPTION, ROW_OPTION, 20, 10, 100, 30, TEXT_HORIZONTAL, 0, 0, 0, NO_GADGET},
    {VERTICAL_OPTION, ROW_OPTION, 20, 35, 100, 30, TEXT_VERTICAL, 0, 0, 0, NO_GADGET},
    {ROTATE_CW_OPTION, ROW_OPTION, 20, 60, 200, 30, TEXT_ROTATE_CW, 0, 0, 0, NO_GADGET},
    {ROTATE_CCW_OPTION, ROW_OPTION, 20, 85, 220, 30, TEXT_ROTATE_CCW, 0, 0, 0, NO_GADGET},
};

struct OptionOperation {
    int option;
    MirrorRotateMode operation;
};

// In the order OK tests them. "Vertical" names the axis of the mirror: the
// image is mirrored left to right.
const OptionOperation OPTION_OPERATIONS[] = {
    {VERTICAL_OPTION, MIRROR_LEFT_RIGHT},
    {HORIZONTAL_OPTION, MIRROR_TOP_BOTTOM},
    {ROTATE_CW_OPTION, ROTATE_CLOCKWISE},
    {ROTATE_CCW_OPTION, ROTATE_COUNTER_CLOCKWISE},
};

}  // namespace

void mirror_rotate_dialog_build(EditMode)
{
    window_set_title(EDIT_WINDOW, text(TEXT_MIRROR_ROTATE_TITLE));
    window_resize(EDIT_WINDOW, TOOLKIT_KEEP, TOOLKIT_KEEP, 230, 150);
    gadget_rows_build(MIRROR_ROTATE_ROWS);
    // "Horizontal" stands first and is selected as the group is made;
    // the dialog opens with "Vertical" instead.
    gadget_state_set(VERTICAL_OPTION, 1);
}

// One operation per OK, the first selected in the order of the table.
void mirror_rotate_dialog_apply(EditMode)
{
    for (const OptionOperation& entry : OPTION_OPERATIONS) {
        if (gadget_state_get(entry.option) != 0) {
            BusyCursor busy;
            mirror_rotate(WORK_IMAGE, entry.operation);
            return;
        }
    }
}
