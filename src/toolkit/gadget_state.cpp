/*
 * Reads and changes gadget state through the record that gadget_record finds for a number. Each
 * function returns 0 when there is no record or the gadget's kind does not support the operation,
 * and 1 (or the value read) otherwise. Text passes between program text and GTK's UTF-8 through
 * the text codec. The record's input widget is what the user operates. outer is what gets
 * positioned, sized and hidden inside container. Label changes go through gadget_size_apply so the
 * gadget's size follows its text.
 */
#include "toolkit/gadget_table.h"

#include <algorithm>

#include "toolkit/text_codec.h"

namespace {

void container_move(GtkWidget* container, GtkWidget* widget, int x, int y)
{
    // Any container that is not a GtkLayout is treated as a GtkFixed.
    if (GTK_IS_LAYOUT(container))
        gtk_layout_move(GTK_LAYOUT(container), widget, x, y);
    else
        gtk_fixed_move(GTK_FIXED(container), widget, x, y);
}

// The widget that takes the keyboard focus for the gadget.
GtkWidget* focus_widget_of(const GadgetRecord& record)
{
    // An editable combo box takes typing in its entry child, so focus goes there; every other kind
    // uses input.
    if (record.kind == GADGET_COMBO_BOX)
        if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(record.input)); GTK_IS_ENTRY(entry))
            return entry;
    return record.input;
}

}  // namespace

int gadget_item_add(int number, int position, const std::string& text)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_COMBO_BOX)
        return 0;
    const std::string utf8 = text_to_utf8(text);
    // A negative position appends the item; any other value inserts it at that index.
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
        // The state is the item's index; -1 leaves no item active.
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
        // The changed handler is blocked around the set, so it does not run for a value the
        // program set itself. The other kinds set their value with their handlers running.
        g_signal_handler_block(record->input, record->changed_handler);
        gtk_range_set_value(GTK_RANGE(record->input), state);
        g_signal_handler_unblock(record->input, record->changed_handler);
        return 1;
    default:
        return 0;
    }
}

int gadget_state_get(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    switch (record->kind) {
    case GADGET_COMBO_BOX:
        // Gives -1 when no item is active.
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
        // The range's value is cut toward zero: 3.7 gives 3.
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
        // An editable combo gives what is typed in its entry, even text that is not one of its
        // items. Otherwise it gives the active item's text, which GTK allocates and which is freed
        // here.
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
        // A new label may need a different size, so the gadget's size is applied again.
        gadget_size_apply(*record);
        return 1;
    case GADGET_TEXT: {
        // A carriage return breaks the line.
        std::string lines = utf8;
        // "a\r\nb" becomes "a\n\nb", which is two line breaks.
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
        // A combo box without an entry has no free text to set; its state is its selected index.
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
    // record->quiet is true only while gadget_text_set runs, and is cleared afterwards whatever
    // that call returns.
    record->quiet = true;
    const int result = gadget_text_set(number, text);
    record->quiet = false;
    return result;
}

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
    // GTK lets a widget grab the default only after it has been allowed to be one.
    gtk_widget_set_can_default(record->input, TRUE);
    gtk_widget_grab_default(record->input);
    return 1;
}

int gadget_return_own(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record || record->kind != GADGET_BUTTON)
        return 0;
    // While this button has focus, Return activates it instead of the window's default widget.
    gtk_widget_set_receives_default(record->input, TRUE);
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
    // This sets the name that accessibility tools read for the input widget; the visible label is
    // left unchanged.
    atk_object_set_name(gtk_widget_get_accessible(record->input), text_to_utf8(text).c_str());
    return 1;
}

int gadget_resize(int number, int x, int y, int width, int height)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return 0;
    GadgetGeometry& g = record->geometry;
    // Each argument equal to TOOLKIT_KEEP keeps the stored value independently of the others.
    const int new_x = x == TOOLKIT_KEEP ? g.x : x;
    const int new_y = y == TOOLKIT_KEEP ? g.y : y;
    const int new_width = width == TOOLKIT_KEEP ? g.width : width;
    const int new_height = height == TOOLKIT_KEEP ? g.height : height;
    // The widget is moved only when the position actually changes.
    if (new_x != g.x || new_y != g.y) {
        g.x = new_x;
        g.y = new_y;
        container_move(record->container, record->outer, g.x, g.y);
    }
    // A width or height of zero or less leaves the size unchanged: (KEEP, KEEP, 0, 50) only moves
    // the gadget.
    if (new_width > 0 && new_height > 0) {
        g.width = new_width;
        g.height = new_height;
        // The request never falls below the text's size: a 40x20 geometry with text_width 60
        // requests 60x20.
        gtk_widget_set_size_request(record->outer, std::max(g.width, record->text_width),
                                    std::max(g.height, record->text_height));
        // This clears the picture size that gadget_picture.cpp gave input, so the geometry set
        // here governs the gadget instead of the picture.
        if (record->kind == GADGET_IMAGE)
            gtk_widget_set_size_request(record->input, -1, -1);
    }
    return 1;
}
