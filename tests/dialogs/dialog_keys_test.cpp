// Every edit dialog from the keyboard alone, with real key events through
// GTK: the first field has the focus, Tab goes through the gadgets as they
// are laid out, typing goes into the focused field, Return is OK wherever
// the focus is (but on Cancel) and Escape is Cancel.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "imageops/mirror_rotate.h"
#include "imageops/resize.h"
#include "imageops/tone_filters.h"
#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using DialogKeys = DialogTest;

void press(unsigned key, unsigned modifiers = 0)
{
    key_send(window_handle(EDIT_WINDOW), key, modifiers);
}

// Types text the way the keyboard does, a key per character.
void type(const std::string& text)
{
    for (char c : text)
        press(c == '-' ? GDK_minus : gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

bool focus_is(int gadget)
{
    GtkWidget* window = window_handle(EDIT_WINDOW);
    return window && gtk_window_get_focus(GTK_WINDOW(window)) == gadget_widget(gadget);
}

bool allocated(GtkWidget* widget)
{
    GtkAllocation place;
    gtk_widget_get_allocation(widget, &place);
    return place.width > 1;
}

// A step that waits until the dialog is on screen, laid out (Tab goes by
// where the gadgets are) and the window with the keyboard focus, the one
// whose keys the X server sends: GTK moves the focus from a button only as
// far as it knows that the button's window has it.
DialogStep laid_out()
{
    return [tries = 0]() mutable {
        GtkWidget* window = window_handle(EDIT_WINDOW);
        if (!window || !gtk_widget_get_mapped(window))
            return false;
        if (!gtk_window_has_toplevel_focus(GTK_WINDOW(window))) {
            // As a click on the window would; asked again now and then.
            if (tries++ % 50 == 0)
                gtk_window_present(GTK_WINDOW(window));
            return false;
        }
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        GtkWidget* ok = gadget_widget(OK_BUTTON);
        return (!focus || allocated(focus)) && (!ok || allocated(ok));
    };
}

// A step that waits until the gadget has the focus.
DialogStep focus_on(int gadget)
{
    return [gadget] { return focus_is(gadget); };
}

struct TabCase {
    EditMode mode;
    std::vector<int> order;  // from the first field, Tab after Tab, back to it
};

TEST_F(DialogKeys, FirstFieldHasTheFocusAndTabFollowsTheLayout)
{
    load_random_image(64, 48, 3);
    const TabCase cases[] = {
        {EDIT_BRIGHTNESS,
         {VALUE_SPIN, PREVIEW_BUTTON, CANCEL_BUTTON, OK_BUTTON, BRIGHTNESS_TRACKBAR, VALUE_SPIN}},
        {EDIT_CONTRAST,
         {VALUE_SPIN, PREVIEW_BUTTON, CANCEL_BUTTON, OK_BUTTON, CONTRAST_TRACKBAR, VALUE_SPIN}},
        {EDIT_RGB,
         {VALUE_SPIN, GREEN_TRACKBAR, GREEN_SPIN, BLUE_TRACKBAR, BLUE_SPIN, PREVIEW_BUTTON,
          CANCEL_BUTTON, OK_BUTTON, RED_TRACKBAR, VALUE_SPIN}},
        {EDIT_RESIZE,
         {WIDTH_STRING, SMOOTH_CHECKBOX, HEIGHT_STRING, CANCEL_BUTTON, OK_BUTTON, WIDTH_STRING}},
        {EDIT_MIRROR_ROTATE, {VERTICAL_OPTION, CANCEL_BUTTON, OK_BUTTON, VERTICAL_OPTION}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const SlotImage before = slot_image(WORK_IMAGE);
        std::vector<DialogStep> steps = {laid_out(), focus_on(c.order[0])};
        for (std::size_t i = 1; i < c.order.size(); ++i) {
            steps.push_back(act([] { press(GDK_Tab); }));
            steps.push_back(focus_on(c.order[i]));
        }
        // Shift+Tab goes back the same way.
        steps.push_back(act([] { press(GDK_ISO_Left_Tab, GDK_SHIFT_MASK); }));
        steps.push_back(focus_on(c.order[c.order.size() - 2]));
        steps.push_back(act([] { button_click(CANCEL_BUTTON); }));
        run_dialog(c.mode, steps);
        EXPECT_TRUE(slot_image(WORK_IMAGE) == before);
    }
}

struct KeysCase {
    const char* what;
    EditMode mode;
    std::vector<DialogStep> steps;            // ends the dialog
    std::function<void(int slot)> expected;   // null: the image stays as it was
};

TEST_F(DialogKeys, ReturnIsOkAndEscapeIsCancel)
{
    const KeysCase cases[] = {
        {"brightness typed, then Return", EDIT_BRIGHTNESS,
         {act([] { type("40"); }), [] { return spin_text(VALUE_SPIN) == "40"; },
          act([] { press(GDK_Return); })},
         [](int slot) { filter_brightness(slot, 40); }},
        {"brightness typed, Preview pressed from the keyboard, then Return", EDIT_BRIGHTNESS,
         {act([] { type("40"); }), act([] { press(GDK_Tab); }), focus_on(PREVIEW_BUTTON),
          act([] { press(GDK_space); }), act([] { press(GDK_Return); })},
         [](int slot) { filter_brightness(slot, 40); }},
        {"brightness moved, then Escape", EDIT_BRIGHTNESS,
         {act([] { trackbar_move(BRIGHTNESS_TRACKBAR, 90); }),
          [] { return spin_shown(VALUE_SPIN) == 90; }, act([] { press(GDK_Escape); })},
         nullptr},
        {"contrast on the keypad's Enter from the track bar", EDIT_CONTRAST,
         {act([] { press(GDK_ISO_Left_Tab, GDK_SHIFT_MASK); }), focus_on(CONTRAST_TRACKBAR),
          act([] { press(GDK_Right); }), [] { return spin_shown(VALUE_SPIN) == 1; },
          act([] { press(GDK_KP_Enter); })},
         [](int slot) { filter_contrast(slot, 1); }},
        {"RGB typed in two fields, then Return", EDIT_RGB,
         {act([] { type("-20"); }), act([] { press(GDK_Tab); }), act([] { press(GDK_Tab); }),
          focus_on(GREEN_SPIN), act([] { type("30"); }),
          [] { return spin_text(GREEN_SPIN) == "30"; }, act([] { press(GDK_Return); })},
         [](int slot) { filter_rgb_shift(slot, -20, 30, 0); }},
        {"RGB typed, then Return on Cancel", EDIT_RGB,
         {act([] { type("99"); }), act([] { press(GDK_ISO_Left_Tab, GDK_SHIFT_MASK); }),
          act([] { press(GDK_ISO_Left_Tab, GDK_SHIFT_MASK); }),
          act([] { press(GDK_ISO_Left_Tab, GDK_SHIFT_MASK); }), focus_on(CANCEL_BUTTON),
          act([] { press(GDK_Return); })},
         nullptr},
        {"resize: the width typed at once, then Return", EDIT_RESIZE,
         {act([] { type("32"); }), [] { return gadget_text_get(WIDTH_STRING) == "32"; },
          act([] { press(GDK_Return); })},
         [](int slot) { image_resize(slot, 32, 48, RESIZE_SMOOTH); }},
        {"resize: the width typed, Return on the check box", EDIT_RESIZE,
         {act([] { type("32"); }), act([] { press(GDK_Tab); }), focus_on(SMOOTH_CHECKBOX),
          act([] { press(GDK_Return); })},
         [](int slot) { image_resize(slot, 32, 48, RESIZE_SMOOTH); }},
        {"resize: the height typed, then Escape", EDIT_RESIZE,
         {act([] { press(GDK_Tab); }), act([] { press(GDK_Tab); }), focus_on(HEIGHT_STRING),
          act([] { type("7"); }), [] { return gadget_text_get(HEIGHT_STRING) == "7"; },
          act([] { press(GDK_Escape); })},
         nullptr},
        {"mirror: Return at once", EDIT_MIRROR_ROTATE, {act([] { press(GDK_Return); })},
         [](int slot) { mirror_rotate(slot, MIRROR_LEFT_RIGHT); }},
        {"mirror: Escape", EDIT_MIRROR_ROTATE, {act([] { press(GDK_Escape); })}, nullptr},
        {"information: Escape", EDIT_INFO, {act([] { press(GDK_Escape); })}, nullptr},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.what);
        load_random_image(64, 48, 21);
        const SlotImage expected = c.expected ? slot_after(WORK_IMAGE, c.expected) : slot_image(WORK_IMAGE);
        std::vector<DialogStep> steps = {laid_out()};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        run_dialog(c.mode, steps);
        EXPECT_TRUE(slot_image(WORK_IMAGE) == expected);
    }
}

}  // namespace
