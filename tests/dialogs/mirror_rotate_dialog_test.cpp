/*
 * Drives the Mirror or Rotate dialog through run_dialog's list of steps and compares the result
 * with mirror_rotate applied to a copy of the working slot through slot_after. The first test
 * opens the dialog once for each row of OPTION_CASES, checks that only the vertical option starts
 * selected, moves to another option and then to the row's option, and presses OK. The second test
 * picks an option, cancels, and checks that neither the working slot nor the preview's pixbuf
 * handle has changed.
 */
#include <gtk/gtk.h>

#include "app/object_numbers.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "imageops/mirror_rotate.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using MirrorRotateDialog = DialogTest;

struct OptionCase {
    // A negative option means the row's step reselects VERTICAL_OPTION before OK, so the dialog's
    // starting choice is what gets applied.
    int option;  // -1: OK at once
    MirrorRotateMode expected;
};

// Each row pairs an option with the operation it must apply: the vertical option mirrors left to
// right, and the horizontal option mirrors top to bottom.
const OptionCase OPTION_CASES[] = {
    {-1, MIRROR_LEFT_RIGHT},
    {HORIZONTAL_OPTION, MIRROR_TOP_BOTTOM},
    {ROTATE_CW_OPTION, ROTATE_CLOCKWISE},
    {ROTATE_CCW_OPTION, ROTATE_COUNTER_CLOCKWISE},
};

// Selecting one option after another still applies only the last one, once.
TEST_F(MirrorRotateDialog, OpensOnVerticalAndOkAppliesOneOperation)
{
    // A 7 x 5 picture is not square, so a rotation changes its size and the screen check can see
    // the difference.
    load_random_image(7, 5, 9);
    for (const OptionCase& c : OPTION_CASES) {
        SCOPED_TRACE(c.option);
        // The picture is not reloaded between rows, so each expectation is taken from the slot as
        // the previous row left it.
        const SlotImage expected =
            slot_after(WORK_IMAGE, [&](int slot) { mirror_rotate(slot, c.expected); });
        run_dialog(EDIT_MIRROR_ROTATE,
                   {window_size_fits(EDIT_WINDOW, 230, 150),
                    act([] {
                        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_handle(EDIT_WINDOW))),
                                     "Mirror or Rotate the image");
                        EXPECT_EQ(gadget_state_get(VERTICAL_OPTION), 1);
                        EXPECT_EQ(gadget_state_get(HORIZONTAL_OPTION), 0);
                        EXPECT_EQ(gadget_state_get(ROTATE_CW_OPTION), 0);
                        EXPECT_EQ(gadget_state_get(ROTATE_CCW_OPTION), 0);
                        // Choosing counter-clockwise first shows that a later choice replaces an
                        // earlier one. Only the second step's option may reach the image.
                        option_select(ROTATE_CCW_OPTION);
                    }),
                    act([&] {
                        option_select(c.option < 0 ? VERTICAL_OPTION : c.option);
                        button_click(OK_BUTTON);
                    })});
        EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
        // The main window shows the image at its new size.
        expect_screen_shows(expected);
    }
}

TEST_F(MirrorRotateDialog, CancelLeavesTheImageAndThePreviewAlone)
{
    load_random_image(7, 5, 10);
    // A small made-up preview, so that any replacement of its pixbuf during the dialog shows up as
    // a different handle.
    ASSERT_EQ(image_create(PREVIEW_IMAGE, 3, 2), 1);
    const SlotImage before = slot_image(WORK_IMAGE);
    GdkPixbuf* preview = image_handle(PREVIEW_IMAGE);
    run_dialog(EDIT_MIRROR_ROTATE, {act([] { option_select(ROTATE_CW_OPTION); }),
                                    act([] { button_click(CANCEL_BUTTON); })});
    EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
    EXPECT_EQ(image_handle(PREVIEW_IMAGE), preview);
}

}  // namespace
