/*
 * Builds a dialog's gadgets from a table of GadgetRow entries, making one toolkit call per row in
 * table order, chosen by the row's kind. Labels come from the text catalogue. String fields take
 * their starting text from the caller's content callback, which is given the gadget number.
 */
#include "dialogs/gadget_rows.h"

#include "toolkit/gadgets.h"
#include "toolkit/image_store.h"

namespace {

std::string row_text(const GadgetRow& row)
{
    // NO_TEXT gives an empty label instead of a catalogue lookup.
    return row.text == NO_TEXT ? std::string() : text(row.text);
}

void gadget_row_build(const GadgetRow& row, const std::function<std::string(int)>& content)
{
    switch (row.kind) {
    case ROW_BUTTON:
        button_gadget(row.number, row.x, row.y, row.width, row.height, row_text(row));
        return;
    case ROW_CHECKBOX:
        checkbox_gadget(row.number, row.x, row.y, row.width, row.height, row_text(row));
        return;
    case ROW_OPTION:
        option_gadget(row.number, row.x, row.y, row.width, row.height, row_text(row));
        return;
    case ROW_TEXT:
        text_gadget(row.number, row.x, row.y, row.width, row.height, row_text(row), row.flags);
        return;
    case ROW_STRING:
        string_gadget(row.number, row.x, row.y, row.width, row.height,
                      content ? content(row.number) : std::string());
        return;
    case ROW_SPIN:
        spin_gadget(row.number, row.x, row.y, row.width, row.height, row.minimum, row.maximum,
                    row.flags);
        // A spin box that follows another gadget starts at that gadget's state. The followed
        // gadget must therefore already exist when this row is built, for example from an earlier
        // row.
        if (row.follows != NO_GADGET)
            gadget_state_set(row.number, gadget_state_get(row.follows));
        return;
    case ROW_TRACKBAR:
        trackbar_gadget(row.number, row.x, row.y, row.width, row.height, row.minimum, row.maximum);
        return;
    case ROW_PREVIEW:
        image_gadget(row.number, row.x, row.y, row.width, row.height, image_handle(PREVIEW_IMAGE),
                     row.flags);
        return;
    }
}

}  // namespace

void gadget_rows_build(const GadgetRow* rows, std::size_t count,
                       const std::function<std::string(int)>& content)
{
    for (std::size_t i = 0; i < count; ++i)
        gadget_row_build(rows[i], content);
}
