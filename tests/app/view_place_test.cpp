// Where the view stands over the picture: across a change of zoom, for a
// newly opened picture and under the keys, read back from the screen.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "app_fixture.h"
#include "imageops/resample_raw.h"
#include "modal_answers.h"
#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"
#include "view_on_screen.h"

namespace {

using Position = ViewPoint;
using Bytes = std::vector<std::uint8_t>;

// The size the view gadget asks for: the picture shown.
GtkRequisition shown_size()
{
    GtkRequisition size;
    gtk_widget_size_request(gadget_widget(VIEW_GADGET), &size);
    return size;
}

class ViewPlace : public LargeViewTest {
protected:

    void scroll_to(double x, double y)
    {
        for (const auto& [vertical, value] : {std::pair<bool, double>{false, x}, {true, y}}) {
            GtkAdjustment* a = view_adjustment(vertical);
            gtk_adjustment_set_value(
                a, std::min(value, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a)));
        }
        run_until(view_drawn, "the view to be drawn");
    }

    // The visible part of the scrolled area as the screen has it, against
    // the reference resample of the picture seen from `at`: every row of
    // the part of the view that the picture covers, which must be most of it.
    void expect_screen_shows(Position at, const char* what)
    {
        SCOPED_TRACE(what);
        // The exposes of a window that has just gone (a file chooser) come
        // from the X server: have them queued, then drawn.
        gdk_display_sync(gdk_display_get_default());
        run_until_idle();
        run_until(view_drawn, "the view to be drawn");
        GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(gadget_widget(VIEW_SCROLL_AREA)));
        GdkWindow* seen_window = GTK_VIEWPORT(viewport)->view_window;
        int page_w = 0, page_h = 0, sx = 0, sy = 0;
        gdk_drawable_get_size(seen_window, &page_w, &page_h);
        gdk_window_get_origin(seen_window, &sx, &sy);
        const Position origin = picture_origin();
        const GtkRequisition size = shown_size();
        // The view's corner in the picture's coordinates, and the part of
        // the view the picture covers.
        const int vx = static_cast<int>(at.x - origin.x);
        const int vy = static_cast<int>(at.y - origin.y);
        const int x0 = std::max(vx, 0), y0 = std::max(vy, 0);
        const int width = std::min(vx + page_w, size.width) - x0;
        const int height = std::min(vy + page_h, size.height) - y0;
        ASSERT_GT(width, page_w * 9 / 10);
        ASSERT_GT(height, page_h * 9 / 10);
        Bytes whole(static_cast<std::size_t>(size.width) * size.height * 3);
        resample_raw_reference(image_pixels_read(WORK_IMAGE), image_width(WORK_IMAGE),
                               image_height(WORK_IMAGE), whole.data(), size.width, size.height);
        auto rows_wrong = [&] {
            GdkPixbuf* read = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                           sx + x0 - vx, sy + y0 - vy, 0, 0, width, height);
            if (!read)
                return height;
            const int channels = gdk_pixbuf_get_n_channels(read);
            int wrong = 0;
            for (int row = 0; row < height; ++row) {
                const guchar* p = gdk_pixbuf_get_pixels(read) + row * gdk_pixbuf_get_rowstride(read);
                const std::uint8_t* q =
                    whole.data() + ((static_cast<std::size_t>(y0) + row) * size.width + x0) * 3;
                for (int x = 0; x < width; ++x)
                    if (p[x * channels] != q[x * 3] || p[x * channels + 1] != q[x * 3 + 1] ||
                        p[x * channels + 2] != q[x * 3 + 2]) {
                        ++wrong;
                        break;
                    }
            }
            g_object_unref(read);
            return wrong;
        };
        // A window that has just gone (a file chooser) may still be drawn
        // over the view for a moment: wait for the screen, with a time-out.
        int wrong_rows = rows_wrong();
        const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (wrong_rows != 0 && g_get_monotonic_time() < end) {
            gdk_display_sync(gdk_display_get_default());
            run_until_idle();
            wrong_rows = rows_wrong();
        }
        EXPECT_EQ(wrong_rows, 0) << "of " << height << " rows on screen, the view's corner at ("
                                 << vx << ", " << vy << ") of the picture";
    }
};

// Where the view must stand after a zoom: the picture point that was at its
// centre is at its centre again, or the view stands at the picture's edge;
// a picture that was seen whole is zoomed about its own centre.
Position centre_kept(Position before, Position page_before, Position origin, GtkRequisition size_before,
                     GtkRequisition size_after)
{
    Position after{0, 0};
    const std::pair<double*, int> axes[] = {{&after.x, 0}, {&after.y, 1}};
    for (const auto& [out, axis] : axes) {
        const double start = axis ? before.y : before.x;
        const double page_then = axis ? page_before.y : page_before.x;
        const double o = axis ? origin.y : origin.x;
        const int then = axis ? size_before.height : size_before.width;
        const int now = axis ? size_after.height : size_after.width;
        GtkAdjustment* a = view_adjustment(axis == 1);
        const double page = gtk_adjustment_get_page_size(a);
        const double fraction = then <= page_then ? 0.5 : (start + page_then / 2 - o) / then;
        const double wanted = std::nearbyint(fraction * now + o - page / 2);
        *out = std::clamp(wanted, 0.0, std::max(0.0, gtk_adjustment_get_upper(a) - page));
    }
    return after;
}

struct ZoomStep {
    const char* what;
    double scroll_x;  // < 0: left where it is
    double scroll_y;
    int menu_item;    // 0: typed
    const char* typed;
    bool fills;       // the picture fills the view afterwards
};

TEST_F(ViewPlace, ZoomKeepsThePointAtTheCentreOfTheView)
{
    load_random_image(1601, 1201);
    const ZoomStep steps[] = {
        {"100 % to 200 % from the menu", 400, 300, MENU_ZOOM_200, nullptr, true},
        {"200 % to 75 % typed", 1900, 700, 0, "75", true},
        {"75 % to 25 %, the picture then seen whole", -1, -1, MENU_ZOOM_25, nullptr, false},
        {"25 % to 200 %, about the picture's centre", -1, -1, MENU_ZOOM_200, nullptr, true},
        {"200 % at the far corner to 100 %", 99999, 99999, MENU_ZOOM_100, nullptr, true},
        {"100 % at the far corner to 50 %, held at the edge", 99999, 99999, MENU_ZOOM_50, nullptr, true},
        {"50 % at the top-left corner to 175 %", 0, 0, MENU_ZOOM_175, nullptr, true},
    };
    for (const ZoomStep& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.scroll_x >= 0)
            scroll_to(step.scroll_x, step.scroll_y);
        const Position before = view_position();
        const Position page{gtk_adjustment_get_page_size(view_adjustment(false)),
                            gtk_adjustment_get_page_size(view_adjustment(true))};
        const GtkRequisition size_before = shown_size();
        if (step.menu_item)
            choose_menu_item(step.menu_item);
        else
            type_into_zoom_box(step.typed);
        const GtkRequisition size_after = shown_size();
        ASSERT_NE(size_after.width, size_before.width);
        const Position expected = centre_kept(before, page, picture_origin(), size_before, size_after);
        const Position now = view_position();
        EXPECT_EQ(now.x, expected.x);
        EXPECT_EQ(now.y, expected.y);
        if (step.fills)
            expect_screen_shows(expected, step.what);
    }
}

// The arrow, Page and Home/End keys scroll the picture once a click has
// given it the keyboard focus; while the zoom box has the focus, they stay
// its own.
TEST_F(ViewPlace, KeysScrollThePictureAfterAClick)
{
    load_random_image(1601, 1201);
    choose_menu_item(MENU_ZOOM_200);
    scroll_to(1000, 800);
    GtkWidget* window = window_handle(MAIN_WINDOW);
    focus_main_window();
    gadget_focus_set(ZOOM_COMBO);
    run_until_idle();
    for (unsigned key : {GDK_Home, GDK_Left, GDK_End}) {
        key_send(window, key);
        run_until_idle();
        EXPECT_EQ(view_position().x, 1000) << gdk_keyval_name(key) << " for the zoom box scrolled";
        EXPECT_EQ(view_position().y, 800) << gdk_keyval_name(key) << " for the zoom box scrolled";
        EXPECT_TRUE(gadget_has_focus(ZOOM_COMBO));
    }

    click_send(gadget_widget(VIEW_GADGET), 30, 30);
    run_until_idle();
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), gadget_widget(VIEW_GADGET));
    const double step = 10;
    const double page_x = gtk_adjustment_get_page_size(view_adjustment(false));
    const double page_y = gtk_adjustment_get_page_size(view_adjustment(true));
    const double last_x = gtk_adjustment_get_upper(view_adjustment(false)) - page_x;
    const double last_y = gtk_adjustment_get_upper(view_adjustment(true)) - page_y;
    const double page_step = gtk_adjustment_get_page_increment(view_adjustment(true));
    ASSERT_GT(page_step, page_y / 2);
    struct KeyCase {
        unsigned key;
        Position expected;
    };
    const KeyCase cases[] = {
        {GDK_Right, {1000 + step, 800}},
        {GDK_Down, {1000 + step, 800 + step}},
        {GDK_Left, {1000, 800 + step}},
        {GDK_Up, {1000, 800}},
        {GDK_Page_Down, {1000, 800 + page_step}},
        {GDK_Page_Up, {1000, 800}},
        {GDK_End, {last_x, last_y}},
        {GDK_Page_Down, {last_x, last_y}},
        {GDK_Right, {last_x, last_y}},
        {GDK_Home, {0, 0}},
        {GDK_Up, {0, 0}},
        {GDK_Page_Down, {0, page_step}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(gdk_keyval_name(c.key));
        key_send(window, c.key);
        run_until_idle();
        EXPECT_EQ(view_position().x, c.expected.x);
        EXPECT_EQ(view_position().y, c.expected.y);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), gadget_widget(VIEW_GADGET));
    }
    expect_screen_shows(view_position(), "after the keys");
}

TEST_F(ViewPlace, NewPictureStartsAtItsTopLeftCorner)
{
    char pattern[] = "/tmp/brivane-view-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/noise.bmp";
    // A 24-bit BMP of 1200 x 900 noise, rows bottom-up, each a multiple of 4.
    const int w = 1200, h = 900;
    std::mt19937 random(5);
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                 static_cast<std::uint8_t>(w & 255), static_cast<std::uint8_t>(w >> 8), 0, 0,
                 static_cast<std::uint8_t>(h & 255), static_cast<std::uint8_t>(h >> 8), 0, 0,
                 1, 0, 24, 0};
    bmp.resize(54, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 3; ++i)
        bmp.push_back(static_cast<std::uint8_t>(random() & 255));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()),
                                                 static_cast<std::streamsize>(bmp.size()));

    load_random_image(1601, 1201);
    choose_menu_item(MENU_ZOOM_150);
    scroll_to(99999, 99999);
    ASSERT_GT(view_position().x, 0);
    {
        ModalAnswers answers({{ModalKind::FILE_CHOOSER, file}});
        choose_menu_item(MENU_OPEN);
        EXPECT_EQ(answers.unused(), 0u);
    }
    run_until_idle();
    ASSERT_EQ(image_width(WORK_IMAGE), w);
    EXPECT_EQ(view_position().x, 0);
    EXPECT_EQ(view_position().y, 0);
    expect_screen_shows(Position{0, 0}, "the new picture");
    unlink(file.c_str());
    rmdir(pattern);
}

}  // namespace
