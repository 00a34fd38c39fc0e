#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

// An image gadget that a painter draws, exposed as the display or the
// program may expose it: every part of the picture is painted once, and
// the pixels on screen do not depend on which part was exposed.

namespace {

const int PICTURE_GADGET = 1;

// Exposes the rectangle of the gadget's window as the server would.
void expose(GtkWidget* widget, GdkRectangle area)
{
    GdkEvent* event = gdk_event_new(GDK_EXPOSE);
    event->expose.window = GDK_WINDOW(g_object_ref(widget->window));
    event->expose.area = area;
    event->expose.region = gdk_region_rectangle(&area);
    event->expose.count = 0;
    gtk_widget_send_expose(widget, event);
    gdk_event_free(event);
}

class PaintedPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_table_init();
        gadget_table_init();
        window_open(0, 0, 0, 240, 120, "picture", 0, nullptr);
        ASSERT_EQ(image_gadget(PICTURE_GADGET, 0, 0, 100, 60, nullptr, 0), 1);
    }
    void TearDown() override { window_close(0); }

    GtkWidget* shown(int width, int height, ImagePainter painter, void* data)
    {
        EXPECT_EQ(gadget_painter_set(PICTURE_GADGET, width, height, painter, data), 1);
        gtk_widget_show_all(window_handle(0));
        gtk_settle();
        // Painted before the window manager shows the window, the gadget
        // keeps nothing and reads back as nothing.
        GtkWidget* widget = gadget_widget(PICTURE_GADGET);
        EXPECT_TRUE(gtk_wait_until([widget] { return window_really_viewable(widget->window); }, 60000))
            << "the window manager did not show the window";
        gtk_settle();
        return widget;
    }
};

// How often the painter was asked for each pixel of a picture.
struct PaintCounts {
    int width, height;
    std::vector<std::uint8_t> counts;
    bool empty_asked = false;
};

bool count_paints(void* data, int x, int y, int width, int height, std::uint8_t*, std::size_t)
{
    PaintCounts& paints = *static_cast<PaintCounts*>(data);
    if (width <= 0 || height <= 0) {
        paints.empty_asked = true;  // and stop, where a loop would go on asking
        return false;
    }
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            ++paints.counts[static_cast<std::size_t>(row) * paints.width + column];
    return true;
}

// Exposed areas from a few pixels to wider than a band holds one row of
// (349,525 pixels): each pixel of the area is asked for once, nothing
// outside it, and no part is empty.
TEST_F(PaintedPicture, EveryPixelOfAnExposedAreaIsPaintedOnce)
{
    struct Case {
        int picture_width, picture_height;
        GdkRectangle area;
    } const cases[] = {
        {100, 60, {0, 0, 100, 60}},
        {100, 60, {7, 5, 3, 50}},
        {32767, 40, {0, 0, 32767, 40}},
        {349525, 2, {0, 0, 349525, 2}},
        {400000, 3, {0, 0, 400000, 3}},
        {700001, 2, {1, 1, 700000, 1}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.area.width) + " x " +
                                 std::to_string(c.area.height) + " of a picture " +
                                 std::to_string(c.picture_width) + " wide";
        PaintCounts paints{c.picture_width, c.picture_height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(c.picture_width) *
                                                     c.picture_height)};
        GtkWidget* widget = shown(c.picture_width, c.picture_height, count_paints, &paints);
        paints.counts.assign(paints.counts.size(), 0);
        expose(widget, c.area);
        EXPECT_FALSE(paints.empty_asked) << name;
        int wrong = 0;
        for (int y = 0; y < c.picture_height; ++y)
            for (int x = 0; x < c.picture_width; ++x) {
                const bool inside = x >= c.area.x && x < c.area.x + c.area.width &&
                                    y >= c.area.y && y < c.area.y + c.area.height;
                wrong += paints.counts[static_cast<std::size_t>(y) * c.picture_width + x] !=
                         (inside ? 1 : 0);
            }
        EXPECT_EQ(wrong, 0) << name << ": pixels painted other than once inside the area";
    }
}

// One colour that the display cannot show as it is.
bool paint_between_colours(void*, int, int, int width, int height, std::uint8_t* rgb,
                           std::size_t stride)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgb + static_cast<std::size_t>(y) * stride + x * 3;
            p[0] = 100, p[1] = 150, p[2] = 210;
        }
    return true;
}

std::vector<std::uint32_t> screen_pixels(GtkWidget* widget, int width, int height)
{
    GdkImage* image = gdk_drawable_get_image(widget->window, 0, 0, width, height);
    std::vector<std::uint32_t> pixels;
    if (!image)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(gdk_image_get_pixel(image, x, y));
    g_object_unref(image);
    return pixels;
}

// On a display of 256 colours the picture is dithered; the pattern follows
// the picture, so painting any part again, wherever it starts, leaves the
// screen as painting the whole picture at once made it. Needs an 8-bit
// display: ctest runs it on one of its own.
TEST_F(PaintedPicture, DitherFollowsThePictureWhereverItIsExposed)
{
    if (gdk_visual_get_depth(gdk_visual_get_system()) != 8)
        GTEST_SKIP() << "the display is not 8-bit (ctest runs this on one that is)";
    const int width = 100, height = 60;
    GtkWidget* widget = shown(width, height, paint_between_colours, nullptr);
    expose(widget, GdkRectangle{0, 0, width, height});
    gdk_flush();
    const std::vector<std::uint32_t> whole = screen_pixels(widget, width, height);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(width) * height);
    ASSERT_NE(std::count(whole.begin(), whole.end(), whole[0]), static_cast<long>(whole.size()))
        << "the colour is not dithered here: the check would see nothing";
    const GdkRectangle parts[] = {{5, 3, 30, 20}, {1, 0, 99, 1}, {63, 41, 37, 19}, {0, 7, 8, 53}};
    for (const GdkRectangle& part : parts) {
        expose(widget, part);
        gdk_flush();
        EXPECT_EQ(screen_pixels(widget, width, height), whole)
            << "after painting " << part.width << " x " << part.height << " at " << part.x
            << ", " << part.y;
    }
}

}  // namespace
