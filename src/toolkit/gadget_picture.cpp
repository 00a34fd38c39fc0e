#include "toolkit/gadget_table.h"

#include <algorithm>
#include <cstdint>

namespace {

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

// The gadget takes the picture's size, so a scroll area scrolls over it.
void picture_size_take(const GadgetRecord& record, int width, int height)
{
    gtk_widget_set_size_request(record.outer, -1, -1);
    gtk_widget_set_size_request(record.input, width, height);
}

}  // namespace

gboolean gadget_picture_expose(GtkWidget* widget, GdkEventExpose* event, gpointer data)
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
