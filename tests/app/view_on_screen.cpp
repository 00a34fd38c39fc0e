/*
 * Reads back from the screen what the editor's view shows, and gives picture bytes to set beside
 * it. view_wait_drawn runs main loop passes until view_drawn finds the view's window viewable,
 * with no events queued and no update area left. view_visible_part then intersects the scrolled
 * page with the view's requested size, and view_on_screen reads that rectangle from the root
 * window as packed RGB. picture_part cuts the same rectangle out of an image's bytes, and
 * slot_bytes copies a whole slot's pixels. All of these read the view gadget, its scroll area or
 * an image slot.
 */
#include "view_on_screen.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <random>

#include "app/main_loop.h"
#include "app/main_window.h"
#include "toolkit/windows.h"
#include "app/object_numbers.h"
#include "support/gtk_test_support.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"

bool view_drawn()
{
    GdkWindow* window = gtk_widget_get_window(gadget_widget(VIEW_GADGET));
    // Until the window manager shows the main window, the screen shows
    // what lies under it, and nothing is pending for the view.
    if (!window || !window_really_viewable(window))
        return false;
    // The display may still have exposes on their way.
    gdk_display_sync(gdk_drawable_get_display(window));
    // Queued events may be exposes still unhandled, so the view counts as not yet drawn, and the
    // caller's next main loop pass handles them.
    if (gdk_events_pending())
        return false;
    // A null region means nothing is left to draw.
    GdkRegion* pending = gdk_window_get_update_area(window);
    if (!pending)
        return true;
    // Taken from the window with the call: give it back to be drawn.
    gdk_window_invalidate_region(window, pending, FALSE);
    gdk_region_destroy(pending);
    return false;
}

GdkRectangle view_visible_part()
{
    GtkWidget* view = gadget_widget(VIEW_GADGET);
    GtkScrolledWindow* area = GTK_SCROLLED_WINDOW(gadget_widget(VIEW_SCROLL_AREA));
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(area);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(area);
    GtkAllocation place;
    gtk_widget_get_allocation(view, &place);
    // The scroll offset minus the view's place in the scrolled area gives the visible page in the
    // view's own coordinates. For example, scrolled to 100 with the view placed at x 20, the page
    // starts at x 80.
    const GdkRectangle seen{static_cast<int>(gtk_adjustment_get_value(h)) - place.x,
                            static_cast<int>(gtk_adjustment_get_value(v)) - place.y,
                            static_cast<int>(gtk_adjustment_get_page_size(h)),
                            static_cast<int>(gtk_adjustment_get_page_size(v))};
    GtkRequisition size;
    gtk_widget_size_request(view, &size);
    const GdkRectangle picture{0, 0, size.width, size.height};
    GdkRectangle part{0, 0, 0, 0};
    // When the page and the picture do not overlap, part has zero size.
    gdk_rectangle_intersect(&seen, &picture, &part);
    return part;
}

RgbBytes view_on_screen(const GdkRectangle& part)
{
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(gadget_widget(VIEW_GADGET)), &x, &y);
    // Reading the root window captures whatever is actually on screen at the view's origin, not
    // the view's own drawing.
    GdkPixbuf* read = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr,
                                                   x + part.x, y + part.y, 0, 0, part.width,
                                                   part.height);
    // A failed read gives empty bytes.
    if (!read)
        return RgbBytes();
    RgbBytes rgb;
    // A pixbuf may carry three or four channels; only the first three of each pixel are kept, so
    // each row is width times 3 bytes.
    const int channels = gdk_pixbuf_get_n_channels(read);
    for (int row = 0; row < part.height; ++row) {
        const guchar* p = gdk_pixbuf_get_pixels(read) + row * gdk_pixbuf_get_rowstride(read);
        for (int column = 0; column < part.width; ++column)
            rgb.insert(rgb.end(), {p[column * channels], p[column * channels + 1],
                                   p[column * channels + 2]});
    }
    g_object_unref(read);
    return rgb;
}

void view_wait_drawn()
{
    // After ten seconds it records a failure and returns, so the caller still reads the screen as
    // it is.
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!view_drawn()) {
        if (g_get_monotonic_time() > end) {
            ADD_FAILURE() << "timed out waiting for the view to be drawn";
            return;
        }
        main_loop_pass(1);
    }
}

RgbBytes picture_part(const RgbBytes& rgb, int width, const GdkRectangle& part)
{
    RgbBytes result;
    for (int row = part.y; row < part.y + part.height; ++row) {
        // The offset of the row's first byte. With width 10, part.x 2 and row 3, it is (3 * 10 +
        // 2) * 3 = 96.
        const std::size_t first = (static_cast<std::size_t>(row) * width + part.x) * 3;
        // A part that runs past the end of the bytes yields empty bytes rather than a partial
        // copy.
        if (first + static_cast<std::size_t>(part.width) * 3 > rgb.size())
            return RgbBytes();
        result.insert(result.end(), rgb.begin() + first, rgb.begin() + first + part.width * 3);
    }
    return result;
}

RgbBytes whole_view_on_screen()
{
    view_wait_drawn();
    const GdkRectangle part = view_visible_part();
    GtkRequisition size;
    gtk_widget_size_request(gadget_widget(VIEW_GADGET), &size);
    // A view that does not fit wholly in sight fails the test, but the visible part is still read.
    EXPECT_TRUE(part.x == 0 && part.y == 0 && part.width == size.width && part.height == size.height)
        << "only " << part.width << " x " << part.height << " at (" << part.x << ", " << part.y
        << ") of the " << size.width << " x " << size.height << " picture is in sight";
    return view_on_screen(part);
}

RgbBytes slot_bytes(int slot)
{
    const std::uint8_t* pixels = image_pixels_read(slot);
    if (!pixels)
        return RgbBytes();
    return RgbBytes(pixels, pixels + static_cast<std::size_t>(image_width(slot)) * image_height(slot) * 3);
}

void LargeViewTest::SetUp()
{
    EditorTest::SetUp();
    gtk_window_resize(GTK_WINDOW(window_handle(MAIN_WINDOW)), 760, 640);
    // Waits until the window actually has the new size, since the resize takes effect later.
    run_until([] { return window_width(MAIN_WINDOW) == 760 && window_height(MAIN_WINDOW) == 640; },
              "the larger window");
}

void LargeViewTest::load_random_image(int width, int height)
{
    // The fixed seed fills every run with the same bytes.
    std::mt19937 random(41);
    ASSERT_EQ(image_create(WORK_IMAGE, width, height), 1);
    std::uint8_t* pixels = image_pixels(WORK_IMAGE);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height * 3; ++i)
        pixels[i] = static_cast<std::uint8_t>(random() & 255);
    main_window_layout();
    run_until_idle();
}

GtkAdjustment* view_adjustment(bool vertical)
{
    GtkScrolledWindow* area = GTK_SCROLLED_WINDOW(gadget_widget(VIEW_SCROLL_AREA));
    return vertical ? gtk_scrolled_window_get_vadjustment(area)
                    : gtk_scrolled_window_get_hadjustment(area);
}

ViewPoint view_position()
{
    return ViewPoint{gtk_adjustment_get_value(view_adjustment(false)),
                     gtk_adjustment_get_value(view_adjustment(true))};
}

ViewPoint picture_origin()
{
    GtkAllocation place;
    gtk_widget_get_allocation(gadget_widget(VIEW_GADGET), &place);
    return ViewPoint{static_cast<double>(place.x), static_cast<double>(place.y)};
}
