#include "toolkit/scroll_view.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "toolkit/gadgets.h"

namespace {

GtkScrolledWindow* scrolled_of(int number)
{
    if (gadget_kind(number) != GADGET_SCROLL_AREA)
        return nullptr;
    return GTK_SCROLLED_WINDOW(gadget_widget(number));
}

// GTK gives the adjustments their new extent only when it lays the area
// out again, after the program has returned to the loop: the viewport
// inside lays out its own changes on its own. Doing both now (the viewport,
// then the area, which shows or hides its scroll bars for the new extent)
// means that a position set at once is not held within the old extent.
void extent_update(GtkScrolledWindow* scrolled)
{
    GtkWidget* widget = GTK_WIDGET(scrolled);
    if (!gtk_widget_get_realized(widget))
        return;
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scrolled)); GTK_IS_CONTAINER(viewport))
        gtk_container_check_resize(GTK_CONTAINER(viewport));
    GtkRequisition request;
    gtk_widget_size_request(widget, &request);
    GtkAllocation place;
    gtk_widget_get_allocation(widget, &place);
    gtk_widget_size_allocate(widget, &place);
}

double within(GtkAdjustment* adjustment, double value)
{
    const double last = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    return std::max(gtk_adjustment_get_lower(adjustment), std::min(value, last));
}

void adjustment_move(GtkAdjustment* adjustment, double value)
{
    gtk_adjustment_set_value(adjustment, within(adjustment, value));
}

struct KeyMove {
    guint key;
    bool vertical;
    int kind;  // 0: a step, 1: a page, 2: to an end
    int sign;
};

const KeyMove KEY_MOVES[] = {
    {GDK_Left, false, 0, -1},     {GDK_KP_Left, false, 0, -1},    {GDK_Right, false, 0, 1},
    {GDK_KP_Right, false, 0, 1},  {GDK_Up, true, 0, -1},          {GDK_KP_Up, true, 0, -1},
    {GDK_Down, true, 0, 1},       {GDK_KP_Down, true, 0, 1},      {GDK_Page_Up, true, 1, -1},
    {GDK_KP_Page_Up, true, 1, -1}, {GDK_Page_Down, true, 1, 1},   {GDK_KP_Page_Down, true, 1, 1},
};

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    // With Control, Alt or the like the key means something else.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
    if (modifiers)
        return FALSE;
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(scrolled);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(scrolled);
    if (event->keyval == GDK_Home || event->keyval == GDK_KP_Home ||
        event->keyval == GDK_End || event->keyval == GDK_KP_End) {
        const bool home = event->keyval == GDK_Home || event->keyval == GDK_KP_Home;
        adjustment_move(h, home ? gtk_adjustment_get_lower(h) : gtk_adjustment_get_upper(h));
        adjustment_move(v, home ? gtk_adjustment_get_lower(v) : gtk_adjustment_get_upper(v));
        return TRUE;
    }
    for (const KeyMove& move : KEY_MOVES) {
        if (move.key != event->keyval)
            continue;
        GtkAdjustment* adjustment = move.vertical ? v : h;
        const double amount = move.kind == 0 ? gtk_adjustment_get_step_increment(adjustment)
                                             : gtk_adjustment_get_page_increment(adjustment);
        adjustment_move(adjustment, gtk_adjustment_get_value(adjustment) + move.sign * amount);
        return TRUE;
    }
    return FALSE;
}

gboolean on_click(GtkWidget* widget, GdkEventButton*, gpointer)
{
    gtk_widget_grab_focus(widget);
    return FALSE;
}

}  // namespace

ScrollView scroll_area_view(int number)
{
    GtkScrolledWindow* scrolled = scrolled_of(number);
    if (!scrolled)
        return ScrollView{0, 0, 0, 0, 0, 0};
    extent_update(scrolled);
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(scrolled);
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(scrolled);
    return ScrollView{gtk_adjustment_get_value(h),     gtk_adjustment_get_value(v),
                      gtk_adjustment_get_page_size(h), gtk_adjustment_get_page_size(v),
                      gtk_adjustment_get_upper(h),     gtk_adjustment_get_upper(v)};
}

int scroll_area_scroll_to(int number, double x, double y)
{
    GtkScrolledWindow* scrolled = scrolled_of(number);
    if (!scrolled)
        return 0;
    extent_update(scrolled);
    adjustment_move(gtk_scrolled_window_get_hadjustment(scrolled), x);
    adjustment_move(gtk_scrolled_window_get_vadjustment(scrolled), y);
    return 1;
}

int scroll_area_keys_take(int number, int focus_gadget)
{
    GtkScrolledWindow* scrolled = scrolled_of(number);
    GtkWidget* focus = gadget_widget(focus_gadget);
    if (!scrolled || !focus)
        return 0;
    gtk_widget_set_can_focus(focus, TRUE);
    gtk_widget_add_events(focus, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(focus, "button-press-event", G_CALLBACK(on_click), nullptr);
    // Keys reach the area from the focused gadget inside it, before the
    // window would move the focus with them.
    g_signal_connect(scrolled, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    return 1;
}

ScrollPoint scroll_area_gadget_origin(int number)
{
    GtkWidget* widget = gadget_widget(number);
    if (!widget)
        return ScrollPoint{0, 0};
    // The gadgets of an inner area and their frames draw on the area's own
    // window, so their places are in the inner area's coordinates.
    GtkWidget* area = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    if (area)
        extent_update(GTK_SCROLLED_WINDOW(area));
    GtkAllocation place;
    gtk_widget_get_allocation(widget, &place);
    return ScrollPoint{static_cast<double>(place.x), static_cast<double>(place.y)};
}
