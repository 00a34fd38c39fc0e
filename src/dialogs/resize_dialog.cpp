#include "dialogs/resize_dialog.h"

#include <cstdint>
#include <string>

#include "app/object_numbers.h"
#include "dialogs/dialog_gadgets.h"
#include "dialogs/gadget_rows.h"
#include "imageops/resize.h"
#include "toolkit/boxes.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/text_number.h"
#include "toolkit/windows.h"

namespace {

// The two fields carry no labels: the width is the upper one, with the
// check box to its right.
const GadgetRow RESIZE_ROWS[] = {
    {WIDTH_STRING, ROW_STRING, 20, 20, 50, 30, NO_TEXT, 0, 0, 0, NO_GADGET},
    {HEIGHT_STRING, ROW_STRING, 20, 60, 50, 30, NO_TEXT, 0, 0, 0, NO_GADGET},
    {CANCEL_BUTTON, ROW_BUTTON, 20, 150, 80, 30, TEXT_CANCEL, 0, 0, 0, NO_GADGET},
    {OK_BUTTON, ROW_BUTTON, 120, 150, 60, 30, TEXT_OK, 0, 0, 0, NO_GADGET},
    {SMOOTH_CHECKBOX, ROW_CHECKBOX, 80, 20, 100, 30, TEXT_SMOOTH, 0, 0, 0, NO_GADGET},
};

std::string current_side(int number)
{
    return integer_to_text(number == WIDTH_STRING ? image_width(WORK_IMAGE)
                                                  : image_height(WORK_IMAGE));
}

std::int64_t field_number(int number)
{
    return text_to_integer(gadget_text_get(number));
}

bool side_is_valid(std::int64_t side)
{
    return side >= 1 && side <= IMAGE_MAX_SIDE;
}

}  // namespace

void resize_dialog_build(EditMode)
{
    window_resize(EDIT_WINDOW, TOOLKIT_KEEP, TOOLKIT_KEEP, TOOLKIT_KEEP, 200);
    window_set_title(EDIT_WINDOW, text(TEXT_RESIZE_TITLE));
    gadget_rows_build(RESIZE_ROWS, current_side);
    gadget_state_set(SMOOTH_CHECKBOX, 1);
}

// Not only 0 is refused: a negative size or one above what the store holds
// gets the same message, and the image stays as it was. The height is read
// only when the width passed.
void resize_dialog_apply(EditMode)
{
    const std::int64_t width = field_number(WIDTH_STRING);
    const std::int64_t height = side_is_valid(width) ? field_number(HEIGHT_STRING) : 0;
    if (!side_is_valid(width) || !side_is_valid(height)) {
        message_box(text(TEXT_ERROR), text(TEXT_INVALID_DATA) + "-- resstr");
        return;
    }
    const int mode = gadget_state_get(SMOOTH_CHECKBOX) != 0 ? RESIZE_SMOOTH : RESIZE_RAW;
    BusyCursor busy;
    image_resize(WORK_IMAGE, static_cast<int>(width), static_cast<int>(height), mode);
}
