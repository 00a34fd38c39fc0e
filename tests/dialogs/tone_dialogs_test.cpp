/*
 * Checks the brightness, contrast and RGB shift dialogs, in which a spin box and a track bar share
 * each amount. Each test runs a dialog with run_dialog's list of steps. It compares the working
 * slot, or the preview, with filter_brightness, filter_contrast or filter_rgb_shift applied to a
 * copy through slot_after. The tests cover the exchange between track bar and spin box, the ends
 * of each range, and how typed amounts are committed and clamped. They also check that Preview
 * starts each time from PREVIEW_SOURCE_IMAGE, and that Cancel or the close button leaves the
 * picture as it was.
 */
#include <gtk/gtk.h>

#include <iterator>
#include <string>

#include "app/object_numbers.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "imageops/tone_filters.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using ToneDialogs = DialogTest;

// Adds one to the int passed as the handler's user data each time the widget reports a changed
// value.
void on_value_changed(GtkWidget*, gpointer count)
{
    ++*static_cast<int*>(count);
}

void count_changes(int number, int* count)
{
    // The counter's address is the user data, so the int must stay alive while the dialog can
    // still emit the signal; the test's locals outlive run_dialog.
    g_signal_connect(gadget_widget(number), "value-changed", G_CALLBACK(on_value_changed), count);
}

TEST_F(ToneDialogs, TrackBarSetsItsSpinBoxOnceAndOkAppliesTheAmount)
{
    load_random_image(64, 48, 1);
    const SlotImage expected =
        slot_after(WORK_IMAGE, [](int slot) { filter_brightness(slot, 37); });
    int trackbar_changes = 0;
    int spin_changes = 0;
    run_dialog(EDIT_BRIGHTNESS,
               {act([&] {
                    // The main window is insensitive while the dialog is open, and the last check
                    // shows it becomes sensitive again after OK.
                    EXPECT_FALSE(widget_sensitive(MAIN_WINDOW));
                    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_handle(EDIT_WINDOW))),
                                 "Change the brightness");
                    EXPECT_EQ(trackbar_shown(BRIGHTNESS_TRACKBAR), 0);
                    EXPECT_EQ(spin_shown(VALUE_SPIN), 0);
                    EXPECT_EQ(spin_text(VALUE_SPIN), "0");
                    // Counting starts after the dialog has set its starting values, so only
                    // changes caused by the move below are counted.
                    count_changes(BRIGHTNESS_TRACKBAR, &trackbar_changes);
                    count_changes(VALUE_SPIN, &spin_changes);
                    trackbar_move(BRIGHTNESS_TRACKBAR, 37);
                }),
                act([&] {
                    EXPECT_EQ(spin_text(VALUE_SPIN), "37");
                    EXPECT_EQ(trackbar_shown(BRIGHTNESS_TRACKBAR), 37);
                    // One change each means the track bar set the spin box once, and the spin
                    // box's change did not push a further change back into the track bar.
                    EXPECT_EQ(trackbar_changes, 1);
                    EXPECT_EQ(spin_changes, 1);
                }),
                // A tick later nothing more has happened: the exchange stopped.
                act([&] {
                    EXPECT_EQ(trackbar_changes, 1);
                    EXPECT_EQ(spin_changes, 1);
                    button_click(OK_BUTTON);
                })});
    EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
    expect_screen_shows(expected);
    EXPECT_TRUE(widget_sensitive(MAIN_WINDOW));
}

// One dialog and its track bar; the range is expected to run from minus limit to limit.
struct LimitCase {
    EditMode mode;
    int trackbar;
    int limit;
};

// Brightness and red span -255 to 255; contrast spans -100 to 100.
const LimitCase LIMIT_CASES[] = {
    {EDIT_BRIGHTNESS, BRIGHTNESS_TRACKBAR, 255},
    {EDIT_CONTRAST, CONTRAST_TRACKBAR, 100},
    {EDIT_RGB, RED_TRACKBAR, 255},
};

TEST_F(ToneDialogs, ArrowsStopAtTheLimitsAndTheTrackBarFollows)
{
    // Every row ends with Cancel, so the single picture taken here stays the expectation for all
    // rows.
    load_random_image(20, 10, 2);
    const SlotImage before = slot_image(WORK_IMAGE);
    for (const LimitCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.mode);
        const int top = c.limit;
        const int bottom = -c.limit;
        run_dialog(c.mode,
                   {act([&] {
                        GtkAdjustment* bar =
                            gtk_range_get_adjustment(GTK_RANGE(gadget_widget(c.trackbar)));
                        GtkAdjustment* spin = gtk_spin_button_get_adjustment(
                            GTK_SPIN_BUTTON(gadget_widget(VALUE_SPIN)));
                        EXPECT_EQ(gtk_adjustment_get_lower(bar), bottom);
                        EXPECT_EQ(gtk_adjustment_get_upper(bar), top);
                        EXPECT_EQ(gtk_adjustment_get_lower(spin), bottom);
                        EXPECT_EQ(gtk_adjustment_get_upper(spin), top);
                        // 1000 lies beyond every range here, so the move has to land on the top
                        // end.
                        trackbar_move(c.trackbar, 1000);
                    }),
                    act([&] {
                        EXPECT_EQ(spin_shown(VALUE_SPIN), top);
                        // The up arrow at the top must leave the value at the top.
                        spin_arrow(VALUE_SPIN, true);
                    }),
                    act([&] {
                        EXPECT_EQ(spin_shown(VALUE_SPIN), top);
                        EXPECT_EQ(trackbar_shown(c.trackbar), top);
                        // From the top, the down arrow gives one less, 254 for brightness, and the
                        // track bar must follow.
                        spin_arrow(VALUE_SPIN, false);
                    }),
                    act([&] {
                        EXPECT_EQ(spin_shown(VALUE_SPIN), top - 1);
                        EXPECT_EQ(trackbar_shown(c.trackbar), top - 1);
                        // The same check at the bottom: after a move to -1000, the down arrow
                        // cannot go below minus the limit.
                        trackbar_move(c.trackbar, -1000);
                    }),
                    act([&] { spin_arrow(VALUE_SPIN, false); }),
                    act([&] {
                        EXPECT_EQ(spin_shown(VALUE_SPIN), bottom);
                        EXPECT_EQ(trackbar_shown(c.trackbar), bottom);
                        button_click(CANCEL_BUTTON);
                    })});
        EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
    }
}

TEST_F(ToneDialogs, PreviewStartsAgainFromTheReducedCopy)
{
    // A 300 x 200 picture, whose preview is reduced to 143 x 95.
    load_random_image(300, 200, 3);
    const SlotImage before = slot_image(WORK_IMAGE);
    SlotImage first;
    SlotImage expected;
    run_dialog(EDIT_BRIGHTNESS,
               {act([&] {
                    // Taken inside the dialog, after it has opened, and from the reduced source
                    // copy rather than from the working slot.
                    expected = slot_after(PREVIEW_SOURCE_IMAGE,
                                          [](int slot) { filter_brightness(slot, 50); });
                    trackbar_move(BRIGHTNESS_TRACKBAR, 50);
                }),
                act([] { button_click(PREVIEW_BUTTON); }),
                act([&] {
                    first = slot_image(PREVIEW_IMAGE);
                    // A second Preview at the same amount must give the same pixels. If Preview
                    // built on the last preview instead of on the source, the brightness would be
                    // applied twice.
                    button_click(PREVIEW_BUTTON);
                }),
                act([&] {
                    EXPECT_TRUE(slot_image(PREVIEW_IMAGE) == first);
                    GtkRequisition size;
                    gtk_widget_size_request(gadget_widget(PREVIEW_GADGET), &size);
                    // The preview gadget asks for exactly the size of the reduced picture.
                    EXPECT_EQ(size.width, 143);
                    EXPECT_EQ(size.height, 95);
                    button_click(CANCEL_BUTTON);
                })});
    EXPECT_TRUE(first == expected);
    EXPECT_EQ(first.width, 143);
    EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
}

TEST_F(ToneDialogs, CloseButtonChangesNothing)
{
    load_random_image(40, 30, 4);
    const SlotImage before = slot_image(WORK_IMAGE);
    // Preview changes only the preview, so closing the window afterwards must leave the working
    // slot untouched.
    run_dialog(EDIT_CONTRAST, {act([] { trackbar_move(CONTRAST_TRACKBAR, 60); }),
                               act([] { button_click(PREVIEW_BUTTON); }),
                               act([] { window_close_button(EDIT_WINDOW); })});
    EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
    EXPECT_TRUE(widget_sensitive(MAIN_WINDOW));
}

// Typed text counts as soon as it is committed (leaving the field; Return
// also presses OK)
// or read: the track bar follows it, Preview and OK apply it.
TEST_F(ToneDialogs, TypedAmountIsWhatPreviewAndOkApply)
{
    load_random_image(40, 30, 5);
    const SlotImage expected =
        slot_after(WORK_IMAGE, [](int slot) { filter_brightness(slot, 80); });
    SlotImage preview_expected;
    run_dialog(EDIT_BRIGHTNESS,
               {act([] {
                    // Committing makes the typed 80 count at once, so the next step finds the
                    // track bar at 80.
                    spin_type(VALUE_SPIN, "80");
                    spin_commit(VALUE_SPIN);
                }),
                act([&] {
                    EXPECT_EQ(trackbar_shown(BRIGHTNESS_TRACKBAR), 80);
                    preview_expected = slot_after(PREVIEW_SOURCE_IMAGE,
                                                  [](int slot) { filter_brightness(slot, -30); });
                    // -30 is typed and not committed; pressing Preview must read it all the same.
                    spin_type(VALUE_SPIN, "-30");
                    button_click(PREVIEW_BUTTON);
                }),
                act([&] {
                    EXPECT_TRUE(slot_image(PREVIEW_IMAGE) == preview_expected);
                    EXPECT_EQ(trackbar_shown(BRIGHTNESS_TRACKBAR), -30);
                    // The 80 is typed again without a commit, so OK reads the field itself; the
                    // result must be brightness 80, not the -30 previewed.
                    spin_type(VALUE_SPIN, "80");
                    button_click(OK_BUTTON);
                })});
    EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
    expect_screen_shows(expected);
}

// The spin box and track bar of one amount, the text typed into it, and the value it must clamp
// to.
struct TypedCase {
    EditMode mode;
    int spin;
    int trackbar;
    const char* typed;
    int clamped;
};

// A typed amount outside the range becomes the nearest end of it, both on
// screen and in what is applied; the first of each mode is committed by
// leaving the field, the second by Preview, the third by OK.
const TypedCase TYPED_CASES[] = {
    {EDIT_BRIGHTNESS, VALUE_SPIN, BRIGHTNESS_TRACKBAR, "300", 255},
    {EDIT_BRIGHTNESS, VALUE_SPIN, BRIGHTNESS_TRACKBAR, "-1000", -255},
    {EDIT_BRIGHTNESS, VALUE_SPIN, BRIGHTNESS_TRACKBAR, "99999999999999999999", 255},
    {EDIT_CONTRAST, VALUE_SPIN, CONTRAST_TRACKBAR, "101", 100},
    {EDIT_CONTRAST, VALUE_SPIN, CONTRAST_TRACKBAR, "-150", -100},
    {EDIT_CONTRAST, VALUE_SPIN, CONTRAST_TRACKBAR, "250", 100},
    {EDIT_RGB, VALUE_SPIN, RED_TRACKBAR, "256", 255},
    {EDIT_RGB, GREEN_SPIN, GREEN_TRACKBAR, "-300", -255},
    {EDIT_RGB, BLUE_SPIN, BLUE_TRACKBAR, "1000", 255},
};

// Applies the row's filter. For RGB only the channel whose spin box is given gets the amount, and
// VALUE_SPIN is red's spin box, as in the first RGB row.
void filter_of(EditMode mode, int spin, int amount, int slot)
{
    if (mode == EDIT_BRIGHTNESS)
        filter_brightness(slot, amount);
    else if (mode == EDIT_CONTRAST)
        filter_contrast(slot, amount);
    else
        filter_rgb_shift(slot, spin == VALUE_SPIN ? amount : 0, spin == GREEN_SPIN ? amount : 0,
                         spin == BLUE_SPIN ? amount : 0);
}

TEST_F(ToneDialogs, TypedAmountOutsideTheRangeIsClampedAndShown)
{
    load_random_image(40, 30, 7);
    // Each group of three rows belongs to one mode; c points at the first row, and c[1] and c[2]
    // follow it.
    for (std::size_t i = 0; i < std::size(TYPED_CASES); i += 3) {
        const TypedCase* c = &TYPED_CASES[i];
        SCOPED_TRACE(c->typed);
        // The inner lambda keeps a reference to a row of the static table, so it stays valid for
        // as long as slot_after uses it.
        auto filter = [](const TypedCase& one) {
            return [&one](int slot) { filter_of(one.mode, one.spin, one.clamped, slot); };
        };
        // Only the third row reaches the image, because each earlier amount is set back to "0"
        // before the next row is typed.
        const SlotImage expected = slot_after(WORK_IMAGE, filter(c[2]));
        SlotImage preview_expected;
        run_dialog(c->mode,
                   {act([&] {
                        spin_type(c[0].spin, c[0].typed);
                        spin_commit(c[0].spin);
                    }),
                    act([&] {
                        EXPECT_EQ(spin_text(c[0].spin), std::to_string(c[0].clamped));
                        EXPECT_EQ(trackbar_shown(c[0].trackbar), c[0].clamped);
                        preview_expected = slot_after(PREVIEW_SOURCE_IMAGE, filter(c[1]));
                        // Resetting matters for RGB, where rows use different channels: without
                        // it, the first row's red would be added to the green in the preview.
                        spin_type(c[0].spin, "0");
                        spin_type(c[1].spin, c[1].typed);
                        button_click(PREVIEW_BUTTON);
                    }),
                    act([&] {
                        EXPECT_EQ(spin_text(c[1].spin), std::to_string(c[1].clamped));
                        EXPECT_EQ(trackbar_shown(c[1].trackbar), c[1].clamped);
                        EXPECT_TRUE(slot_image(PREVIEW_IMAGE) == preview_expected);
                        spin_type(c[1].spin, "0");
                        spin_type(c[2].spin, c[2].typed);
                        button_click(OK_BUTTON);
                    })});
        EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
        expect_screen_shows(expected);
        // The same seed reloads the same picture, so the next mode's expectation starts from an
        // unfiltered image.
        load_random_image(40, 30, 7);
    }
}

TEST_F(ToneDialogs, RgbPassesRedGreenBlueInThatOrder)
{
    load_random_image(40, 30, 6);
    const SlotImage expected =
        slot_after(WORK_IMAGE, [](int slot) { filter_rgb_shift(slot, 10, -20, 5); });
    run_dialog(EDIT_RGB,
               {window_size_fits(EDIT_WINDOW, 200, 600),
                act([] {
                    EXPECT_EQ(gadget_text_get(RED_LABEL), "Red");
                    EXPECT_EQ(gadget_text_get(BLUE_LABEL), "Blue");
                    EXPECT_EQ(gadget_geometry(OK_BUTTON).y, 550);
                    trackbar_move(RED_TRACKBAR, 10);
                    trackbar_move(GREEN_TRACKBAR, -20);
                }),
                act([] { spin_arrow(BLUE_SPIN, true); }),
                act([] { trackbar_move(BLUE_TRACKBAR, 4); }),
                act([] { spin_arrow(BLUE_SPIN, true); }),
                act([] {
                    // VALUE_SPIN holds red in this dialog. The three amounts must reach
                    // filter_rgb_shift as red, green, blue.
                    EXPECT_EQ(spin_shown(VALUE_SPIN), 10);
                    EXPECT_EQ(spin_shown(GREEN_SPIN), -20);
                    EXPECT_EQ(spin_shown(BLUE_SPIN), 5);
                    EXPECT_EQ(trackbar_shown(BLUE_TRACKBAR), 5);
                    button_click(OK_BUTTON);
                })});
    EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
    expect_screen_shows(expected);
}

}  // namespace
