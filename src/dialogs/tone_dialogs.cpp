#include "dialogs/tone_dialogs.h"

#include <cstddef>
#include <iterator>

#include "app/object_numbers.h"
#include "dialogs/dialog_gadgets.h"
#include "dialogs/gadget_rows.h"
#include "imageops/tone_filters.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

// The frame's Cancel and OK buttons stay in the brightness and contrast
// dialogs; the RGB dialog makes them again lower down.
const GadgetRow BRIGHTNESS_ROWS[] = {
    {BRIGHTNESS_TRACKBAR, ROW_TRACKBAR, 20, 20, 160, 30, NO_TEXT, -255, 255, 0, NO_GADGET},
    {VALUE_SPIN, ROW_SPIN, 60, 50, 70, 30, NO_TEXT, -255, 255, SPIN_GADGET_NUMERIC,
     BRIGHTNESS_TRACKBAR},
    {PREVIEW_GADGET, ROW_PREVIEW, 20, 100, 150, 100, NO_TEXT, 0, 0, IMAGE_GADGET_FRAMED, NO_GADGET},
    {PREVIEW_BUTTON, ROW_BUTTON, 20, 220, 70, 30, TEXT_PREVIEW, 0, 0, 0, NO_GADGET},
};

const GadgetRow CONTRAST_ROWS[] = {
    {CONTRAST_TRACKBAR, ROW_TRACKBAR, 20, 20, 160, 30, NO_TEXT, -100, 100, 0, NO_GADGET},
    {VALUE_SPIN, ROW_SPIN, 60, 50, 70, 30, NO_TEXT, -100, 100, SPIN_GADGET_NUMERIC,
     CONTRAST_TRACKBAR},
    {PREVIEW_GADGET, ROW_PREVIEW, 20, 100, 150, 100, NO_TEXT, 0, 0, IMAGE_GADGET_FRAMED, NO_GADGET},
    {PREVIEW_BUTTON, ROW_BUTTON, 20, 220, 70, 30, TEXT_PREVIEW, 0, 0, 0, NO_GADGET},
};

const GadgetRow RGB_ROWS[] = {
    {CANCEL_BUTTON, ROW_BUTTON, 20, 550, 60, 30, TEXT_CANCEL, 0, 0, 0, NO_GADGET},
    {OK_BUTTON, ROW_BUTTON, 120, 550, 60, 30, TEXT_OK, 0, 0, 0, NO_GADGET},
    {RED_LABEL, ROW_TEXT, 20, 20, 160, 30, TEXT_RED, 0, 0, TEXT_GADGET_CENTERED, NO_GADGET},
    {GREEN_LABEL, ROW_TEXT, 20, 130, 160, 30, TEXT_GREEN, 0, 0, TEXT_GADGET_CENTERED, NO_GADGET},
    {BLUE_LABEL, ROW_TEXT, 20, 230, 160, 30, TEXT_BLUE, 0, 0, TEXT_GADGET_CENTERED, NO_GADGET},
    {RED_TRACKBAR, ROW_TRACKBAR, 20, 60, 160, 30, NO_TEXT, -255, 255, 0, NO_GADGET},
    {VALUE_SPIN, ROW_SPIN, 60, 100, 70, 30, NO_TEXT, -255, 255, SPIN_GADGET_NUMERIC, RED_TRACKBAR},
    {GREEN_TRACKBAR, ROW_TRACKBAR, 20, 160, 160, 30, NO_TEXT, -255, 255, 0, NO_GADGET},
    {GREEN_SPIN, ROW_SPIN, 60, 200, 70, 30, NO_TEXT, -255, 255, SPIN_GADGET_NUMERIC,
     GREEN_TRACKBAR},
    {BLUE_TRACKBAR, ROW_TRACKBAR, 20, 260, 160, 30, NO_TEXT, -255, 255, 0, NO_GADGET},
    {BLUE_SPIN, ROW_SPIN, 60, 300, 70, 30, NO_TEXT, -255, 255, SPIN_GADGET_NUMERIC, BLUE_TRACKBAR},
    {PREVIEW_GADGET, ROW_PREVIEW, 20, 380, 150, 100, NO_TEXT, 0, 0, IMAGE_GADGET_FRAMED, NO_GADGET},
    {PREVIEW_BUTTON, ROW_BUTTON, 20, 500, 70, 30, TEXT_PREVIEW, 0, 0, 0, NO_GADGET},
};

// A track bar and the spin box that shows the same amount.
struct AmountPair {
    int trackbar;
    int spin;
};

constexpr int MAX_AMOUNTS = 3;

void brightness_filter(int slot, const int* amounts)
{
    filter_brightness(slot, amounts[0]);
}

void contrast_filter(int slot, const int* amounts)
{
    filter_contrast(slot, amounts[0]);
}

void rgb_filter(int slot, const int* amounts)
{
    filter_rgb_shift(slot, amounts[0], amounts[1], amounts[2]);
}

struct ToneDialog {
    EditMode mode;
    TextSlot title;
    int height;  // TOOLKIT_KEEP: the frame's
    const GadgetRow* rows;
    std::size_t row_count;
    AmountPair pairs[MAX_AMOUNTS];
    int pair_count;
    void (*filter)(int slot, const int* amounts);
};

const ToneDialog TONE_DIALOGS[] = {
    {EDIT_BRIGHTNESS, TEXT_CHANGE_BRIGHTNESS, TOOLKIT_KEEP, BRIGHTNESS_ROWS,
     std::size(BRIGHTNESS_ROWS), {{BRIGHTNESS_TRACKBAR, VALUE_SPIN}}, 1, brightness_filter},
    {EDIT_CONTRAST, TEXT_CHANGE_CONTRAST, TOOLKIT_KEEP, CONTRAST_ROWS, std::size(CONTRAST_ROWS),
     {{CONTRAST_TRACKBAR, VALUE_SPIN}}, 1, contrast_filter},
    {EDIT_RGB, TEXT_CHANGE_RGB, 600, RGB_ROWS, std::size(RGB_ROWS),
     {{RED_TRACKBAR, VALUE_SPIN}, {GREEN_TRACKBAR, GREEN_SPIN}, {BLUE_TRACKBAR, BLUE_SPIN}}, 3,
     rgb_filter},
};

const ToneDialog* tone_dialog(EditMode mode)
{
    for (const ToneDialog& dialog : TONE_DIALOGS)
        if (dialog.mode == mode)
            return &dialog;
    return nullptr;
}

// The amounts are always read from the spin boxes: reading one commits any
// text typed into it, so what the user sees is what is applied.
void tone_filter(const ToneDialog& dialog, int slot)
{
    int amounts[MAX_AMOUNTS] = {};
    for (int i = 0; i < dialog.pair_count; ++i)
        amounts[i] = gadget_state_get(dialog.pairs[i].spin);
    dialog.filter(slot, amounts);
}

}  // namespace

void tone_dialog_build(EditMode mode)
{
    const ToneDialog* dialog = tone_dialog(mode);
    if (!dialog)
        return;
    window_set_title(EDIT_WINDOW, text(dialog->title));
    if (dialog->height != TOOLKIT_KEEP)
        window_resize(EDIT_WINDOW, TOOLKIT_KEEP, TOOLKIT_KEEP, TOOLKIT_KEEP, dialog->height);
    // Each spin box starts at its minimum and takes its track bar's 0 as
    // soon as it is made; the event this brings is handled in the loop.
    gadget_rows_build(dialog->rows, dialog->row_count);
}

// Each side of a pair sets the other. A track bar set by the program posts
// no event and a spin box set to the value it holds posts none, so one
// move brings one answer and the exchange stops.
void tone_dialog_gadget(EditMode mode, int number)
{
    const ToneDialog* dialog = tone_dialog(mode);
    if (!dialog)
        return;
    if (number == PREVIEW_BUTTON) {
        // Every preview starts again from the unfiltered reduced copy.
        image_copy(PREVIEW_SOURCE_IMAGE, PREVIEW_IMAGE);
        tone_filter(*dialog, PREVIEW_IMAGE);
        gadget_state_set(PREVIEW_GADGET, image_handle(PREVIEW_IMAGE));
        return;
    }
    for (int i = 0; i < dialog->pair_count; ++i) {
        const AmountPair& pair = dialog->pairs[i];
        if (number == pair.trackbar)
            gadget_state_set(pair.spin, gadget_state_get(pair.trackbar));
        else if (number == pair.spin)
            gadget_state_set(pair.trackbar, gadget_state_get(pair.spin));
    }
}

void tone_dialog_apply(EditMode mode)
{
    if (const ToneDialog* dialog = tone_dialog(mode)) {
        BusyCursor busy;
        tone_filter(*dialog, WORK_IMAGE);
    }
}
