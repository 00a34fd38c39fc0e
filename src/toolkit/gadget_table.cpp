/*
 * Keeps the table of gadgets, indexed by number, and the current gadget list with its stack of
 * outer lists. A slot counts as a gadget only while its outer widget is set. gadget_record is the
 * lookup that applies this rule, and gadget_destroy clears a slot back to empty after destroying
 * its widgets, the gadgets of a scroll area first. gadget_table_init sizes the table and registers
 * window listeners, so opening a window makes its gadget area current and closing one destroys its
 * gadgets.
 */
#include "toolkit/gadget_table.h"

std::vector<GadgetRecord> gadget_table;
GadgetList current_gadget_list;
std::vector<GadgetList> outer_gadget_lists;
int last_gadget_made = -1;

namespace {

// A window just opened: its gadget area becomes the current list.
void gadget_list_use_opened(int window)
{
    gadget_list_use(window_handle(window));
}

}  // namespace

GadgetRecord* gadget_record(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= gadget_table.size())
        return nullptr;
    GadgetRecord* record = &gadget_table[static_cast<std::size_t>(number)];
    // A slot with no outer widget is an empty slot, so it gives null like a number out of range.
    return record->outer ? record : nullptr;
}

void gadget_destroy(int number)
{
    GadgetRecord* record = gadget_record(number);
    if (!record)
        return;
    // The children go first: each live gadget whose parent is this number, which means each gadget
    // inside this scroll area.
    for (std::size_t i = 0; i < gadget_table.size(); ++i)
        if (gadget_table[i].outer && gadget_table[i].parent == number)
            gadget_destroy(static_cast<int>(i));
    record = gadget_record(number);
    // While this scroll area's inner area is the current list, the list that was current before it
    // becomes current again.
    if (current_gadget_list.owner == number)
        gadget_list_close();
    // This is set before the widgets are destroyed, so any signal they emit while going posts no
    // event.
    record->dying = true;
    GtkWidget* outer = record->outer;
    GdkPixbuf* image = record->image;
    gtk_widget_destroy(outer);
    if (image)
        g_object_unref(image);
    gadget_table[static_cast<std::size_t>(number)] = GadgetRecord{};
}

void gadget_table_init()
{
    // There are 32 slots to start with; gadget_begin grows the table for higher numbers.
    gadget_table.assign(32, GadgetRecord{});
    current_gadget_list = GadgetList{};
    outer_gadget_lists.clear();
    last_gadget_made = -1;
    window_listener_add(
        WindowListener{gadget_list_use_opened, gadgets_destroy_window, gadgets_text_reach});
}

int gadget_list_use(GtkWidget* window)
{
    const int number = window_number_of(window);
    if (number < 0)
        return 0;
    current_gadget_list = GadgetList{window_gadget_area(number), number, -1};
    // Any scroll areas left open in the previous list are forgotten.
    outer_gadget_lists.clear();
    return 1;
}

void gadget_list_close()
{
    if (outer_gadget_lists.empty())
        return;
    current_gadget_list = outer_gadget_lists.back();
    outer_gadget_lists.pop_back();
}

GadgetGeometry gadget_geometry(int number)
{
    GadgetRecord* record = gadget_record(number);
    return record ? record->geometry : GadgetGeometry{0, 0, 0, 0};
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
    for (std::size_t i = 0; i < gadget_table.size(); ++i)
        if (gadget_table[i].outer && gadget_table[i].window == window)
            gadget_destroy(static_cast<int>(i));
    if (current_gadget_list.window == window) {
        current_gadget_list = GadgetList{};
        outer_gadget_lists.clear();
    }
}
