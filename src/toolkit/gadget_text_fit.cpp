#include "toolkit/gadget_table.h"

#include <algorithm>

namespace {

bool gadget_shows_text(GadgetKind kind)
{
    return kind == GADGET_BUTTON || kind == GADGET_CHECKBOX || kind == GADGET_OPTION ||
           kind == GADGET_TEXT;
}

}  // namespace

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

GadgetExtent gadgets_text_extent(int window)
{
    GadgetExtent extent{0, 0};
    for (const GadgetRecord& record : gadget_table) {
        if (!record.outer || record.window != window || record.parent >= 0 ||
            record.text_width <= 0)
            continue;
        extent.right = std::max(extent.right, record.geometry.x + record.text_width);
        extent.bottom = std::max(extent.bottom, record.geometry.y + record.text_height);
    }
    return extent;
}

WindowReach gadgets_text_reach(int window)
{
    const GadgetExtent extent = gadgets_text_extent(window);
    return WindowReach{extent.right, extent.bottom};
}
