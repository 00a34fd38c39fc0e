#include "toolkit/image_store.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

DrawingTarget drawing_target;

namespace {

struct ImageRecord {
    GdkPixbuf* pixbuf = nullptr;  // owns the pixel memory
    int width = 0;
    int height = 0;
    std::uint64_t stamp = 0;
    // Shows another slot's pixels (image_share): the pixbuf is that slot's.
    bool borrowed = false;
    // The slot it was shared from and follows, until either gets a new
    // image or is released; -1 for none.
    int follows = -1;
};

std::vector<ImageRecord> slots;
// The slot that drawing_target points into, or -1.
int drawing_slot = -1;
// 64 bits: a change per nanosecond would take centuries to wrap.
std::uint64_t last_stamp = 0;
// Set by the tests only (image_store_fault.h): every pixel block is refused.
bool blocks_refused = false;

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

// Large pixel blocks released by images are kept for the next allocation of
// a similar size instead of going back to the system. Memory the system
// hands out afresh costs a page fault per page on first touch, which on
// some virtual machines costs more than the operation that fills it: a
// quarter turn or a zoom change of a 24-megapixel image would mostly wait
// for faults. Small blocks are left to malloc, which recycles them anyway.
struct SpareBlock {
    PixelBuffer pixels;
    std::size_t bytes;  // at least this many are usable
};

const std::size_t SPARE_MIN_BYTES = std::size_t{4} << 20;
const std::size_t SPARE_COUNT = 2;
// Oldest first; none kept between image_store_shutdown and image_store_init.
// The list owns its blocks: whatever it holds at the process's end is freed
// with it.
std::vector<SpareBlock> spare_blocks;
bool spares_kept = false;

// What the block can hold: at least `bytes`, and all it was made with when
// it served a smaller image on the way, so that it can serve its first
// size again.
std::size_t block_bytes(std::uint8_t* pixels, std::size_t bytes)
{
#if defined(__GLIBC__)
    return std::max(bytes, malloc_usable_size(pixels));
#else
    (void)pixels;
    return bytes;
#endif
}

void spare_block_keep(std::uint8_t* pixels, std::size_t bytes)
{
    PixelBuffer block(pixels);
    if (!block || !spares_kept)
        return;
    bytes = block_bytes(pixels, bytes);
    if (bytes < SPARE_MIN_BYTES)
        return;
    if (spare_blocks.size() == SPARE_COUNT)
        spare_blocks.erase(spare_blocks.begin());
    spare_blocks.push_back(SpareBlock{std::move(block), bytes});
}

// The smallest spare block that holds `bytes` without wasting more than as
// much again, or null.
std::uint8_t* spare_block_take(std::size_t bytes)
{
    auto best = spare_blocks.end();
    for (auto block = spare_blocks.begin(); block != spare_blocks.end(); ++block)
        if (block->bytes >= bytes && block->bytes / 2 <= bytes &&
            (best == spare_blocks.end() || block->bytes < best->bytes))
            best = block;
    if (best == spare_blocks.end())
        return nullptr;
    std::uint8_t* pixels = best->pixels.release();
    spare_blocks.erase(best);
    return pixels;
}

void spare_blocks_free()
{
    spare_blocks.clear();
}

std::size_t pixel_bytes(int width, int height)
{
    // At most 32767 * 32767 * 3 bytes: fits size_t on every platform we build for.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// The pixbuf's destroy function; data holds the image's size in bytes,
// which the block (from any malloc) holds at least.
void release_pixels(guchar* pixels, gpointer data)
{
    spare_block_keep(pixels, reinterpret_cast<std::uintptr_t>(data));
}

// A pixbuf that owns the pixels from now on; null (the pixels kept) when
// GdkPixbuf refuses them.
GdkPixbuf* pixbuf_adopt(PixelBuffer& pixels, int width, int height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        pixels.get(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3, release_pixels,
        reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(pixel_bytes(width, height))));
    if (pixbuf)
        pixels.release();
    return pixbuf;
}

int record_slot(const ImageRecord& record)
{
    return static_cast<int>(&record - slots.data());
}

void record_release(ImageRecord& record)
{
    if (drawing_slot >= 0 && &record == &slots[static_cast<std::size_t>(drawing_slot)])
        drawing_end();
    if (record.pixbuf)
        g_object_unref(record.pixbuf);
    record = ImageRecord{};
    const int slot = record_slot(record);
    for (ImageRecord& other : slots)
        if (other.follows == slot)
            other.follows = -1;
}

// The slots that show `slot`'s pixels through sharing, directly or through
// one another, move with it from `from` to its own copy `to`.
void followers_move(int slot, GdkPixbuf* from, GdkPixbuf* to)
{
    for (ImageRecord& other : slots)
        if (other.borrowed && other.follows == slot && other.pixbuf == from) {
            g_object_ref(to);
            g_object_unref(from);
            other.pixbuf = to;
            other.stamp = stamp_next();
            followers_move(record_slot(other), from, to);
        }
}

// Before the pixels of `record` are written: a slot that borrows them from
// another gets its own copy first, so the owner's pixels stay as they are;
// an owner's borrowers see the change, so their stamps change with it.
// False when the copy cannot be made.
bool record_write_prepare(ImageRecord& record)
{
    if (record.borrowed) {
        PixelBuffer own = pixel_buffer_allocate(record.width, record.height);
        if (!own)
            return false;
        std::memcpy(own.get(), gdk_pixbuf_get_pixels(record.pixbuf),
                    pixel_bytes(record.width, record.height));
        GdkPixbuf* pixbuf = pixbuf_adopt(own, record.width, record.height);
        if (!pixbuf)
            return false;
        followers_move(record_slot(record), record.pixbuf, pixbuf);
        g_object_unref(record.pixbuf);
        record.pixbuf = pixbuf;
        record.borrowed = false;
        record.follows = -1;
        return true;
    }
    for (ImageRecord& other : slots)
        if (other.borrowed && other.pixbuf == record.pixbuf)
            other.stamp = stamp_next();
    return true;
}

}  // namespace

// On virtual machines that hand freed small pages back to the host, huge
// pages are the difference between seconds and milliseconds for a
// 24-megapixel zoom.
void memory_huge_pages_advise(void* block, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

bool image_size_is_valid(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

namespace {

// A spare block when one fits, else fresh memory; zeroed on request, where
// fresh pages from calloc are zero already and are not written.
PixelBuffer pixel_block(int width, int height, bool zeroed)
{
    if (!image_size_is_valid(width, height) || blocks_refused)
        return nullptr;
    const std::size_t bytes = pixel_bytes(width, height);
    if (std::uint8_t* spare = spare_block_take(bytes)) {
        if (zeroed)
            std::memset(spare, 0, bytes);
        return PixelBuffer(spare);
    }
    PixelBuffer pixels(static_cast<std::uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)));
    if (pixels && bytes >= SPARE_MIN_BYTES)
        memory_huge_pages_advise(pixels.get(), bytes);
    return pixels;
}

}  // namespace

PixelBuffer pixel_buffer_allocate(int width, int height)
{
    return pixel_block(width, height, false);
}

PixelBuffer pixel_buffer_allocate_zeroed(int width, int height)
{
    return pixel_block(width, height, true);
}

void pixel_buffer_release(PixelBuffer pixels, int width, int height)
{
    if (image_size_is_valid(width, height))
        spare_block_keep(pixels.release(), pixel_bytes(width, height));
}

void pixel_spares_release()
{
    spare_blocks_free();
}

void image_store_init()
{
    drawing_end();
    for (ImageRecord& record : slots)
        record_release(record);
    slots.assign(16, ImageRecord{});
    spares_kept = true;
}

void image_store_shutdown()
{
    drawing_end();
    spares_kept = false;
    for (ImageRecord& record : slots)
        record_release(record);
    slots.clear();
    spare_blocks_free();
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
    GdkPixbuf* pixbuf = pixbuf_adopt(pixels, width, height);
    if (!pixbuf)
        return 0;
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
    std::memcpy(pixels.get(), gdk_pixbuf_get_pixels(from->pixbuf), pixel_bytes(width, height));
    return image_adopt(target, std::move(pixels), width, height);
}

int image_move(int source, int target)
{
    if (!image_record(source) || target < 0)
        return 0;
    if (source == target)
        return 1;
    if (static_cast<std::size_t>(target) >= slots.size())
        slots.resize(static_cast<std::size_t>(target) + 1);
    // Read the source afresh: its record may have moved as the table grew.
    ImageRecord& from = slots[static_cast<std::size_t>(source)];
    if (drawing_slot == source)
        drawing_end();
    ImageRecord& to = slots[static_cast<std::size_t>(target)];
    record_release(to);
    to = from;
    to.stamp = stamp_next();
    from = ImageRecord{};
    return 1;
}

int image_share(int source, int target)
{
    const ImageRecord* from = image_record(source);
    if (!from || target < 0)
        return 0;
    if (source == target)
        return 1;
    if (static_cast<std::size_t>(target) >= slots.size())
        slots.resize(static_cast<std::size_t>(target) + 1);
    // The source's record may move when the table grows: read it afresh.
    from = image_record(source);
    GdkPixbuf* pixbuf = from->pixbuf;
    const int width = from->width;
    const int height = from->height;
    g_object_ref(pixbuf);
    ImageRecord& to = slots[static_cast<std::size_t>(target)];
    record_release(to);
    to = ImageRecord{pixbuf, width, height, stamp_next(), true, source};
    return 1;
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
    if (!record || !record_write_prepare(*record))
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
    ImageRecord* record = image_record(slot);
    if (record && record_write_prepare(*record)) {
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

void pixel_blocks_refuse(bool refuse)
{
    blocks_refused = refuse;
}
