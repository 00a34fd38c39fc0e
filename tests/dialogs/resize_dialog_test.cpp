/*
 * Checks the Resize Image dialog. It opens showing the working slot's width and height and a
 * ticked smooth box, reads the typed sizes, and resizes with the smooth or raw method. Text it
 * cannot take as a size brings up an error box and leaves the picture as it was. Expected pictures
 * come from image_resize run on a copy through slot_after. A second test checks that a resize puts
 * no new pixbufs into the preview slots.
 */
#include <gtk/gtk.h>

#include "app/object_numbers.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "imageops/resize.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using ResizeDialog = DialogTest;

// One typed width, an optional height and the smooth choice, with the size the table expects the
// dialog to produce.
struct FieldCase {
    const char* width_text;
    const char* height_text;  // null: left as it was
    bool smooth;
    int width, height;        // 0: refused
};

// Worked rows: "  300px" with no height gives 300 x 48, so leading spaces and trailing letters are
// passed over and the height stays 48. "$100" is taken as hexadecimal 100, which is 256. 32767 is
// accepted and 32768 is refused. An empty, negative, "-0" or too-large field is refused, whichever
// field it is in.
const FieldCase FIELD_CASES[] = {
    {"  300px", nullptr, true, 300, 48},
    {"$100", "20", true, 256, 20},
    {"32", "24", false, 32, 24},
    {"32767", "1", true, 32767, 1},
    {"-0", "24", true, 0, 0},
    {"abc", "24", true, 0, 0},
    {"-5", "24", true, 0, 0},
    {"32768", "24", true, 0, 0},
    {"64", "", true, 0, 0},
    {"64", "-48", true, 0, 0},
    {"64", "99999", true, 0, 0},
};

TEST_F(ResizeDialog, ReadsTheFieldsAndRefusesSizesTheStoreCannotHold)
{
    for (const FieldCase& c : FIELD_CASES) {
        SCOPED_TRACE(c.width_text);
        // Reloaded for every row, so each row starts from the same 64 x 48 picture.
        load_random_image(64, 48, 11);
        const SlotImage before = slot_image(WORK_IMAGE);
        const SlotImage expected = slot_after(WORK_IMAGE, [&](int slot) {
            // For refused rows this expectation is never compared; only the accepted branch reads
            // it.
            image_resize(slot, c.width, c.height, c.smooth ? RESIZE_SMOOTH : RESIZE_RAW);
        });
        std::vector<ModalAnswer> answers;
        // A refused size brings up a message box, and this queued answer lets run_dialog close it
        // and go on.
        if (c.width == 0)
            answers.push_back(ModalAnswer{ModalKind::MESSAGE_BOX, "", true});
        const std::vector<ModalSeen> seen = run_dialog(
            EDIT_RESIZE,
            {window_size_fits(EDIT_WINDOW, 200, 200),
             act([&] {
                 EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_handle(EDIT_WINDOW))),
                              "Resize Image");
                 EXPECT_EQ(gadget_text_get(WIDTH_STRING), "64");
                 EXPECT_EQ(gadget_text_get(HEIGHT_STRING), "48");
                 EXPECT_EQ(gadget_state_get(SMOOTH_CHECKBOX), 1);
                 string_type(WIDTH_STRING, c.width_text);
                 if (c.height_text)
                     string_type(HEIGHT_STRING, c.height_text);
                 // Set through GTK directly, because the box starts ticked (checked above) and
                 // only the raw rows need it changed.
                 if (!c.smooth)
                     gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(gadget_widget(SMOOTH_CHECKBOX)),
                                                  FALSE);
             }),
             act([] { button_click(OK_BUTTON); })},
            answers);
        if (c.width == 0) {
            // Exactly one modal box must have appeared, and it must carry this title and text.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].title, "Error");
            EXPECT_EQ(seen[0].text, "Invalid data-- resstr");
            // After a refusal, both the slot and the screen still hold the picture from before the
            // dialog.
            EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
            expect_screen_shows(before);
        } else {
            EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
            expect_screen_shows(expected);
        }
    }
}

TEST_F(ResizeDialog, LeavesThePreviewAlone)
{
    // The preview slots are given sizes of their own, so that any replacement would show up as a
    // different handle.
    load_random_image(64, 48, 12);
    ASSERT_EQ(image_create(PREVIEW_IMAGE, 3, 2), 1);
    ASSERT_EQ(image_create(PREVIEW_SOURCE_IMAGE, 2, 3), 1);
    GdkPixbuf* preview = image_handle(PREVIEW_IMAGE);
    GdkPixbuf* source = image_handle(PREVIEW_SOURCE_IMAGE);
    run_dialog(EDIT_RESIZE, {act([] {
                                 // Only the width is typed, so the height keeps the 48 the dialog
                                 // showed, as checked below.
                                 string_type(WIDTH_STRING, "32");
                                 button_click(OK_BUTTON);
                             })});
    EXPECT_EQ(image_width(WORK_IMAGE), 32);
    EXPECT_EQ(image_height(WORK_IMAGE), 48);
    EXPECT_EQ(image_handle(PREVIEW_IMAGE), preview);
    EXPECT_EQ(image_handle(PREVIEW_SOURCE_IMAGE), source);
}

}  // namespace
