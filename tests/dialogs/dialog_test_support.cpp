/*
 * Implements the dialog-script helpers: steps as closures, actions and readers that look up a
 * gadget's real GTK widget, slot snapshots, and the DialogTest methods. run_dialog creates a
 * DialogDriver whose two GLib timers fire inside edit_dialog's own loop. The step timer runs the
 * script's steps in order. The watch timer fails the test and keeps posting close events when a
 * step or the dialog overstays. slot_after works on a copy in a spare slot, so the source slot
 * keeps its pixels.
 */
#include "dialog_test_support.h"

#include <gtk/gtk.h>

#include <random>
#include <utility>

#include "app/main_window.h"
#include "app/object_numbers.h"
#include "toolkit/events.h"
#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"
#include "toolkit/windows.h"

namespace {

// A slot that the program never uses, for the expected results.
constexpr int SPARE_SLOT = 9;
// Ten seconds in microseconds, to compare with differences of g_get_monotonic_time. It is timed
// from the last finished step, so each step gets its own ten seconds, and the dialog gets ten
// seconds to close after the last one.
constexpr gint64 STEP_TIMEOUT = 10 * G_USEC_PER_SEC;

// A missing gadget records a non-fatal failure and gives null, so each action below skips its GTK
// call instead of casting null.
GtkWidget* widget_of(int number)
{
    GtkWidget* widget = gadget_widget(number);
    EXPECT_NE(widget, nullptr) << "gadget " << number << " does not exist";
    return widget;
}

// Runs the steps on a timer. A second timer watches: when a step has not
// finished in time (or something blocks the first timer, such as a loop
// nested inside a step), or the dialog is still open long after the last
// step, it fails the test and keeps sending the dialog close events until
// it ends.
class DialogDriver {
public:
    // The step timer ticks every 10 ms and the watcher every 100 ms. Both carry this, so the
    // destructor must remove both sources before the driver is gone.
    explicit DialogDriver(std::vector<DialogStep> steps) : steps_(std::move(steps))
    {
        step_start_ = g_get_monotonic_time();
        step_source_ = g_timeout_add(10, &DialogDriver::on_step, this);
        watch_source_ = g_timeout_add(100, &DialogDriver::on_watch, this);
    }
    ~DialogDriver()
    {
        g_source_remove(step_source_);
        g_source_remove(watch_source_);
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Zero only when every step has returned true.
    std::size_t steps_left() const { return steps_.size() - next_; }

private:
    // Returning TRUE keeps the source alive; only the destructor removes it.
    static gboolean on_step(gpointer self)
    {
        static_cast<DialogDriver*>(self)->step();
        return TRUE;
    }

    static gboolean on_watch(gpointer self)
    {
        static_cast<DialogDriver*>(self)->watch();
        return TRUE;
    }

    // Only the current step is tried. A false return leaves next_ as it is, so the same step is
    // retried on the next tick. A step never runs once the dialog window is gone.
    void step()
    {
        if (gave_up_ || next_ >= steps_.size())
            return;
        if (!window_exists(EDIT_WINDOW)) {
            give_up("the dialog window is not open");
            return;
        }
        // Finishing a step restarts the clock for the next one.
        if (steps_[next_]()) {
            ++next_;
            step_start_ = g_get_monotonic_time();
        }
    }

    void watch()
    {
        // For example, with step_start_ at 0 and the clock at 10000001 µs, the step is late.
        const bool late = g_get_monotonic_time() - step_start_ > STEP_TIMEOUT;
        if (!gave_up_ && next_ < steps_.size() && late)
            give_up("timed out");
        // A script ends the dialog: one still open long after it failed to.
        if (!gave_up_ && next_ >= steps_.size() && late && window_exists(EDIT_WINDOW))
            give_up("the dialog is still open after its script");
        // After giving up, a close event goes out on every 100 ms tick until edit_dialog returns
        // and the driver is destroyed.
        if (gave_up_)
            event_post(EVENT_CLOSE_WINDOW, EDIT_WINDOW, EDIT_WINDOW);
    }

    void give_up(const char* why)
    {
        // next_ counts from zero, so it names the step that failed to finish.
        ADD_FAILURE() << "step " << next_ << " of the dialog script: " << why;
        gave_up_ = true;
    }

    std::vector<DialogStep> steps_;
    std::size_t next_ = 0;
    gint64 step_start_ = 0;
    bool gave_up_ = false;
    guint step_source_ = 0;
    guint watch_source_ = 0;
};

}  // namespace

DialogStep act(std::function<void()> action)
{
    // The action runs exactly once, because returning true moves the script on.
    return [action = std::move(action)] {
        action();
        return true;
    };
}

// The requested size must be at least the minimum and also be the size the window really has. For
// example, a request of 212x330 against 200x320 passes once the window is 212x330.
DialogStep window_size_fits(int window, int width, int height)
{
    return [=] {
        GtkWidget* widget = window_handle(window);
        int asked_width = 0;
        int asked_height = 0;
        if (widget)
            gtk_widget_get_size_request(widget, &asked_width, &asked_height);
        return asked_width >= width && asked_height >= height &&
               window_size_is(window, asked_width, asked_height)();
    };
}

DialogStep window_size_is(int window, int width, int height)
{
    return [=] {
        GtkWidget* widget = window_handle(window);
        // A window that is missing or not yet realized returns false, so the step is retried.
        if (!widget || !gtk_widget_get_window(widget))
            return false;
        // The X window itself, and what the toolkit last heard of it.
        int real_width = 0;
        int real_height = 0;
        // Both the drawable's size and the toolkit's own record must match; one alone could still
        // hold an older size.
        gdk_drawable_get_size(gtk_widget_get_window(widget), &real_width, &real_height);
        return real_width == width && real_height == height && window_width(window) == width &&
               window_height(window) == height;
    };
}

void trackbar_move(int number, int value)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_range_set_value(GTK_RANGE(widget), value);
}

void spin_arrow(int number, bool up)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_spin_button_spin(GTK_SPIN_BUTTON(widget),
                             up ? GTK_SPIN_STEP_FORWARD : GTK_SPIN_STEP_BACKWARD, 1);
}

void spin_type(int number, const std::string& text)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
}

// What the field does as the focus leaves it (Return would also press OK).
void spin_commit(int number)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_spin_button_update(GTK_SPIN_BUTTON(widget));
}

void string_type(int number, const std::string& text)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
}

void option_select(int number)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), TRUE);
}

void button_click(int number)
{
    if (GtkWidget* widget = widget_of(number))
        gtk_button_clicked(GTK_BUTTON(widget));
}

void window_close_button(int window)
{
    GtkWidget* widget = window_handle(window);
    if (!widget || !gtk_widget_get_window(widget))
        return;
    // What the window manager sends when the close button is pressed.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // The event owns a reference to the GdkWindow, which gdk_event_free drops. gtk_main_do_event
    // then handles the event at once, without queueing it.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

int trackbar_shown(int number)
{
    GtkWidget* widget = widget_of(number);
    // -99999 is returned when the widget is missing; widget_of has already recorded that failure.
    return widget ? static_cast<int>(gtk_range_get_value(GTK_RANGE(widget))) : -99999;
}

int spin_shown(int number)
{
    GtkWidget* widget = widget_of(number);
    return widget ? gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(widget)) : -99999;
}

std::string spin_text(int number)
{
    GtkWidget* widget = widget_of(number);
    return widget ? gtk_entry_get_text(GTK_ENTRY(widget)) : "";
}

bool widget_sensitive(int window)
{
    GtkWidget* widget = window_handle(window);
    return widget && gtk_widget_is_sensitive(widget);
}

SlotImage slot_image(int slot)
{
    SlotImage image;
    if (!image_is_valid(slot))
        return image;
    image.width = image_width(slot);
    image.height = image_height(slot);
    const RgbBytes rgb = slot_bytes(slot);
    // The i + 2 < size test leaves out a trailing partial triple; for example, 7 bytes give two
    // pixels.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        image.pixels.push_back(colour_rgb(rgb[i], rgb[i + 1], rgb[i + 2]));
    return image;
}

SlotImage slot_after(int slot, const std::function<void(int)>& operation)
{
    // The spare slot is freed after the snapshot, so it is empty again for the next call.
    image_copy(slot, SPARE_SLOT);
    operation(SPARE_SLOT);
    SlotImage result = slot_image(SPARE_SLOT);
    image_free(SPARE_SLOT);
    return result;
}

void DialogTest::load_random_image(int width, int height, unsigned seed)
{
    // A fixed seed gives the same picture on every run. The mask keeps 24 bits of colour from each
    // draw.
    std::mt19937 random(seed);
    ASSERT_EQ(image_create(WORK_IMAGE, width, height), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel_write(x, y, random() & 0xFFFFFF);
    drawing_end();
    // The layout and the idle run let the view take the new image before the test goes on.
    main_window_layout();
    run_until_idle();
}

void DialogTest::expect_screen_shows(const SlotImage& expected)
{
    view_wait_drawn();
    const GdkRectangle part = view_visible_part();
    ASSERT_GT(part.width, 0);
    ASSERT_GT(part.height, 0);
    RgbBytes whole;
    // Each Colour is expanded into three bytes, row by row, so picture_part can cut the visible
    // part out of them.
    for (const Colour colour : expected.pixels)
        whole.insert(whole.end(), {static_cast<std::uint8_t>(colour_red(colour)),
                                   static_cast<std::uint8_t>(colour_green(colour)),
                                   static_cast<std::uint8_t>(colour_blue(colour))});
    EXPECT_TRUE(view_on_screen(part) == picture_part(whole, expected.width, part))
        << "the screen does not show the " << expected.width << " x " << expected.height
        << " picture in its " << part.width << " x " << part.height << " part at (" << part.x
        << ", " << part.y << ")";
}

std::vector<ModalSeen> DialogTest::run_dialog(EditMode mode, std::vector<DialogStep> steps,
                                              std::vector<ModalAnswer> answers)
{
    // The answers live across the whole dialog, and the boxes seen are read from them once it has
    // ended.
    ModalAnswers boxes(std::move(answers));
    {
        DialogDriver driver(std::move(steps));
        // edit_dialog runs its own loop, so the script's steps all happen inside this call.
        EXPECT_EQ(edit_dialog(mode), 0);
        EXPECT_EQ(driver.steps_left(), 0u) << "the dialog ended before its script";
    }
    EXPECT_FALSE(window_exists(EDIT_WINDOW));
    run_until_idle();
    return boxes.seen();
}
