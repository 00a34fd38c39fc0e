#include <gtk/gtk.h>

#include "app/object_numbers.h"
#include "toolkit/menus.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_gadgets.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using EditDialogFrame = DialogTest;

TEST_F(EditDialogFrame, OpensOverTheInsensitiveMainWindowAndRefusesASecondDialog)
{
    load_random_image(40, 30, 7);
    run_dialog(EDIT_BRIGHTNESS,
               {window_size_fits(EDIT_WINDOW, 200, 320),
                act([] {
                    GtkWidget* window = window_handle(EDIT_WINDOW);
                    GdkPixbuf* preview = image_handle(PREVIEW_IMAGE);
                    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(window)),
                              GTK_WINDOW(window_handle(MAIN_WINDOW)));
                    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window)));
                    EXPECT_FALSE(widget_sensitive(MAIN_WINDOW));

                    EXPECT_EQ(edit_dialog(EDIT_CONTRAST), 0);
                    EXPECT_EQ(window_handle(EDIT_WINDOW), window);
                    EXPECT_EQ(image_handle(PREVIEW_IMAGE), preview);
                    EXPECT_EQ(gadget_kind(CONTRAST_TRACKBAR), GADGET_NONE);
                    EXPECT_EQ(gadget_kind(BRIGHTNESS_TRACKBAR), GADGET_TRACKBAR);
                    EXPECT_FALSE(widget_sensitive(MAIN_WINDOW));
                }),
                act([] { button_click(CANCEL_BUTTON); })});
    EXPECT_TRUE(widget_sensitive(MAIN_WINDOW));
}

struct EndCase {
    EditMode mode;
    int end_gadget;  // -1: the window's close button
};

const EndCase END_CASES[] = {
    {EDIT_BRIGHTNESS, CANCEL_BUTTON}, {EDIT_RGB, -1},          {EDIT_RESIZE, CANCEL_BUTTON},
    {EDIT_MIRROR_ROTATE, -1},         {EDIT_INFO, -1},
};

// The screen shows what WORK_IMAGE holds after every dialog, also after one
// that changed nothing: here the image changes behind the view's back
// before the dialog opens, and only the dialog's layout can show it.
TEST_F(EditDialogFrame, LaysTheMainWindowOutAgainAfterEveryDialog)
{
    load_random_image(30, 20, 8);
    SlotImage expected = slot_image(WORK_IMAGE);
    unsigned shade = 0;
    for (const EndCase& c : END_CASES) {
        SCOPED_TRACE(c.mode);
        shade += 0x101010;
        drawing_begin(WORK_IMAGE);
        pixel_write(3, 4, shade);
        drawing_end();
        expected.pixels[4 * 30 + 3] = shade;
        run_dialog(c.mode, {act([&] {
                       if (c.end_gadget < 0)
                           window_close_button(EDIT_WINDOW);
                       else
                           button_click(c.end_gadget);
                   })});
        expect_screen_shows(expected);
        EXPECT_TRUE(widget_sensitive(MAIN_WINDOW));
    }
}

bool main_window_maximised()
{
    GdkWindow* window = gtk_widget_get_window(window_handle(MAIN_WINDOW));
    return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED);
}

struct StateCase {
    EditMode mode;
    bool maximise;  // what the window manager does to the main window meanwhile
};

// The user maximises or restores the main window with its title-bar button
// while a dialog is open: the dialog's loop takes that event, and the mark
// shows the window's state once the dialog has ended.
TEST_F(EditDialogFrame, MaximiseMarkFollowsStateChangesDuringADialog)
{
    load_random_image(30, 20, 9);
    run_until(main_window_managed, "the window manager to take the window");
    const StateCase cases[] = {{EDIT_BRIGHTNESS, true}, {EDIT_INFO, false},
                               {EDIT_RESIZE, true}, {EDIT_MIRROR_ROTATE, false}};
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.mode);
        run_dialog(c.mode,
                   {act([&] {
                        GtkWindow* main = GTK_WINDOW(window_handle(MAIN_WINDOW));
                        if (c.maximise)
                            gtk_window_maximize(main);
                        else
                            gtk_window_unmaximize(main);
                    }),
                    [&] {
                        return main_window_maximised() == c.maximise &&
                               (window_width(MAIN_WINDOW) > 500) == c.maximise;
                    },
                    act([] { window_close_button(EDIT_WINDOW); })});
        ASSERT_EQ(menu_item_shows_mark(MENU_MAXIMIZE), c.maximise);
        // The item does what its mark says.
        choose_menu_item(MENU_MAXIMIZE);
        run_until([&] { return main_window_maximised() != c.maximise; }, "the item to toggle");
        EXPECT_NE(menu_item_shows_mark(MENU_MAXIMIZE), c.maximise);
        choose_menu_item(MENU_MAXIMIZE);
        run_until([&] { return main_window_maximised() == c.maximise; }, "the item to toggle back");
        EXPECT_EQ(menu_item_shows_mark(MENU_MAXIMIZE), c.maximise);
    }
}

}  // namespace
