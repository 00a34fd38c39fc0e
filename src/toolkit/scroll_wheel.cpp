#include "toolkit/scroll_wheel.h"

#include <gtk/gtk.h>

#include <cmath>

#include "toolkit/gadgets.h"
#include "toolkit/scroll_view.h"

namespace {

struct WheelHook {
    int number;
    ScrollWheelZoom zoom;
};

void hook_free(gpointer data, GClosure*)
{
    delete static_cast<WheelHook*>(data);
}

// The pointer's place in the inner area. The viewport's inner window holds
// the inner area's origin; the window the event came to lies within it.
bool inner_point(GtkScrolledWindow* scrolled, const GdkEventScroll* event, double* x, double* y)
{
    GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scrolled));
    if (!GTK_IS_VIEWPORT(viewport))
        return false;
    GdkWindow* inner = gtk_viewport_get_bin_window(GTK_VIEWPORT(viewport));
    double px = event->x;
    double py = event->y;
    for (GdkWindow* window = event->window; window; window = gdk_window_get_parent(window)) {
        if (window == inner) {
            *x = px;
            *y = py;
            return true;
        }
        int wx = 0;
        int wy = 0;
        gdk_window_get_position(window, &wx, &wy);
        px += wx;
        py += wy;
    }
    return false;
}

// GTK's own step for the wheel over a scroll bar: the page to the power 2/3.
double wheel_step(double page)
{
    return std::pow(page, 2.0 / 3.0);
}

gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer data)
{
    const WheelHook* hook = static_cast<const WheelHook*>(data);
    if (event->direction != GDK_SCROLL_UP && event->direction != GDK_SCROLL_DOWN)
        return FALSE;
    const int up = event->direction == GDK_SCROLL_UP;
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers == GDK_CONTROL_MASK) {
        double x = 0;
        double y = 0;
        if (!inner_point(GTK_SCROLLED_WINDOW(widget), event, &x, &y))
            return FALSE;
        hook->zoom(up ? 1 : -1, x, y);
        return TRUE;
    }
    if (modifiers == GDK_SHIFT_MASK) {
        const ScrollView view = scroll_area_view(hook->number);
        const double step = wheel_step(view.width);
        scroll_area_scroll_to(hook->number, view.x + (up ? -step : step), view.y);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int scroll_area_wheel_take(int number, ScrollWheelZoom zoom)
{
    if (gadget_kind(number) != GADGET_SCROLL_AREA || !zoom)
        return 0;
    GtkWidget* scrolled = gadget_widget(number);
    // The step comes to the area from the gadget under the pointer, before
    // the area's own handling would scroll up and down with it.
    g_signal_connect_data(scrolled, "scroll-event", G_CALLBACK(on_scroll), new WheelHook{number, zoom},
                          hook_free, GConnectFlags(0));
    return 1;
}
