#include "dialogs/edit_dialog.h"

#include <iterator>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "dialogs/dialog_gadgets.h"
#include "dialogs/framed_mode.h"
#include "dialogs/info_dialog.h"
#include "dialogs/mirror_rotate_dialog.h"
#include "dialogs/preview.h"
#include "dialogs/resize_dialog.h"
#include "dialogs/tone_dialogs.h"
#include "text/catalogue.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/events.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

namespace {

// In the order of EditMode: brightness, contrast, RGB, resize and
// mirror/rotate. The information dialog has no OK and Cancel and runs its
// own window (info_dialog_run). The first field is the one a user types
// into or chooses with: the amount's spin box (red in the RGB dialog), the
// width, the selected option.
const FramedMode FRAMED_MODES[] = {
    {tone_dialog_build, tone_dialog_gadget, tone_dialog_apply, VALUE_SPIN},
    {tone_dialog_build, tone_dialog_gadget, tone_dialog_apply, VALUE_SPIN},
    {tone_dialog_build, tone_dialog_gadget, tone_dialog_apply, VALUE_SPIN},
    {resize_dialog_build, framed_mode_ignore, resize_dialog_apply, WIDTH_STRING},
    {mirror_rotate_dialog_build, framed_mode_ignore, mirror_rotate_dialog_apply, VERTICAL_OPTION},
};
static_assert(std::size(FRAMED_MODES) == EDIT_INFO, "one row per mode with OK and Cancel");

// From the keyboard: Escape is Cancel (the close event ends the dialog as
// Cancel does), Return is OK wherever the focus is but on Cancel, and the
// first field has the focus. Tab
// follows the gadgets as they are laid out, row by row.
void frame_keys_prepare(const FramedMode& handlers)
{
    window_close_on_escape(EDIT_WINDOW);
    gadget_default_set(OK_BUTTON);
    gadget_return_own(CANCEL_BUTTON);
    gadget_focus_set(handlers.first_field);
}

// A fixed-size window centred on the main window and kept above it, with
// the Cancel and OK buttons that most modes keep; each mode sets the title
// and may change the size and make the buttons again elsewhere.
void frame_open()
{
    window_open(EDIT_WINDOW, 0, 0, 200, 320, "", WINDOW_PARENT_CENTERED,
                window_handle(MAIN_WINDOW));
    button_gadget(CANCEL_BUTTON, 20, 270, 80, 30, text(TEXT_CANCEL));
    button_gadget(OK_BUTTON, 120, 270, 60, 30, text(TEXT_OK));
}

// The only loop that reads events while the dialog is open. It waits inside
// GTK until something happens, so an idle dialog costs no time. Which
// window an event belongs to is not looked at: the main window is
// insensitive meanwhile and posts no close event.
void frame_loop(EditMode mode, const FramedMode& handlers)
{
    bool done = false;
    for (;;) {
        const int kind = event_wait(EVENT_WAIT_FOREVER);
        if (kind == EVENT_GADGET) {
            const int gadget = event_gadget();
            if (gadget == CANCEL_BUTTON) {
                done = true;
            } else if (gadget == OK_BUTTON) {
                handlers.apply(mode);
                done = true;
            } else {
                handlers.gadget(mode, gadget);
            }
        }
        if (done || kind == EVENT_CLOSE_WINDOW)
            return;
    }
}

}  // namespace

int edit_dialog(EditMode mode)
{
    if (window_exists(EDIT_WINDOW) || mode < 0 || mode >= EDIT_MODE_COUNT)
        return 0;
    window_disable(MAIN_WINDOW, 1);
    // Resize and mirror/rotate show no preview and leave both preview slots
    // as an earlier dialog left them.
    if (mode != EDIT_RESIZE && mode != EDIT_MIRROR_ROTATE) {
        BusyCursor busy;
        preview_prepare();
    }
    if (mode == EDIT_INFO) {
        info_dialog_run();
    } else {
        const FramedMode& handlers = FRAMED_MODES[mode];
        frame_open();
        handlers.build(mode);
        frame_keys_prepare(handlers);
        frame_loop(mode, handlers);
    }
    // Closing also drops the dialog's events that are still queued.
    window_close(EDIT_WINDOW);
    window_disable(MAIN_WINDOW, 0);
    BusyCursor busy;
    main_window_layout();
    // The dialog's loop took the main window's maximise and restore events.
    maximize_mark_update();
    return 0;
}
