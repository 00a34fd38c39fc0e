// The wheel over the picture: Control+wheel steps through the zoom list
// about the pointer, Shift+wheel and the tilt wheel scroll sideways, the
// plain wheel up and down; and the picture has the keys once it is shown.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/object_numbers.h"
#include "app_fixture.h"
#include "modal_answers.h"
#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"
#include "view_on_screen.h"

namespace {

using Point = ViewPoint;

// A picture whose side at every zoom of the list is a whole number.
constexpr int PICTURE_W = 1600;
constexpr int PICTURE_H = 1200;

Point page_size()
{
    return Point{gtk_adjustment_get_page_size(view_adjustment(false)),
                 gtk_adjustment_get_page_size(view_adjustment(true))};
}

// A wheel step as the X server reports it, on the picture's own window
// with the pointer at `at` from the view's top-left corner.
void wheel_send(GdkScrollDirection direction, unsigned modifiers, Point at)
{
    GtkWidget* picture = gadget_widget(VIEW_GADGET);
    GdkWindow* window = gtk_widget_get_window(picture);
    const Point view = view_position();
    const Point origin = picture_origin();
    int root_x = 0, root_y = 0;
    gdk_window_get_origin(window, &root_x, &root_y);
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(window));
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.x = view.x + at.x - origin.x;
    event->scroll.y = view.y + at.y - origin.y;
    event->scroll.x_root = root_x + event->scroll.x;
    event->scroll.y_root = root_y + event->scroll.y;
    event->scroll.state = modifiers;
    event->scroll.direction = direction;
    event->scroll.device = gdk_device_get_core_pointer();
    gtk_main_do_event(event);
    gdk_event_free(event);
}

double last_value(bool vertical)
{
    GtkAdjustment* a = view_adjustment(vertical);
    return std::max(0.0, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
}

class Wheel : public LargeViewTest {
protected:
    void SetUp() override
    {
        LargeViewTest::SetUp();
        load_random_image(PICTURE_W, PICTURE_H);
    }

    void scroll_to(double x, double y)
    {
        gtk_adjustment_set_value(view_adjustment(false), std::min(x, last_value(false)));
        gtk_adjustment_set_value(view_adjustment(true), std::min(y, last_value(true)));
        run_until_idle();
    }
};

int zoom_item(int percent)
{
    const int items[][2] = {{25, MENU_ZOOM_25},   {50, MENU_ZOOM_50},   {75, MENU_ZOOM_75},
                            {100, MENU_ZOOM_100}, {125, MENU_ZOOM_125}, {150, MENU_ZOOM_150},
                            {175, MENU_ZOOM_175}, {200, MENU_ZOOM_200}};
    for (const auto& item : items)
        if (item[0] == percent)
            return item[1];
    return 0;
}

struct ZoomCase {
    const char* what;
    int from;          // the zoom before, from the menu
    const char* typed; // or typed into the zoom box
    Point scroll;      // where the view stands before
    Point pointer;     // from the view's top-left corner
    GdkScrollDirection direction;
    int to;            // the zoom afterwards
};

// One side of the view after the zoom: the picture pixel under the pointer
// (in the picture's own pixels) comes under it again at the new zoom, as
// near as the picture's edges let the view stand.
double kept_start(double start, double pointer, double origin, int from, int to, double last)
{
    const double under = (start + pointer - origin) * 100 / from;
    return std::clamp(std::nearbyint(under * to / 100 + origin - pointer), 0.0, last);
}

TEST_F(Wheel, ControlWheelStepsThroughTheZoomListAboutThePointer)
{
    const ZoomCase cases[] = {
        {"100 % up to 125 %", 100, nullptr, {300, 200}, {100, 80}, GDK_SCROLL_UP, 125},
        {"125 % down to 100 %", 125, nullptr, {500, 300}, {600, 400}, GDK_SCROLL_DOWN, 100},
        {"50 % up to 75 %, pointer at the view's middle", 50, nullptr, {60, 40}, {350, 250},
         GDK_SCROLL_UP, 75},
        {"175 % up to 200 %, pointer near the far corner", 175, nullptr, {1000, 900}, {700, 520},
         GDK_SCROLL_UP, 200},
        {"typed 110 up to 125 %", 0, "110", {200, 100}, {400, 300}, GDK_SCROLL_UP, 125},
        {"typed 110 down to 100 %", 0, "110", {200, 100}, {400, 300}, GDK_SCROLL_DOWN, 100},
        {"200 % up: the end of the list", 200, nullptr, {700, 500}, {300, 200}, GDK_SCROLL_UP, 200},
        {"25 % down: the end of the list", 25, nullptr, {0, 0}, {100, 100}, GDK_SCROLL_DOWN, 25},
        // Near the edges the view cannot follow the pointer all the way.
        {"100 % at the top-left, down to 75 %", 100, nullptr, {0, 0}, {60, 40}, GDK_SCROLL_DOWN, 75},
        {"150 % at the far corner, down to 125 %", 150, nullptr, {99999, 99999}, {20, 20},
         GDK_SCROLL_DOWN, 125},
        {"75 % at the far corner, up to 100 %, pointer at the far corner", 75, nullptr,
         {99999, 99999}, {700, 520}, GDK_SCROLL_UP, 100},
    };
    focus_main_window();
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.typed)
            type_into_zoom_box(c.typed);
        else
            choose_menu_item(zoom_item(c.from));
        const int from = c.typed ? std::atoi(c.typed) : c.from;
        ASSERT_EQ(gadget_text_get(ZOOM_COMBO), std::to_string(from));
        scroll_to(c.scroll.x, c.scroll.y);
        const Point before = view_position();
        const Point page = page_size();
        ASSERT_LT(c.pointer.x, page.x);
        ASSERT_LT(c.pointer.y, page.y);
        wheel_send(c.direction, GDK_CONTROL_MASK, c.pointer);
        run_until_idle();

        EXPECT_EQ(gadget_text_get(ZOOM_COMBO), std::to_string(c.to));
        if (c.typed) {
            EXPECT_TRUE(gadget_has_focus(ZOOM_COMBO)) << "the wheel took the keyboard from the zoom box";
        }
        if (zoom_item(c.to)) {
            EXPECT_TRUE(menu_item_shows_mark(zoom_item(c.to)));
        }
        if (zoom_item(from) && from != c.to) {
            EXPECT_FALSE(menu_item_shows_mark(zoom_item(from)));
        }
        GtkRequisition shown;
        gtk_widget_size_request(gadget_widget(VIEW_GADGET), &shown);
        const Point origin = picture_origin();
        EXPECT_EQ(shown.width, PICTURE_W * c.to / 100) << "the picture is not shown at " << c.to << " %";
        EXPECT_EQ(shown.height, PICTURE_H * c.to / 100) << "the picture is not shown at " << c.to << " %";
        const Point now = view_position();
        if (c.to == from) {
            EXPECT_EQ(now.x, before.x);
            EXPECT_EQ(now.y, before.y);
            continue;
        }
        EXPECT_EQ(now.x, kept_start(before.x, c.pointer.x, origin.x, from, c.to, last_value(false)));
        EXPECT_EQ(now.y, kept_start(before.y, c.pointer.y, origin.y, from, c.to, last_value(true)));
    }
}

struct ScrollCase {
    const char* what;
    GdkScrollDirection direction;
    unsigned modifiers;
    bool vertical;  // the side that moves
    int sign;
};

// GTK's own wheel step for a scroll bar: the page size to the power 2/3.
TEST_F(Wheel, ShiftWheelAndTiltScrollSidewaysThePlainWheelUpAndDown)
{
    choose_menu_item(MENU_ZOOM_200);
    const ScrollCase cases[] = {
        {"Shift+wheel down: right", GDK_SCROLL_DOWN, GDK_SHIFT_MASK, false, 1},
        {"Shift+wheel up: left", GDK_SCROLL_UP, GDK_SHIFT_MASK, false, -1},
        {"tilt right", GDK_SCROLL_RIGHT, 0, false, 1},
        {"tilt left", GDK_SCROLL_LEFT, 0, false, -1},
        {"wheel down", GDK_SCROLL_DOWN, 0, true, 1},
        {"wheel up", GDK_SCROLL_UP, 0, true, -1},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.what);
        scroll_to(900, 700);
        const Point before = view_position();
        const Point page = page_size();
        wheel_send(c.direction, c.modifiers, Point{200, 150});
        run_until_idle();
        const Point now = view_position();
        const double step = std::pow(c.vertical ? page.y : page.x, 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(now.x, before.x + (c.vertical ? 0 : c.sign * step));
        EXPECT_DOUBLE_EQ(now.y, before.y + (c.vertical ? c.sign * step : 0));
        EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "200");
    }
}

// A 24-bit BMP of w x h grey, rows bottom-up, each a multiple of 4.
std::string bmp_write(const std::string& folder, int w, int h)
{
    const std::string file = folder + "/grey.bmp";
    const int row = (w * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row) * h;
    std::vector<std::uint8_t> bmp = {'B', 'M'};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(size);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(w));
    put32(static_cast<std::uint32_t>(h));
    bmp.insert(bmp.end(), {1, 0, 24, 0});
    bmp.resize(size, 0x80);
    std::fill(bmp.begin() + 30, bmp.begin() + 54, 0);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()),
                                                 static_cast<std::streamsize>(bmp.size()));
    return file;
}

// Opening a picture and Reset hand the picture the keys: the arrow keys
// scroll it at once, without a click first.
TEST_F(Wheel, ShownPictureHasTheKeys)
{
    char pattern[] = "/tmp/brivane-wheel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = bmp_write(pattern, 1500, 1100);
    GtkWidget* window = window_handle(MAIN_WINDOW);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), gadget_widget(VIEW_GADGET)) << "at start-up";
    focus_main_window();
    // The keyboard elsewhere first, as after typing a zoom.
    type_into_zoom_box("150");
    press_return();
    ASSERT_TRUE(gadget_has_focus(ZOOM_COMBO));
    {
        ModalAnswers answers({{ModalKind::FILE_CHOOSER, file}});
        choose_menu_item(MENU_OPEN);
        EXPECT_EQ(answers.unused(), 0u);
    }
    run_until_idle();
    ASSERT_EQ(image_width(WORK_IMAGE), 1500);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), gadget_widget(VIEW_GADGET));
    key_send(window, GDK_Right);
    run_until_idle();
    EXPECT_EQ(view_position().x, 10);
    key_send(window, GDK_End);
    run_until_idle();
    EXPECT_EQ(view_position().x, last_value(false));
    EXPECT_EQ(view_position().y, last_value(true));

    // Reset from a button that had the focus.
    gadget_focus_set(INFO_BUTTON);
    run_until_idle();
    ASSERT_TRUE(gadget_has_focus(INFO_BUTTON));
    gtk_button_clicked(GTK_BUTTON(gadget_widget(RESET_BUTTON)));
    run_until_idle();
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), gadget_widget(VIEW_GADGET));
    key_send(window, GDK_Home);
    run_until_idle();
    EXPECT_EQ(view_position().x, 0);
    EXPECT_EQ(view_position().y, 0);
    unlink(file.c_str());
    rmdir(pattern);
}

// The zoom box keeps its keys: Return confirms a typed zoom and leaves the
// keyboard there, Tab confirms it and moves on.
TEST_F(Wheel, ZoomBoxReturnAndTabStillWork)
{
    GtkWidget* window = window_handle(MAIN_WINDOW);
    focus_main_window();
    type_into_zoom_box("150");
    press_return();
    EXPECT_TRUE(gadget_has_focus(ZOOM_COMBO));
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "150");
    GtkRequisition shown;
    gtk_widget_size_request(gadget_widget(VIEW_GADGET), &shown);
    EXPECT_EQ(shown.width, PICTURE_W * 3 / 2);

    type_into_zoom_box("60");
    key_send(window, GDK_Tab);
    run_until_idle();
    EXPECT_FALSE(gadget_has_focus(ZOOM_COMBO));
    EXPECT_EQ(gadget_text_get(ZOOM_COMBO), "60");
    gtk_widget_size_request(gadget_widget(VIEW_GADGET), &shown);
    EXPECT_EQ(shown.width, PICTURE_W * 60 / 100);
    EXPECT_EQ(shown.height, PICTURE_H * 60 / 100);
}

}  // namespace
