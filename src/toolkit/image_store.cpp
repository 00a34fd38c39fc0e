#include "toolkit/image_store.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <vector>

DrawingTarget drawing_target;

namespace {

struct ImageRecord {
    GdkPixbuf* pixbuf = nullptr;  // owns the pixel memory
    int width = 0;
    int height = 0;
    std::uint64_t stamp = 0;
};

std::vector<ImageRecord> slots;
// The slot that drawing_target points into, or -1.
int drawing_slot = -1;
// 64 bits: a change per nanosecond would take centuries to wrap.
std::uint64_t last_stamp = 0;

std::uint64_t stamp_next()
{
    return ++last_stamp;
}

ImageRecord* image_record(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size())
        return nullptr;
    ImageRecord* record = &slots[static_cast<std::size_t>(slot)];
    return record->pixbuf ? record : nullptr;
}

void release_pixels(guchar* pixels, gpointer)
{
    std::free(pixels);
}

void record_release(ImageRecord& record)
{
    if (drawing_target.pixels && record.pixbuf &&
        drawing_target.pixels == gdk_pixbuf_get_pixels(record.pixbuf))
        drawing_end();
    if (record.pixbuf)
        g_object_unref(record.pixbuf);
    record = ImageRecord{};
}

}  // namespace

bool image_size_is_valid(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

PixelBuffer pixel_buffer_allocate(int width, int height)
{
    if (!image_size_is_valid(width, height))
        return nullptr;
    // At most 32767 * 32767 * 3 bytes: fits size_t on every platform we build for.
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    return PixelBuffer(static_cast<std::uint8_t*>(std::malloc(bytes)));
}

void image_store_init()
{
    drawing_end();
    for (ImageRecord& record : slots)
        record_release(record);
    slots.assign(16, ImageRecord{});
}

void image_store_shutdown()
{
    drawing_end();
    for (ImageRecord& record : slots)
        record_release(record);
    slots.clear();
}

int image_is_valid(int slot)
{
    return image_record(slot) != nullptr;
}

void image_free(int slot)
{
    if (ImageRecord* record = image_record(slot))
        record_release(*record);
}

int image_adopt(int slot, PixelBuffer pixels, int width, int height)
{
    if (slot < 0)
        return 0;
    if (static_cast<std::size_t>(slot) >= slots.size())
        slots.resize(static_cast<std::size_t>(slot) + 1);
    record_release(slots[static_cast<std::size_t>(slot)]);
    if (!pixels || !image_size_is_valid(width, height))
        return 0;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.get(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                                 height, width * 3, release_pixels, nullptr);
    if (!pixbuf)
        return 0;
    pixels.release();
    slots[static_cast<std::size_t>(slot)] = ImageRecord{pixbuf, width, height, stamp_next()};
    return 1;
}

int image_create(int slot, int width, int height)
{
    PixelBuffer pixels = pixel_buffer_allocate(width, height);
    if (!pixels) {
        image_free(slot);
        return 0;
    }
    return image_adopt(slot, std::move(pixels), width, height);
}

int image_copy(int source, int target)
{
    const ImageRecord* from = image_record(source);
    if (!from)
        return 0;
    if (source == target)
        return 1;
    const int width = from->width;
    const int height = from->height;
    PixelBuffer pixels = pixel_buffer_allocate(width, height);
    if (!pixels) {
        image_free(target);
        return 0;
    }
    std::memcpy(pixels.get(), gdk_pixbuf_get_pixels(from->pixbuf),
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    return image_adopt(target, std::move(pixels), width, height);
}

int image_width(int slot)
{
    const ImageRecord* record = image_record(slot);
    return record ? record->width : 0;
}

int image_height(int slot)
{
    const ImageRecord* record = image_record(slot);
    return record ? record->height : 0;
}

GdkPixbuf* image_handle(int slot)
{
    const ImageRecord* record = image_record(slot);
    return record ? record->pixbuf : nullptr;
}

std::uint8_t* image_pixels(int slot)
{
    ImageRecord* record = image_record(slot);
    if (!record)
        return nullptr;
    record->stamp = stamp_next();
    return gdk_pixbuf_get_pixels(record->pixbuf);
}

const std::uint8_t* image_pixels_read(int slot)
{
    const ImageRecord* record = image_record(slot);
    return record ? gdk_pixbuf_get_pixels(record->pixbuf) : nullptr;
}

std::uint64_t image_stamp(int slot)
{
    const ImageRecord* record = image_record(slot);
    return record ? record->stamp : 0;
}

void drawing_begin(int slot)
{
    drawing_end();
    if (ImageRecord* record = image_record(slot)) {
        record->stamp = stamp_next();
        drawing_target = DrawingTarget{gdk_pixbuf_get_pixels(record->pixbuf), record->width,
                                       record->height};
        drawing_slot = slot;
    }
}

void drawing_end()
{
    // Pixels written during the drawing are a change, whenever the stamp
    // was last read.
    if (ImageRecord* record = image_record(drawing_slot))
        record->stamp = stamp_next();
    drawing_slot = -1;
    drawing_target = DrawingTarget{};
}
