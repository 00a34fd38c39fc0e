#include "toolkit/gadgets.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/text_codec.h"
#include "toolkit/windows.h"

namespace {

struct GadgetRecord {
    GadgetKind kind = GADGET_NONE;
    GtkWidget* outer = nullptr;      // what sits in the list's container
    GtkWidget* input = nullptr;      // what takes the user's input
    GtkWidget* container = nullptr;  // the list's container
    GtkWidget* inner_area = nullptr; // scroll area: the container of its gadgets
    GdkPixbuf* image = nullptr;      // image gadget: the image shown, one reference held
    ImagePainter painter = nullptr;  // image gadget without an image: paints the picture shown
    void* painter_data = nullptr;
    int picture_width = 0;           // the size of the painted picture
    int picture_height = 0;
    gulong changed_handler = 0;      // track bar: blocked while the program sets it
    int window = -1;
    int parent = -1;                 // the scroll area holding it, or -1
    GadgetGeometry geometry{0, 0, 0, 0};
    int text_width = 0;              // the room its text needs, 0 without text
    int text_height = 0;
    bool hidden = false;
    bool dying = false;
    bool quiet = false;              // the program is changing it: post nothing
};

struct GadgetList {
    GtkWidget* container = nullptr;
    int window = -1;
    int owner = -1;  // the scroll area whose inner area this is, or -1
};

std::vector<GadgetRecord> gadgets;
GadgetList current_list;
std::vector<GadgetList> outer_lists;
int last_created = -1;  // the gadget made last, for grouping option gadgets

GadgetRecord* gadget_record(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= gadgets.size())
        return nullptr;
    GadgetRecord* record = &gadgets[static_cast<std::size_t>(number)];
    return record->outer ? record : nullptr;
}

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
    gadget_post_subkind(data, event->in ? GADGET_EVENT_CHANGE : GADGET_EVENT_COMMIT);
    return FALSE;
}

void on_entry_activate(GtkEntry*, gpointer data)
{
    gadget_post_subkind(data, GADGET_EVENT_COMMIT);
}

gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer data)
{
    gadget_post(data);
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
    adjustment->step_increment = GPOINTER_TO_INT(data);
}

// Where a painted picture is drawn, a band of rows at a time: never more
// memory than this, however large the exposed area.
const std::size_t PAINT_BAND_BYTES = std::size_t{1} << 20;
alignas(64) std::uint8_t paint_band[PAINT_BAND_BYTES];

void picture_paint(GdkDrawable* drawable, GdkGC* gc, const GadgetRecord& record,
                   const GdkRectangle& area)
{
    // Whole rows of the exposed area where a band holds one (a picture row
    // of 32767 pixels fits ten times), else each row in parts.
    const int band_width = std::min(area.width, static_cast<int>(PAINT_BAND_BYTES / 3));
    const std::size_t stride = static_cast<std::size_t>(band_width) * 3;
    const int band_rows = static_cast<int>(PAINT_BAND_BYTES / stride);
    for (int y = area.y; y < area.y + area.height; y += band_rows) {
        const int rows = std::min(band_rows, area.y + area.height - y);
        for (int x = area.x; x < area.x + area.width; x += band_width) {
            const int width = std::min(band_width, area.x + area.width - x);
            if (!record.painter(record.painter_data, x, y, width, rows, paint_band, stride))
                return;
            // Dithered, where the display needs it, by the picture's own
            // coordinates (the drawable's, which start at its corner): no
            // offset, so that every part comes out as it would in one image
            // drawn from the corner, however the view was exposed.
            gdk_draw_rgb_image_dithalign(drawable, gc, x, y, width, rows, GDK_RGB_DITHER_NORMAL,
                                         paint_band, static_cast<gint>(stride), 0, 0);
        }
    }
}

gboolean on_image_expose(GtkWidget* widget, GdkEventExpose* event, gpointer data)
{
    const GadgetRecord* record = gadget_record(GPOINTER_TO_INT(data));
    if (!record || (!record->image && !record->painter))
        return FALSE;
    GdkRectangle picture_area{0, 0, record->picture_width, record->picture_height};
    if (record->image)
        picture_area = GdkRectangle{0, 0, gdk_pixbuf_get_width(record->image),
                                    gdk_pixbuf_get_height(record->image)};
    GdkRectangle area;
    // Only the exposed part is converted and sent to the display.
    if (!gdk_rectangle_intersect(&event->area, &picture_area, &area))
        return TRUE;
    GdkGC* gc = widget->style->fg_gc[GTK_STATE_NORMAL];
    if (record->image)
        gdk_draw_pixbuf(widget->window, gc, record->image, area.x, area.y, area.x, area.y,
                        area.width, area.height, GDK_RGB_DITHER_NORMAL, 0, 0);
    else
        picture_paint(widget->window, gc, *record, area);
    return TRUE;
}

// The gadget takes the picture's size, so a scroll area scrolls over it.
void picture_size_take(const GadgetRecord& record, int width, int height)
{
    gtk_widget_set_size_request(record.outer, -1, -1);
    gtk_widget_set_size_request(record.input, width, height);
}

void container_put(GtkWidget* container, GtkWidget* widget, int x, int y)
{
    if (GTK_IS_LAYOUT(container))
        gtk_layout_put(GTK_LAYOUT(container), widget, x, y);
    else
        gtk_fixed_put(GTK_FIXED(container), widget, x, y);
}

void container_move(GtkWidget* container, GtkWidget* widget, int x, int y)
{
    if (GTK_IS_LAYOUT(container))
        gtk_layout_move(GTK_LAYOUT(container), widget, x, y);
    else
        gtk_fixed_move(GTK_FIXED(container), widget, x, y);
}

void gadget_destroy(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return;
    for (std::size_t i = 0; i < gadgets.size(); ++i)
        if (gadgets[i].outer && gadgets[i].parent == number)
            gadget_destroy(static_cast<int>(i));
    record = gadget_record(number);
    if (current_list.owner == number)
        gadget_list_close();
    record->dying = true;
    GtkWidget* outer = record->outer;
    GdkPixbuf* image = record->image;
    gtk_widget_destroy(outer);
    if (image)
        g_object_unref(image);
    gadgets[static_cast<std::size_t>(number)] = GadgetRecord{};
}

// Makes room for a new gadget under number, in the current list. Null when
// there is no list to put it in.
GadgetRecord* gadget_begin(int number, GadgetKind kind, int x, int y, int width, int height)
{
    if (number < 0 || !current_list.container)
        return nullptr;
    gadget_destroy(number);
    if (static_cast<std::size_t>(number) >= gadgets.size())
        gadgets.resize(static_cast<std::size_t>(number) + 1);
    GadgetRecord& record = gadgets[static_cast<std::size_t>(number)];
    record = GadgetRecord{};
    record.kind = kind;
    record.container = current_list.container;
    record.window = current_list.window;
    record.parent = current_list.owner;
    record.geometry = GadgetGeometry{x, y, width, height};
    return &record;
}

bool gadget_shows_text(GadgetKind kind)
{
    return kind == GADGET_BUTTON || kind == GADGET_CHECKBOX || kind == GADGET_OPTION ||
           kind == GADGET_TEXT;
}

// A text wider or higher than the size the program gives its gadget would
// be cut, and some languages' texts are: such a gadget grows to the room
// its text needs, the given size staying the least. The room is measured in
// the gadget's own font once it sits in its window, and again whenever its
// text changes; a window of fixed size then grows to show it.
void gadget_size_apply(GadgetRecord& record)
{
    const GadgetGeometry& g = record.geometry;
    if (gadget_shows_text(record.kind)) {
        gtk_widget_set_size_request(record.outer, -1, -1);
        GtkRequisition needed;
        gtk_widget_size_request(record.outer, &needed);
        record.text_width = needed.width;
        record.text_height = needed.height;
    }
    if (g.width > 0 && g.height > 0)
        gtk_widget_set_size_request(record.outer, std::max(g.width, record.text_width),
                                    std::max(g.height, record.text_height));
    if (record.text_width > 0)
        window_fit(record.window);
}

void gadget_place(GadgetRecord& record)
{
    last_created = static_cast<int>(&record - gadgets.data());
    const GadgetGeometry& g = record.geometry;
    container_put(record.container, record.outer, g.x, g.y);
    gadget_size_apply(record);
    gtk_widget_show_all(record.outer);
}

// A window just opened: its gadget area becomes the current list.
void gadget_list_use_opened(int window)
{
    gadget_list_use(window_handle(window));
}

WindowReach gadgets_text_reach(int window)
{
    const GadgetExtent extent = gadgets_text_extent(window);
    return WindowReach{extent.right, extent.bottom};
}

}  // namespace

void gadget_table_init()
{
    gadgets.assign(32, GadgetRecord{});
    current_list = GadgetList{};
    outer_lists.clear();
    last_created = -1;
    window_listener_add(
        WindowListener{gadget_list_use_opened, gadgets_destroy_window, gadgets_text_reach});
}

int button_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    GadgetRecord* record = gadget_begin(number, GADGET_BUTTON, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_button_new_with_label(text_to_utf8(text).c_str());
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
    GtkWidget* container = current_list.container;
    GadgetRecord* previous = gadget_record(last_created);
    GtkWidget* group_member = previous && previous->kind == GADGET_OPTION &&
                                      previous->container == container && last_created != number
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
    gtk_misc_set_alignment(GTK_MISC(record->input), (flags & TEXT_GADGET_CENTERED) ? 0.5f : 0.0f,
                           0.5f);
    gtk_label_set_justify(GTK_LABEL(record->input),
                          (flags & TEXT_GADGET_CENTERED) ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
    gadget_place(*record);
    gadget_text_set(number, text);
    return 1;
}

int string_gadget(int number, int x, int y, int width, int height, const std::string& text)
{
    GadgetRecord* record = gadget_begin(number, GADGET_STRING, x, y, width, height);
    if (!record)
        return 0;
    record->outer = record->input = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(record->input), TRUE);
    gtk_entry_set_text(GTK_ENTRY(record->input), text_to_utf8(text).c_str());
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
    gtk_scale_set_draw_value(GTK_SCALE(record->input), FALSE);
    // Whole numbers, whatever value a pointer position gives.
    gtk_range_set_round_digits(GTK_RANGE(record->input), 0);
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
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(scrolled,
                                        (flags & SCROLL_AREA_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    record->inner_area = gtk_fixed_new();
    // An inner size of 0 sets no size: the inner area grows with its
    // gadgets, so the area scrolls over all of them.
    gtk_widget_set_size_request(record->inner_area, inner_width > 0 ? inner_width : -1,
                                inner_height > 0 ? inner_height : -1);
    gtk_scrolled_window_add_with_viewport(scrolled, record->inner_area);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scrolled))),
                                 GTK_SHADOW_NONE);
    GtkAdjustment* adjustments[] = {gtk_scrolled_window_get_hadjustment(scrolled),
                                    gtk_scrolled_window_get_vadjustment(scrolled)};
    for (GtkAdjustment* adjustment : adjustments) {
        adjustment->step_increment = step;
        g_signal_connect(adjustment, "changed", G_CALLBACK(on_adjustment_changed),
                         GINT_TO_POINTER(step));
        g_signal_connect(adjustment, "value-changed", G_CALLBACK(on_scrolled), data);
    }
    gadget_place(*record);
    outer_lists.push_back(current_list);
    current_list = GadgetList{record->inner_area, record->window, number};
    return 1;
}

int image_gadget(int number, int x, int y, int width, int height, GdkPixbuf* image, int flags)
{
    GadgetRecord* record = gadget_begin(number, GADGET_IMAGE, x, y, width, height);
    if (!record)
        return 0;
    gpointer data = GINT_TO_POINTER(number);
    record->input = gtk_drawing_area_new();
    gtk_widget_add_events(record->input, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(record->input, "expose-event", G_CALLBACK(on_image_expose), data);
    g_signal_connect(record->input, "button-press-event", G_CALLBACK(on_button_press), data);
    if (flags & IMAGE_GADGET_FRAMED) {
        record->outer = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(record->outer), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(record->outer), record->input);
    } else {
        record->outer = record->input;
    }
    gadget_place(*record);
    if (image)
        gadget_state_set(number, image);
    return 1;
}

int gadget_item_add(int number, int position, const std::string& text)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_COMBO_BOX)
        return 0;
    const std::string utf8 = text_to_utf8(text);
    if (position < 0)
        gtk_combo_box_append_text(GTK_COMBO_BOX(record->input), utf8.c_str());
    else
        gtk_combo_box_insert_text(GTK_COMBO_BOX(record->input), position, utf8.c_str());
    return 1;
}

int gadget_state_set(int number, int state)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    switch (record->kind) {
    case GADGET_COMBO_BOX:
        gtk_combo_box_set_active(GTK_COMBO_BOX(record->input), state);
        return 1;
    case GADGET_CHECKBOX:
    case GADGET_OPTION:
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(record->input), state != 0);
        return 1;
    case GADGET_SPIN:
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(record->input), state);
        return 1;
    case GADGET_TRACKBAR:
        g_signal_handler_block(record->input, record->changed_handler);
        gtk_range_set_value(GTK_RANGE(record->input), state);
        g_signal_handler_unblock(record->input, record->changed_handler);
        return 1;
    default:
        return 0;
    }
}

int gadget_state_set(int number, GdkPixbuf* image)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_IMAGE)
        return 0;
    if (image)
        g_object_ref(image);
    if (record->image)
        g_object_unref(record->image);
    record->image = image;
    record->painter = nullptr;
    record->painter_data = nullptr;
    if (image)
        picture_size_take(*record, gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
    gtk_widget_queue_draw(record->input);
    return 1;
}

int gadget_painter_set(int number, int width, int height, ImagePainter painter, void* data)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_IMAGE || !painter || width <= 0 || height <= 0)
        return 0;
    if (record->image)
        g_object_unref(record->image);
    record->image = nullptr;
    record->painter = painter;
    record->painter_data = data;
    record->picture_width = width;
    record->picture_height = height;
    picture_size_take(*record, width, height);
    gtk_widget_queue_draw(record->input);
    return 1;
}

int gadget_state_get(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    switch (record->kind) {
    case GADGET_COMBO_BOX:
        return gtk_combo_box_get_active(GTK_COMBO_BOX(record->input));
    case GADGET_CHECKBOX:
    case GADGET_OPTION:
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(record->input)) ? 1 : 0;
    case GADGET_SPIN:
        // Typed text counts once it is read: what the user sees is what
        // the program gets.
        gtk_spin_button_update(GTK_SPIN_BUTTON(record->input));
        return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(record->input));
    case GADGET_TRACKBAR:
        return static_cast<int>(gtk_range_get_value(GTK_RANGE(record->input)));
    default:
        return 0;
    }
}

std::string gadget_text_get(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return "";
    switch (record->kind) {
    case GADGET_BUTTON:
    case GADGET_CHECKBOX:
    case GADGET_OPTION:
        return text_from_utf8(gtk_button_get_label(GTK_BUTTON(record->input)));
    case GADGET_TEXT:
        return text_from_utf8(gtk_label_get_text(GTK_LABEL(record->input)));
    case GADGET_STRING:
    case GADGET_SPIN:
        return text_from_utf8(gtk_entry_get_text(GTK_ENTRY(record->input)));
    case GADGET_COMBO_BOX:
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(record->input)); GTK_IS_ENTRY(entry))
            return text_from_utf8(gtk_entry_get_text(GTK_ENTRY(entry)));
        else {
            gchar* text = gtk_combo_box_get_active_text(GTK_COMBO_BOX(record->input));
            std::string result = text_from_utf8(text);
            g_free(text);
            return result;
        }
    default:
        return "";
    }
}

int gadget_text_set(int number, const std::string& text)
{
    return gadget_text_set_utf8(number, text_to_utf8(text));
}

int gadget_text_set_utf8(int number, const std::string& utf8)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    switch (record->kind) {
    case GADGET_BUTTON:
    case GADGET_CHECKBOX:
    case GADGET_OPTION:
        gtk_button_set_label(GTK_BUTTON(record->input), utf8.c_str());
        gadget_size_apply(*record);
        return 1;
    case GADGET_TEXT: {
        // A carriage return breaks the line.
        std::string lines = utf8;
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        gtk_label_set_text(GTK_LABEL(record->input), lines.c_str());
        gadget_size_apply(*record);
        return 1;
    }
    case GADGET_STRING:
        gtk_entry_set_text(GTK_ENTRY(record->input), utf8.c_str());
        return 1;
    case GADGET_COMBO_BOX:
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(record->input)); GTK_IS_ENTRY(entry)) {
            gtk_entry_set_text(GTK_ENTRY(entry), utf8.c_str());
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int gadget_text_show(int number, const std::string& text)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    record->quiet = true;
    const int result = gadget_text_set(number, text);
    record->quiet = false;
    return result;
}

namespace {

// The widget that takes the keyboard focus for the gadget.
GtkWidget* focus_widget_of(const GadgetRecord& record)
{
    if (record.kind == GADGET_COMBO_BOX)
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(record.input)); GTK_IS_ENTRY(entry))
            return entry;
    return record.input;
}

}  // namespace

int gadget_focus_set(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    gtk_widget_grab_focus(focus_widget_of(*record));
    return 1;
}

int gadget_has_focus(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record && gtk_widget_is_focus(focus_widget_of(*record)) ? 1 : 0;
}

int gadget_default_set(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_BUTTON)
        return 0;
    gtk_widget_set_can_default(record->input, TRUE);
    gtk_widget_grab_default(record->input);
    return 1;
}

int gadget_hide(int number, int hidden)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    // Called on every pass of the main loop: touch GTK only on a change.
    if (record->hidden != (hidden != 0)) {
        record->hidden = hidden != 0;
        if (record->hidden)
            gtk_widget_hide(record->outer);
        else
            gtk_widget_show(record->outer);
    }
    return 1;
}

int gadget_accessible_name_set(int number, const std::string& text)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    atk_object_set_name(gtk_widget_get_accessible(record->input), text_to_utf8(text).c_str());
    return 1;
}

int gadget_resize(int number, int x, int y, int width, int height)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    GadgetGeometry& g = record->geometry;
    const int new_x = x == TOOLKIT_KEEP ? g.x : x;
    const int new_y = y == TOOLKIT_KEEP ? g.y : y;
    const int new_width = width == TOOLKIT_KEEP ? g.width : width;
    const int new_height = height == TOOLKIT_KEEP ? g.height : height;
    if (new_x != g.x || new_y != g.y) {
        g.x = new_x;
        g.y = new_y;
        container_move(record->container, record->outer, g.x, g.y);
    }
    if (new_width > 0 && new_height > 0) {
        g.width = new_width;
        g.height = new_height;
        gtk_widget_set_size_request(record->outer, std::max(g.width, record->text_width),
                                    std::max(g.height, record->text_height));
        if (record->kind == GADGET_IMAGE)
            gtk_widget_set_size_request(record->input, -1, -1);
    }
    return 1;
}

int gadget_list_use(GtkWidget* window)
{
    const int number = window_number_of(window);
    if (number < 0)
        return 0;
    current_list = GadgetList{window_gadget_area(number), number, -1};
    outer_lists.clear();
    return 1;
}

void gadget_list_close()
{
    if (outer_lists.empty())
        return;
    current_list = outer_lists.back();
    outer_lists.pop_back();
}

GadgetGeometry gadget_geometry(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record ? record->geometry : GadgetGeometry{0, 0, 0, 0};
}

GadgetExtent gadgets_text_extent(int window)
{
    GadgetExtent extent{0, 0};
    for (const GadgetRecord& record : gadgets) {
        if (!record.outer || record.window != window || record.parent >= 0 ||
            record.text_width <= 0)
            continue;
        extent.right = std::max(extent.right, record.geometry.x + record.text_width);
        extent.bottom = std::max(extent.bottom, record.geometry.y + record.text_height);
    }
    return extent;
}

GadgetKind gadget_kind(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record ? record->kind : GADGET_NONE;
}

int gadget_is_hidden(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record && record->hidden ? 1 : 0;
}

GtkWidget* gadget_widget(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record ? record->input : nullptr;
}

void gadgets_destroy_window(int window)
{
    for (std::size_t i = 0; i < gadgets.size(); ++i)
        if (gadgets[i].outer && gadgets[i].window == window)
            gadget_destroy(static_cast<int>(i));
    if (current_list.window == window) {
        current_list = GadgetList{};
        outer_lists.clear();
    }
}
