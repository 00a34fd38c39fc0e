/*
 * Creates gadgets of each kind and turns their user actions into EVENT_GADGET events. Every
 * creator follows the same order: gadget_begin clears the number's slot and fills in the current
 * list, the creator builds the widget and connects handlers that carry the gadget number as their
 * data, and gadget_place puts the widget in its container, sizes it and shows it. Each handler
 * funnels into gadget_post_subkind, which looks the number up again when the event fires.
 * last_gadget_made links consecutive option gadgets into one group, and a scroll area pushes the
 * current list and makes its inner area current.
 */
#include "toolkit/gadgets.h"

#include "toolkit/events.h"
#include "toolkit/gadget_table.h"
#include "toolkit/text_codec.h"

namespace {

// The number is looked up on every signal. Nothing is posted for an empty slot, for a gadget being
// destroyed (dying), or for one the program is changing (quiet).
void gadget_post_subkind(gpointer data, int subkind)
{
    const int number = GPOINTER_TO_INT(data);
    const GadgetRecord* record = gadget_record(number);
    if (record && !record->dying && !record->quiet)
        event_post(EVENT_GADGET, number, record->window, subkind);
}

void gadget_post(gpointer data)
{
    gadget_post_subkind(data, GADGET_EVENT_CHANGE);
}

void on_clicked(GtkWidget*, gpointer data)
{
    gadget_post(data);
}

gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data)
{
    // Focus arriving posts a plain change, and focus leaving posts a commit of the text.
    gadget_post_subkind(data, event->in ? GADGET_EVENT_CHANGE : GADGET_EVENT_COMMIT);
    // Returning FALSE lets GTK go on with its own handling of the focus event.
    return FALSE;
}

void on_entry_activate(GtkEntry*, gpointer data)
{
    gadget_post_subkind(data, GADGET_EVENT_COMMIT);
}

gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer data)
{
    gadget_post(data);
    // Returning FALSE lets the press go on to other handlers.
    return FALSE;
}

void on_toggled(GtkToggleButton* button, gpointer data)
{
    // A group's change deactivates one option and activates another: one event.
    if (!GTK_IS_RADIO_BUTTON(button) || gtk_toggle_button_get_active(button))
        gadget_post(data);
}

void on_value_changed(GtkWidget*, gpointer data)
{
    gadget_post(data);
}

void on_scrolled(GtkAdjustment*, gpointer data)
{
    gadget_post(data);
}

// The viewport resets the step on every size change; keep the program's.
void on_adjustment_changed(GtkAdjustment* adjustment, gpointer data)
{
    // The data here is the step given when the scroll area was made, not a gadget number.
    adjustment->step_increment = GPOINTER_TO_INT(data);
}

void container_put(GtkWidget* container, GtkWidget* widget, int x, int y)
{
    // A scroll area's inner area is a GtkFixed. Any container that is not a layout is put into as
    // a fixed.
    if (GTK_IS_LAYOUT(container))
        gtk_layout_put(GTK_LAYOUT(container), widget, x, y);
    else
        gtk_fixed_put(GTK_FIXED(container), widget, x, y);
}

// Makes room for a new gadget under number, in the current list. Null when
// there is no list to put it in.
GadgetRecord* gadget_begin(int number, GadgetKind kind, int x, int y, int width, int height)
{
    // With a negative number or no current list, this fails before anything is destroyed.
    if (number < 0 || !current_gadget_list.container)
        return nullptr;
    // The old gadget under this number, with its children, goes first. The table only grows:
    // number 40 in a table of 32 slots resizes it to 41.
    gadget_destroy(number);
    if (static_cast<std::size_t>(number) >= gadget_table.size())
        gadget_table.resize(static_cast<std::size_t>(number) + 1);
    GadgetRecord& record = gadget_table[static_cast<std::size_t>(number)];
    record = GadgetRecord{};
    record.kind = kind;
    record.container = current_gadget_list.container;
    record.window = current_gadget_list.window;
    // The scroll area whose inner area is current becomes the parent, so destroying that area
    // takes this gadget with it.
    record.parent = current_gadget_list.owner;
    record.geometry = GadgetGeometry{x, y, width, height};
    return &record;
}

void gadget_place(GadgetRecord& record)
{
    // The number is the record's offset in the table, so the record must live in gadget_table.
    last_gadget_made = static_cast<int>(&record - gadget_table.data());
    const GadgetGeometry& g = record.geometry;
    container_put(record.container, record.outer, g.x, g.y);
    // The size is applied only after the widget is put into its container, so the text is measured
    // in the window's font.
    gadget_size_apply(record);
    // show_all also shows the drawing area inside an image gadget's frame.
    gtk_widget_show_all(record.outer);
}

}  // namespace

int button_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    GadgetRecord* record = gadget_begin(number, GADGET_BUTTON, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_button_new_with_label(text_to_utf8(text).c_str());
    // Return goes to the window's default button, also from this one, and
    // the default stays drawn as such while this one has the focus.
    gtk_widget_set_receives_default(record->input, FALSE);
    g_signal_connect(record->input, "clicked", G_CALLBACK(on_clicked), GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int checkbox_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    GadgetRecord* record = gadget_begin(number, GADGET_CHECKBOX, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_check_button_new_with_label(text_to_utf8(text).c_str());
    g_signal_connect(record->input, "toggled", G_CALLBACK(on_toggled), GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int option_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    // Look at the gadget made last before this number's old gadget goes.
    GtkWidget* container = current_gadget_list.container;
    // The previous gadget is read before gadget_begin, which may destroy this number's old gadget.
    // An option joins the group only if the previous gadget is an option in the same container and
    // under another number. Example: options 3 and 4 made in a row share a group. If button 5 is
    // made between options 4 and 6, option 6 starts a new group.
    GadgetRecord* previous = gadget_record(last_gadget_made);
    GtkWidget* group_member = previous && previous->kind == GADGET_OPTION &&
                                      previous->container == container && last_gadget_made != number
                                  ? previous->input
                                  : nullptr;
    GadgetRecord* record = gadget_begin(number, GADGET_OPTION, x, y, width, height);
    if (!record)
        return 0;
    const std::string label = text_to_utf8(text);
    record->outer = record->input =
        group_member
            ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group_member), label.c_str())
            : gtk_radio_button_new_with_label(nullptr, label.c_str());
    g_signal_connect(record->input, "toggled", G_CALLBACK(on_toggled), GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int text_gadget(int number, int x, int y, int width, int height, const std::string& text,
                int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_TEXT, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_label_new(nullptr);
    // The horizontal alignment is centred or left by the flag, and the vertical alignment is
    // always centred.
    gtk_misc_set_alignment(GTK_MISC(record->input), (flags & TEXT_GADGET_CENTERED) ? 0.5f : 0.0f,
                           0.5f);
    gtk_label_set_justify(GTK_LABEL(record->input),
                          (flags & TEXT_GADGET_CENTERED) ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
    gadget_place(*record);
    // The label is created empty and receives its text through gadget_text_set, the same path the
    // program uses later.
    gadget_text_set(number, text);
    return 1;
}

int string_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    GadgetRecord* record = gadget_begin(number, GADGET_STRING, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_entry_new();
    // Return in the field activates the window's default widget.
    gtk_entry_set_activates_default(GTK_ENTRY(record->input), TRUE);
    gtk_entry_set_text(GTK_ENTRY(record->input), text_to_utf8(text).c_str());
    // Every change of the text, typed or set, posts a change event.
    g_signal_connect(record->input, "changed", G_CALLBACK(on_clicked), GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int spin_gadget(int number, int x, int y, int width, int height, int minimum, int maximum,
                int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_SPIN, x, y, width, height);
    if (!record)
        return 0;
    // A spin box starts at its minimum.
    GtkObject* adjustment = gtk_adjustment_new(minimum, minimum, maximum, 1, 10, 0);
    // The arrows change the value by 1, and no decimals are shown.
    record->outer = record->input = gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, 0);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(record->input), (flags & SPIN_GADGET_NUMERIC) != 0);
    // Typed text is never thrown away: a number outside the range is taken
    // as the nearest end of it, and the text then shows that value.
    gtk_spin_button_set_update_policy(GTK_SPIN_BUTTON(record->input), GTK_UPDATE_ALWAYS);
    gtk_entry_set_activates_default(GTK_ENTRY(record->input), TRUE);
    g_signal_connect(record->input, "value-changed", G_CALLBACK(on_value_changed),
                     GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int trackbar_gadget(int number, int x, int y, int width, int height, int minimum, int maximum)
{
    GadgetRecord* record = gadget_begin(number, GADGET_TRACKBAR, x, y, width, height);
    if (!record)
        return 0;
    // A track bar starts at 0, or the end of its range nearest to 0.
    const int start = minimum > 0 ? minimum : maximum < 0 ? maximum : 0;
    GtkObject* adjustment = gtk_adjustment_new(start, minimum, maximum, 1, 10, 0);
    record->outer = record->input = gtk_hscale_new(GTK_ADJUSTMENT(adjustment));
    // No number is drawn beside the slider.
    gtk_scale_set_draw_value(GTK_SCALE(record->input), FALSE);
    // Whole numbers, whatever value a pointer position gives.
    gtk_range_set_round_digits(GTK_RANGE(record->input), 0);
    // The handler id is kept, so it can be blocked while the program sets the value.
    record->changed_handler = g_signal_connect(record->input, "value-changed",
                                               G_CALLBACK(on_value_changed), GINT_TO_POINTER(number));
    gadget_place(*record);
    return 1;
}

int combo_box_gadget(int number, int x, int y, int width, int height, int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_COMBO_BOX, x, y, width, height);
    if (!record)
        return 0;
    gpointer data = GINT_TO_POINTER(number);
    if (flags & COMBO_BOX_EDITABLE) {
        // The text field reports every change of its text, including the one
        // a selection from the list makes; the combo box itself reports only
        // the first keystroke after a selection.
        record->outer = record->input = gtk_combo_box_entry_new_text();
        // The text field is the combo box's child, and the field carries the handlers.
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(record->input));
        g_signal_connect(entry, "changed", G_CALLBACK(on_clicked), data);
        g_signal_connect(entry, "focus-in-event", G_CALLBACK(on_focus_change), data);
        g_signal_connect(entry, "focus-out-event", G_CALLBACK(on_focus_change), data);
        g_signal_connect(entry, "activate", G_CALLBACK(on_entry_activate), data);
    } else {
        record->outer = record->input = gtk_combo_box_new_text();
        g_signal_connect(record->input, "changed", G_CALLBACK(on_clicked), data);
    }
    gadget_place(*record);
    return 1;
}

int scroll_area_gadget(int number, int x, int y, int width, int height, int inner_width,
                       int inner_height, int step, int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_SCROLL_AREA, x, y, width, height);
    if (!record)
        return 0;
    gpointer data = GINT_TO_POINTER(number);
    record->outer = record->input = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(record->outer);
    // Each scroll bar appears only when the inner area is larger than the visible part.
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(scrolled,
                                        (flags & SCROLL_AREA_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    record->inner_area = gtk_fixed_new();
    // An inner size of 0 sets no size: the inner area grows with its
    // gadgets, so the area scrolls over all of them.
    gtk_widget_set_size_request(record->inner_area, inner_width > 0 ? inner_width : -1,
                                inner_height > 0 ? inner_height : -1);
    // A GtkFixed cannot scroll by itself, so it sits inside a viewport.
    gtk_scrolled_window_add_with_viewport(scrolled, record->inner_area);
    // The only border is then the scrolled window's, and it is chosen by SCROLL_AREA_BORDER.
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scrolled))),
                                 GTK_SHADOW_NONE);
    GtkAdjustment* adjustments[] = {gtk_scrolled_window_get_hadjustment(scrolled),
                                    gtk_scrolled_window_get_vadjustment(scrolled)};
    for (GtkAdjustment* adjustment : adjustments) {
        // The step is set now, and on_adjustment_changed sets it again whenever the viewport
        // resets it.
        adjustment->step_increment = step;
        g_signal_connect(adjustment, "changed", G_CALLBACK(on_adjustment_changed),
                         GINT_TO_POINTER(step));
        // Scrolling in either direction posts a change event.
        g_signal_connect(adjustment, "value-changed", G_CALLBACK(on_scrolled), data);
    }
    gadget_place(*record);
    // The scroll area is placed in the list that was current, and only then is that list pushed.
    // Gadgets made until gadget_list_close go into the inner area, with this number as their
    // parent.
    outer_gadget_lists.push_back(current_gadget_list);
    current_gadget_list = GadgetList{record->inner_area, record->window, number};
    return 1;
}

int image_gadget(int number, int x, int y, int width, int height, GdkPixbuf* image, int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_IMAGE, x, y, width, height);
    if (!record)
        return 0;
    gpointer data = GINT_TO_POINTER(number);
    record->input = gtk_drawing_area_new();
    // A drawing area receives button presses only with this mask.
    gtk_widget_add_events(record->input, GDK_BUTTON_PRESS_MASK);
    // The expose handler draws the image or the painted picture. The number tells it which record
    // to use.
    g_signal_connect(record->input, "expose-event", G_CALLBACK(gadget_picture_expose), data);
    g_signal_connect(record->input, "button-press-event", G_CALLBACK(on_button_press), data);
    if (flags & IMAGE_GADGET_FRAMED) {
        // With the flag set, the frame is the widget placed in the list, and the drawing area
        // inside it takes the input.
        record->outer = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(record->outer), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(record->outer), record->input);
    } else {
        record->outer = record->input;
    }
    gadget_place(*record);
    // The image is set only after placing. A null image leaves the gadget blank.
    if (image)
        gadget_state_set(number, image);
    return 1;
}
