// Every dialog on the screen: centred on the main window as it grows to
// its texts, and moved the least to lie wholly on the work area, with a
// real window manager and a panel that reserves the screen's bottom edge.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/object_numbers.h"
#include "dialog_test_support.h"
#include "toolkit/events.h"
#include "toolkit/window_place.h"
#include "toolkit/windows.h"

namespace {

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The window's frame as the X server has it, or nothing while it is not mapped.
bool frame_of(GtkWidget* window, Rect* frame)
{
    GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
    if (!gdk_window || !gdk_window_is_viewable(gdk_window))
        return false;
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk_window, &r);
    *frame = Rect{r.x, r.y, r.width, r.height};
    return true;
}

// The work area the window manager publishes for the first desktop.
bool published_work_area(Rect* area)
{
    GdkAtom type;
    int format = 0;
    int length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(gdk_get_default_root_window(), gdk_atom_intern("_NET_WORKAREA", FALSE),
                          GDK_NONE, 0, 16, FALSE, &type, &format, &length, &data))
        return false;
    const gulong* values = reinterpret_cast<const gulong*>(data);
    const bool whole = format == 32 && length >= static_cast<int>(4 * sizeof(gulong));
    if (whole)
        *area = Rect{static_cast<int>(values[0]), static_cast<int>(values[1]),
                     static_cast<int>(values[2]), static_cast<int>(values[3])};
    g_free(data);
    return whole;
}

// A dock along the bottom edge of the screen that reserves its height, as a
// desktop's panel does.
class BottomPanel {
public:
    explicit BottomPanel(int height)
    {
        GdkScreen* screen = gdk_screen_get_default();
        const int width = gdk_screen_get_width(screen);
        const int screen_height = gdk_screen_get_height(screen);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DOCK);
        gtk_widget_set_size_request(window_, width, height);
        gtk_window_move(GTK_WINDOW(window_), 0, screen_height - height);
        gtk_widget_realize(window_);
        // left, right, top, bottom, then the start and end of each edge.
        gulong strut[12] = {0, 0, 0, static_cast<gulong>(height), 0, 0, 0, 0, 0, 0, 0,
                            static_cast<gulong>(width - 1)};
        gdk_property_change(gtk_widget_get_window(window_),
                            gdk_atom_intern("_NET_WM_STRUT_PARTIAL", FALSE),
                            gdk_atom_intern("CARDINAL", FALSE), 32, GDK_PROP_MODE_REPLACE,
                            reinterpret_cast<guchar*>(strut), 12);
        gtk_widget_show(window_);
        area_ = Rect{0, 0, width, screen_height - height};
    }
    ~BottomPanel() { gtk_widget_destroy(window_); }
    BottomPanel(const BottomPanel&) = delete;
    BottomPanel& operator=(const BottomPanel&) = delete;

    // The screen less the panel: what the work area must become.
    Rect work_area() const { return area_; }

private:
    GtkWidget* window_ = nullptr;
    Rect area_{};
};

// Where a side of `size` starts when centred on `centre` as far as the
// room [start, start + room) lets it, at its start when it cannot fit.
int expected_start(int start, int room, int centre, int size)
{
    if (size >= room)
        return start;
    return std::min(std::max(centre - size / 2, start), start + room - size);
}

// The dialog's frame, once its inner area has the size it asked for, is
// where it belongs over the parent's frame; and it stays there for a while,
// so a place passed on the way does not count.
DialogStep placed_within(Rect area, std::string* last_seen)
{
    return [area, last_seen, steady = 0]() mutable {
        GtkWidget* dialog = window_handle(EDIT_WINDOW);
        Rect frame{};
        Rect parent{};
        int asked_width = 0;
        int asked_height = 0;
        gtk_widget_get_size_request(dialog, &asked_width, &asked_height);
        if (!frame_of(dialog, &frame) || !frame_of(window_handle(MAIN_WINDOW), &parent))
            return false;
        GdkWindow* inner = gtk_widget_get_window(dialog);
        const bool settled = asked_width <= 0 || (gdk_window_get_width(inner) == asked_width &&
                                                  gdk_window_get_height(inner) == asked_height);
        const int centre_x = parent.x + parent.width / 2;
        const int centre_y = parent.y + parent.height / 2;
        const int x = expected_start(area.x, area.width, centre_x, frame.width);
        const int y = expected_start(area.y, area.height, centre_y, frame.height);
        const bool placed = std::abs(frame.x - x) <= 1 && std::abs(frame.y - y) <= 1 &&
                            frame.x >= area.x && frame.y >= area.y &&
                            frame.x + frame.width <= area.x + area.width &&
                            frame.y + frame.height <= area.y + area.height;
        std::ostringstream seen;
        seen << "frame " << frame << " over the main window's " << parent << ", expected at +"
             << x << "+" << y << (settled ? "" : " (size not yet taken)");
        *last_seen = seen.str();
        steady = settled && placed ? steady + 1 : 0;
        return steady >= 20;
    };
}

class DialogPlace : public DialogTest {
protected:
    void wait_for_work_area(const Rect& expected)
    {
        Rect area{};
        run_until(
            [&] {
                return published_work_area(&area) && area.x == expected.x &&
                       area.y == expected.y && area.width == expected.width &&
                       area.height == expected.height;
            },
            "the window manager publishes the work area without the panel");
    }
};

struct PlaceCase {
    const char* what;
    bool maximised;
    int right_gap;   // else: the main window this far from the work area's right edge
    int bottom_gap;  // and its bottom edge
};

TEST_F(DialogPlace, EveryDialogLiesCentredOnTheWorkArea)
{
    BottomPanel panel(40);
    const Rect area = panel.work_area();
    wait_for_work_area(area);
    run_until(&EditorTest::main_window_managed, "the window manager takes the main window");
    load_random_image(64, 48, 5);
    const PlaceCase cases[] = {
        {"main window maximised", true, 0, 0},
        {"main window in the bottom-right corner", false, 20, 60},
        {"main window half past the bottom edge", false, 300, -250},
    };
    const EditMode modes[] = {EDIT_BRIGHTNESS, EDIT_CONTRAST, EDIT_RGB, EDIT_RESIZE,
                              EDIT_MIRROR_ROTATE, EDIT_INFO};
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.maximised) {
            window_set_state(MAIN_WINDOW, WINDOW_STATE_MAXIMIZE);
            run_until([] { return window_is_maximized(MAIN_WINDOW) == 1; }, "maximised");
        }
        const int x = area.x + area.width - 500 - c.right_gap;
        const int y = area.y + area.height - 500 - c.bottom_gap;
        if (!c.maximised) {
            window_set_state(MAIN_WINDOW, WINDOW_STATE_NORMAL);
            run_until([] { return window_is_maximized(MAIN_WINDOW) == 0; }, "restored");
            gtk_window_move(GTK_WINDOW(window_handle(MAIN_WINDOW)), x, y);
        }
        // The main window where it was asked to be before the dialog opens.
        Rect parent{};
        run_until(
            [&] {
                return frame_of(window_handle(MAIN_WINDOW), &parent) &&
                       (c.maximised ? parent.height >= area.height - 1
                                    : parent.x == x && parent.y == y);
            },
            "the main window is in place");
        for (EditMode mode : modes) {
            SCOPED_TRACE(mode);
            std::string last_seen;
            run_dialog(mode, {placed_within(area, &last_seen), act([] {
                                  event_post(EVENT_CLOSE_WINDOW, EDIT_WINDOW, EDIT_WINDOW);
                              })});
            EXPECT_FALSE(HasFailure()) << last_seen;
            if (HasFailure())
                return;
        }
    }
}

TEST(PlaceCentredWithin, MovesTheLeastOntoTheArea)
{
    const ScreenRect area{0, 30, 1366, 700};
    struct Case {
        int centre_x, centre_y, width, height;
        ScreenPoint expected;
    } cases[] = {
        {683, 380, 300, 600, {533, 80}},     // fits centred
        {1300, 380, 300, 600, {1066, 80}},   // past the right edge: moved left
        {10, 700, 300, 600, {0, 130}},       // past the left and bottom edges
        {683, 40, 300, 600, {533, 30}},      // above the area's top
        {683, 380, 1400, 800, {0, 30}},      // larger than the area: its top-left corner
        {683, 380, 1366, 700, {0, 30}},      // exactly the area
    };
    for (const Case& c : cases) {
        const ScreenPoint p = place_centred_within(area, c.centre_x, c.centre_y, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x) << c.centre_x << "," << c.centre_y;
        EXPECT_EQ(p.y, c.expected.y) << c.centre_x << "," << c.centre_y;
    }
}

}  // namespace
