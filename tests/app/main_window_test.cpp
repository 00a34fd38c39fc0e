#include <gtk/gtk.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app/program_state.h"
#include "app_fixture.h"
#include "view_on_screen.h"
#include "imageops/mirror_rotate.h"
#include "imageops/resample_raw.h"
#include "imageops/view.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/menus.h"
#include "toolkit/windows.h"

namespace {

const int image_items[] = {2, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22};
const int always_items[] = {1, 3, 11, 12, 13, 23};
const int bottom_row[] = {INFO_BUTTON, RESET_BUTTON, ZOOM_COMBO};

bool gadget_visible(int number)
{
    GtkWidget* widget = gadget_widget(number);
    return widget && gtk_widget_get_visible(widget) && !gadget_is_hidden(number);
}

// The size of the picture the view gadget shows: the size it asks for.
GtkRequisition shown_size()
{
    GtkRequisition size;
    gtk_widget_size_request(gadget_widget(VIEW_GADGET), &size);
    return size;
}

using FreshStart = EditorTest;

TEST_F(FreshStart, ShowsTheEmptyEditor)
{
    GtkWidget* window = window_handle(MAIN_WINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Brivane");
    EXPECT_EQ(window_width(MAIN_WINDOW), 500);
    EXPECT_EQ(window_height(MAIN_WINDOW), 500);
    for (int item : image_items)
        EXPECT_FALSE(menu_item_sensitive(item)) << "item " << item;
    for (int item : always_items)
        EXPECT_TRUE(menu_item_sensitive(item)) << "item " << item;
    for (int gadget : bottom_row)
        EXPECT_FALSE(gadget_visible(gadget)) << "gadget " << gadget;
    EXPECT_TRUE(gadget_visible(VIEW_SCROLL_AREA));
    EXPECT_TRUE(menu_item_shows_mark(MENU_ENGLISH));
    EXPECT_TRUE(menu_item_shows_mark(MENU_ZOOM_100));
    for (int item = 1; item <= 23; ++item) {
        if (item != MENU_ENGLISH && item != MENU_ZOOM_100) {
            EXPECT_EQ(menu_item_is_checked(MAIN_MENU, item), 0) << "item " << item;
        }
    }
    EXPECT_EQ(menu_item_label(MENU_SAVE), "Save  Ctrl + S");
    EXPECT_EQ(zoom_percent, 100.0f);
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "100");
    for (const auto& [gadget, name] : {std::pair<int, const char*>{VIEW_GADGET, "Image"},
                                       {ZOOM_COMBO, "Zoom"}})
        EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(gadget_widget(gadget))), name);
}

TEST_F(FreshStart, ImageMakesTheCommandsAvailable)
{
    load_uniform_image(8, 6, 0x102030);
    for (int item : image_items)
        EXPECT_TRUE(menu_item_sensitive(item)) << "item " << item;
    for (int gadget : bottom_row)
        EXPECT_TRUE(gadget_visible(gadget)) << "gadget " << gadget;
    image_free(WORK_IMAGE);
    run_until_idle();
    EXPECT_FALSE(menu_item_sensitive(MENU_SAVE));
    EXPECT_FALSE(gadget_visible(ZOOM_COMBO));
}

using LanguageSwitch = EditorTest;

TEST_F(LanguageSwitch, RebuildsTheMenuInTheNewLanguage)
{
    struct LanguageCase {
        int item;
        int label_item;
        const char* label;  // UTF-8
    };
    const LanguageCase cases[] = {
        {MENU_GERMAN, MENU_SAVE, "Speichern Strg + S"},
        {MENU_GERMAN, MENU_BRIGHTNESS, "Helligleit"},
        {MENU_FRENCH, MENU_SEPIA, "S\xC3\xA9pia "},
        {MENU_FRENCH, MENU_OPEN, "Ouvrir"},
        {MENU_ENGLISH, MENU_OPEN, "Open  Ctrl + O"},
    };
    for (const LanguageCase& c : cases) {
        choose_menu_item(c.item);
        EXPECT_EQ(menu_item_label(c.label_item), c.label) << "after item " << c.item;
        for (int item : {MENU_ENGLISH, MENU_GERMAN, MENU_FRENCH})
            EXPECT_EQ(menu_item_shows_mark(item), item == c.item) << "mark " << item;
    }
}

TEST_F(LanguageSwitch, BringsTheZoomBackTo100)
{
    load_uniform_image(40, 20, 0x808080);
    choose_menu_item(MENU_ZOOM_150);
    ASSERT_EQ(zoom_percent, 150.0f);
    ASSERT_EQ(shown_size().width, 60);
    choose_menu_item(MENU_GERMAN);
    EXPECT_EQ(zoom_percent, 100.0f);
    EXPECT_TRUE(menu_item_shows_mark(MENU_ZOOM_100));
    EXPECT_FALSE(menu_item_shows_mark(MENU_ZOOM_150));
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "100");
    EXPECT_EQ(shown_size().width, 40);
    EXPECT_TRUE(gadget_visible(ZOOM_COMBO));
}

TEST_F(LanguageSwitch, ChoosingTheMarkedLanguageDoesNothing)
{
    load_uniform_image(40, 20, 0x808080);
    choose_menu_item(MENU_ZOOM_150);
    GtkWidget* bar = menu_bar_widget(MAIN_MENU);
    GtkWidget* combo = gadget_widget(ZOOM_COMBO);
    choose_menu_item(MENU_ENGLISH);
    EXPECT_EQ(menu_bar_widget(MAIN_MENU), bar);
    EXPECT_EQ(gadget_widget(ZOOM_COMBO), combo);
    EXPECT_EQ(zoom_percent, 150.0f);
}

using Zoom = EditorTest;

// The box keeps what is typed while it is typed; Return shows the zoom in
// effect, which for a zoom the view cannot show is the 100 % it shows.
TEST_F(Zoom, TypedTextFollowsTheNumberRules)
{
    load_uniform_image(200, 100, 0x405060);
    struct ZoomCase {
        const char* text;
        float zoom;
        int marked_item;  // 0: none
        int view_width;
        const char* box;  // after Return
    };
    const ZoomCase cases[] = {
        {"33", 33, 0, 66, "33"},
        {"150%", 150, MENU_ZOOM_150, 300, "150"},
        {" 75", 75, MENU_ZOOM_75, 150, "75"},
        {"$64", 100, MENU_ZOOM_100, 200, "100"},
        {"", 0, 0, 200, "100"},  // a view size of 0 shows the image unscaled
        {"abc", 0, 0, 200, "100"},
        {"-50", -50, 0, 200, "100"},
        // 32767 / 200 % wide still shows; one more percent does not.
        {"16383", 16383, 0, 32766, "16383"},
        {"16384", 16384, 0, 200, "100"},
        // Far beyond what the view can show: held at the limit, where the
        // image shows unscaled as before, and the next zoom still works.
        {"2147483647", ZOOM_PERCENT_LIMIT, 0, 200, "100"},
        {"150", 150, MENU_ZOOM_150, 300, "150"},
        {"-2147483648", -ZOOM_PERCENT_LIMIT, 0, 200, "100"},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        type_into_zoom_box(c.text);
        EXPECT_EQ(zoom_percent, c.zoom);
        for (const ZoomFactor& factor : ZOOM_FACTORS)
            EXPECT_EQ(menu_item_shows_mark(factor.item), factor.item == c.marked_item)
                << "item " << factor.item;
        EXPECT_EQ(shown_size().width, c.view_width);
        EXPECT_EQ(gadget_text_get(ZOOM_COMBO), c.text) << "while typing";
        press_return();
        EXPECT_EQ(gadget_text_get(ZOOM_COMBO), c.box) << "after Return";
        EXPECT_EQ(zoom_percent, c.zoom) << "after Return";
        EXPECT_EQ(shown_size().width, c.view_width) << "after Return";
    }
}

// Leaving the box confirms what was typed as Return does; a zoom from the
// menu shows in the box at once, wherever the keyboard focus is.
TEST_F(Zoom, BoxShowsTheZoomInEffectAfterEveryChange)
{
    load_uniform_image(1000, 10, 0x405060);
    type_into_zoom_box("5000");
    ASSERT_EQ(shown_size().width, 1000) << "5000 % of 1000 pixels cannot be shown";
    gadget_focus_set(VIEW_GADGET);
    run_until_idle();
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "100");
    EXPECT_EQ(zoom_percent, 5000.0f);

    type_into_zoom_box("30");
    for (const ZoomFactor& factor : ZOOM_FACTORS) {
        choose_menu_item(factor.item);
        EXPECT_EQ(gadget_text_get(ZOOM_COMBO), std::to_string(factor.percent));
        EXPECT_EQ(shown_size().width, 10 * factor.percent);
    }
    // A picture that the zoom cannot show: the box follows what is shown.
    load_uniform_image(20000, 10, 0x405060);
    EXPECT_EQ(shown_size().width, 20000);
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "100");
}

TEST_F(Zoom, MenuMarksFollowTheZoom)
{
    load_uniform_image(200, 100, 0x405060);
    for (const ZoomFactor& factor : ZOOM_FACTORS) {
        choose_menu_item(factor.item);
        EXPECT_EQ(zoom_percent, static_cast<float>(factor.percent));
        EXPECT_EQ(shown_size().width, 2 * factor.percent);
        for (const ZoomFactor& other : ZOOM_FACTORS)
            EXPECT_EQ(menu_item_shows_mark(other.item), other.item == factor.item)
                << "after " << factor.percent << "%, item " << other.item;
    }
    choose_menu_item(MENU_ZOOM_200);
    EXPECT_TRUE(menu_item_shows_mark(MENU_ZOOM_200));
}

using Bytes = RgbBytes;

// What the main window really has on the screen, read back from the
// display after the exposes have run, against the reference resample.
class ZoomedView : public LargeViewTest {
protected:

    // Scrolls the view as far as it goes towards (x, y) and lets it draw.
    void scroll_to(double x, double y)
    {
        GtkScrolledWindow* area = GTK_SCROLLED_WINDOW(gadget_widget(VIEW_SCROLL_AREA));
        const std::pair<GtkAdjustment*, double> moves[] = {
            {gtk_scrolled_window_get_hadjustment(area), x},
            {gtk_scrolled_window_get_vadjustment(area), y}};
        for (const auto& [adjustment, value] : moves)
            gtk_adjustment_set_value(adjustment,
                                     std::min(value, gtk_adjustment_get_upper(adjustment) -
                                                         gtk_adjustment_get_page_size(adjustment)));
        run_until(view_drawn, "the view to be drawn");
    }

    // The same part of the whole working image resampled by the reference loop.
    static Bytes reference_part(const GdkRectangle& part)
    {
        const GtkRequisition size = shown_size();
        const int w = image_width(WORK_IMAGE), h = image_height(WORK_IMAGE);
        Bytes whole(static_cast<std::size_t>(size.width) * size.height * 3);
        resample_raw_reference(image_pixels_read(WORK_IMAGE), w, h, whole.data(), size.width,
                               size.height);
        Bytes rgb;
        for (int row = part.y; row < part.y + part.height; ++row) {
            const auto first = whole.begin() + (static_cast<std::ptrdiff_t>(row) * size.width + part.x) * 3;
            rgb.insert(rgb.end(), first, first + part.width * 3);
        }
        return rgb;
    }

    // Scrolls to (x, y) and compares what is shown with the reference.
    void expect_shown_as_reference(double x, double y, const char* what)
    {
        scroll_to(x, y);
        const GdkRectangle part = view_visible_part();
        SCOPED_TRACE(what);
        // More than one band of rows, scrolled into the picture.
        ASSERT_GT(part.width * part.height * 3, 1 << 20);
        ASSERT_GT(part.x, 0);
        ASSERT_GT(part.y, 0);
        EXPECT_TRUE(view_on_screen(part) == reference_part(part))
            << "the part at (" << part.x << ", " << part.y << "), " << part.width << " x "
            << part.height;
    }
};

TEST_F(ZoomedView, ShowsTheReferenceResampleWhereverScrolled)
{
    load_random_image(1601, 1201);
    choose_menu_item(MENU_ZOOM_200);
    ASSERT_EQ(shown_size().width, 3202);
    ASSERT_EQ(shown_size().height, 2402);
    // No zoomed copy is made: the view shows the working image's pixels.
    EXPECT_EQ(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE));
    expect_shown_as_reference(1237, 871, "200 %");
    expect_shown_as_reference(5000, 5000, "200 %, the far corner");
    choose_menu_item(MENU_ZOOM_50);
    ASSERT_EQ(shown_size().width, 800);   // 800.5, tie to even
    ASSERT_EQ(shown_size().height, 600);  // 600.5
    expect_shown_as_reference(53, 41, "50 %");
}

// What is shown follows an operation at a zoom: one that changes the pixels
// in place, and a quarter turn, which makes a new image of another size,
// followed by the layout that ends its dialog.
TEST_F(ZoomedView, FollowsAnOperation)
{
    load_random_image(1601, 1201);
    choose_menu_item(MENU_ZOOM_200);
    expect_shown_as_reference(411, 333, "before");
    choose_menu_item(MENU_BLACK_WHITE);
    expect_shown_as_reference(411, 333, "after black and white");
    mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
    main_window_layout();
    ASSERT_EQ(shown_size().width, 2402);
    ASSERT_EQ(shown_size().height, 3202);
    expect_shown_as_reference(411, 333, "after a quarter turn");
}

using Maximise = EditorTest;

TEST_F(Maximise, MarkFollowsTheWindowState)
{
    run_until(main_window_managed, "the window manager to take the window");
    choose_menu_item(MENU_MAXIMIZE);
    run_until([] { return menu_item_is_checked(MAIN_MENU, MENU_MAXIMIZE) == 1; }, "the maximise mark");
    EXPECT_TRUE(menu_item_shows_mark(MENU_MAXIMIZE));
    // The new size comes with its own event, which may follow the state's.
    run_until([] { return window_width(MAIN_WINDOW) > 500; }, "the maximised size");
    choose_menu_item(MENU_MAXIMIZE);
    run_until([] { return menu_item_is_checked(MAIN_MENU, MENU_MAXIMIZE) == 0; }, "the mark to go");
    run_until([] { return window_width(MAIN_WINDOW) == 500; }, "the window's old size");
}

// The rebuilt menu shows the window as it is, so the item still restores it.
TEST_F(Maximise, LanguageChangeKeepsTheMark)
{
    run_until(main_window_managed, "the window manager to take the window");
    choose_menu_item(MENU_MAXIMIZE);
    run_until([] { return window_width(MAIN_WINDOW) > 500; }, "the maximised size");
    ASSERT_TRUE(menu_item_shows_mark(MENU_MAXIMIZE));
    choose_menu_item(MENU_GERMAN);
    EXPECT_TRUE(menu_item_shows_mark(MENU_MAXIMIZE));
    choose_menu_item(MENU_MAXIMIZE);
    run_until([] { return window_width(MAIN_WINDOW) == 500; }, "the window's old size");
    EXPECT_FALSE(menu_item_shows_mark(MENU_MAXIMIZE));
}

using Layout = EditorTest;

TEST_F(Layout, PlacesTheGadgetsForTheWindowSize)
{
    load_uniform_image(10, 10, 0xFFFFFF);
    struct LayoutCase {
        int width, height;
        GadgetGeometry view, scroll, info, reset, zoom;
    };
    // Below 101 pixels of height the view keeps its former size, below 81
    // the scroll area does too; the buttons only move.
    const LayoutCase cases[] = {
        {640, 480, {0, 0, 640, 380}, {0, 0, 640, 400}, {10, 410, 100, 30}, {525, 410, 100, 30},
         {440, 410, 75, 30}},
        {300, 90, {0, 0, 640, 380}, {0, 0, 300, 10}, {10, 20, 100, 30}, {185, 20, 100, 30},
         {100, 20, 75, 30}},
        {260, 75, {0, 0, 640, 380}, {0, 0, 300, 10}, {10, 5, 100, 30}, {145, 5, 100, 30},
         {60, 5, 75, 30}},
    };
    auto same = [](GadgetGeometry a, GadgetGeometry b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    for (const LayoutCase& c : cases) {
        gtk_window_resize(GTK_WINDOW(window_handle(MAIN_WINDOW)), c.width, c.height);
        run_until([&] { return window_width(MAIN_WINDOW) == c.width && window_height(MAIN_WINDOW) == c.height; },
                  "the new window size");
        const std::pair<int, GadgetGeometry> expected[] = {
            {VIEW_GADGET, c.view}, {VIEW_SCROLL_AREA, c.scroll}, {INFO_BUTTON, c.info},
            {RESET_BUTTON, c.reset}, {ZOOM_COMBO, c.zoom}};
        for (const auto& [gadget, geometry] : expected) {
            const GadgetGeometry got = gadget_geometry(gadget);
            EXPECT_TRUE(same(got, geometry))
                << c.width << " x " << c.height << ", gadget " << gadget << ": got (" << got.x << ", "
                << got.y << ", " << got.width << " x " << got.height << ")";
        }
        // GTK really put the button there.
        GtkAllocation allocation;
        gtk_widget_get_allocation(gadget_widget(RESET_BUTTON), &allocation);
        EXPECT_EQ(allocation.x, c.reset.x);
        EXPECT_EQ(allocation.y, c.reset.y);
    }
}

using Closing = EditorTest;

TEST_F(Closing, CloseItemAndCloseButtonEndTheLoop)
{
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item_widget(MAIN_MENU, MENU_CLOSE)));
    EXPECT_EQ(main_loop_pass(0), EVENT_CLOSE_WINDOW);
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window_handle(MAIN_WINDOW)->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    EXPECT_EQ(main_loop_pass(0), EVENT_CLOSE_WINDOW);
    EXPECT_TRUE(window_exists(MAIN_WINDOW)) << "the program decides when the window goes";
}

}  // namespace
