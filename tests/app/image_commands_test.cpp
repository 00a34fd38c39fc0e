/*
 * Checks both colour commands on uniform images: each case loads a 5 x 3 picture of one colour,
 * chooses the item, then compares the working image's bytes and the screen's bytes with a picture
 * of the expected colour, after checking that the busy cursor is gone.
 */
#include <gtk/gtk.h>

#include "app/object_numbers.h"
#include "app_fixture.h"
#include "view_on_screen.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

using ImageCommands = EditorTest;

// Pixels of three bytes, red, green, blue, row by row; a zero size gives an empty buffer.
RgbBytes uniform_bytes(int width, int height, Colour colour)
{
    RgbBytes rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(colour_red(colour)),
                               static_cast<std::uint8_t>(colour_green(colour)),
                               static_cast<std::uint8_t>(colour_blue(colour))});
    return rgb;
}

// Black'n White averages the channels; Sepia does that, then adds 50 to red
// and 25 to green, clamped. The screen shows the result at 100 %.
TEST_F(ImageCommands, GreyAndSepiaChangeTheImageAndTheScreen)
{
    struct CommandCase {
        int item;
        Colour before;
        Colour after;
    };
    // The average is truncated: (255+255+254)/3 gives 254, and (250+230+200)/3 gives 226, so Sepia
    // yields 276 clamped to 255, then 251 and 226.
    const CommandCase cases[] = {
        {MENU_BLACK_WHITE, colour_rgb(10, 200, 30), colour_rgb(80, 80, 80)},
        {MENU_BLACK_WHITE, colour_rgb(255, 255, 254), colour_rgb(254, 254, 254)},
        {MENU_SEPIA, colour_rgb(10, 200, 30), colour_rgb(130, 105, 80)},
        {MENU_SEPIA, colour_rgb(255, 255, 255), colour_rgb(255, 255, 255)},
        {MENU_SEPIA, colour_rgb(0, 0, 0), colour_rgb(50, 25, 0)},
        {MENU_SEPIA, colour_rgb(250, 230, 200), colour_rgb(255, 251, 226)},
    };
    for (const CommandCase& c : cases) {
        load_uniform_image(5, 3, c.before);
        choose_menu_item(c.item);
        // The busy cursor of the command is gone again.
        EXPECT_FALSE(busy_cursor_shown());
        EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(window_handle(MAIN_WINDOW))), nullptr);
        const RgbBytes expected = uniform_bytes(5, 3, c.after);
        EXPECT_TRUE(slot_bytes(WORK_IMAGE) == expected) << "item " << c.item;
        EXPECT_TRUE(whole_view_on_screen() == expected) << "item " << c.item << " on the screen";
    }
}

}  // namespace
