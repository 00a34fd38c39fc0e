// Numbered image slots held as plain 8-bit RGB memory.
//
// Every slot's pixels live in one malloc'd block of tightly packed rows
// (width * 3 bytes each, red, green, blue), wrapped by a GdkPixbuf that owns
// it. The pixbuf is the display handle: an image gadget shows the slot's own
// memory, and since the pixbuf frees the block only when its last reference
// goes, a widget still showing a released image never reads freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "toolkit/colour.h"

typedef struct _GdkPixbuf GdkPixbuf;

enum ImageSlot {
    WORK_IMAGE = 0,
    VIEW_IMAGE = 1,
    PREVIEW_IMAGE = 2,
    PREVIEW_SOURCE_IMAGE = 3,
    // Where a file is loaded before it replaces the working image, so that
    // a load that fails leaves the working image as it was.
    LOAD_IMAGE = 4,
};

// Widths and heights are signed 16-bit values in the store.
constexpr int IMAGE_MAX_SIDE = 32767;

struct PixelBufferFree {
    void operator()(std::uint8_t* pixels) const { std::free(pixels); }
};
// Pixel memory that can be handed to the store without a copy.
using PixelBuffer = std::unique_ptr<std::uint8_t[], PixelBufferFree>;

// True when width x height is a size the store can hold (1..32767 each way).
bool image_size_is_valid(long long width, long long height);
// Uninitialised RGB memory for width x height pixels; null when the size is
// not valid or memory runs out. Large blocks that images or
// pixel_buffer_release gave back are used again before new memory is asked
// for, since touching fresh memory costs a page fault per page.
PixelBuffer pixel_buffer_allocate(int width, int height);
// The same, every byte 0. Fresh memory from the system is zero already and
// is not written here: its pages are first touched by whoever fills them.
PixelBuffer pixel_buffer_allocate_zeroed(int width, int height);
// Gives back memory that holds at least width x height pixels (as from
// pixel_buffer_allocate with that size), to be used again.
void pixel_buffer_release(PixelBuffer pixels, int width, int height);

// Gives the blocks kept for reuse back to the system.
void pixel_spares_release();

// Asks for huge pages under a fresh large block that is about to be
// filled: one fault per 2 MiB instead of per 4 KiB. A refusal only costs
// speed.
void memory_huge_pages_advise(void* block, std::size_t bytes);

void image_store_init();
void image_store_shutdown();

int image_is_valid(int slot);
void image_free(int slot);
int image_copy(int source, int target);
// Hands source's image to target without copying it: target's old image is
// released, source is left empty and target gets a new stamp. Slots that
// showed target's old pixels (image_share) keep showing them. 0 when source
// is empty (target is then left alone).
int image_move(int source, int target);
// Makes target show source's pixels without copying them: the same size,
// the same pixels and the same display handle, at no cost in memory. Until
// one of the two gets a new image or is released, the target shows the
// source's pixels, changes made through the source included (each gives the
// target a new stamp too); writing to the target (image_pixels, a drawing)
// first gives it a copy of its own, so the source never changes through it.
// A source that itself shares another slot's pixels is followed the same
// way: when it gets its copy of its own, the target shows that copy.
// 0 when source is empty (target is then left alone).
int image_share(int source, int target);
int image_width(int slot);
int image_height(int slot);
// 0 (null) for an empty slot; a new handle after every re-creation.
GdkPixbuf* image_handle(int slot);

// Creates an image of the given size with undefined pixels; 0 on a bad size
// or when memory runs out (the slot is then empty).
int image_create(int slot, int width, int height);
// Makes the slot's image from pixels (width * 3 bytes per row, no gaps),
// taking ownership of them. 0 on a bad size (the slot is then empty).
int image_adopt(int slot, PixelBuffer pixels, int width, int height);
// The slot's pixel rows (stride width * 3), or null for an empty slot.
// Handing out writable memory counts as a change of the slot (see
// image_stamp): write through the pointer before the action ends.
std::uint8_t* image_pixels(int slot);
// The same rows for reading only; does not count as a change.
const std::uint8_t* image_pixels_read(int slot);

// A number that changes whenever the slot's pixels or size may have changed:
// a new image (create, adopt, copy, resize), a release, image_pixels, and the
// beginning and end of a drawing on the slot. Stamps are never reused, by any
// slot, so equal stamps mean the very same content. 0 for an empty slot.
// Writing through image_handle's pixbuf is not seen: the handle is for display.
std::uint64_t image_stamp(int slot);

// Per-pixel access to one drawing target at a time. pixel_read and
// pixel_write are plain memory accesses; outside the image they do nothing.
struct DrawingTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};
extern DrawingTarget drawing_target;

void drawing_begin(int slot);
void drawing_end();

inline Colour pixel_read(int x, int y)
{
    const DrawingTarget& t = drawing_target;
    if (x < 0 || y < 0 || x >= t.width || y >= t.height)
        return 0;
    const std::uint8_t* p = t.pixels + (static_cast<std::size_t>(y) * t.width + x) * 3;
    return colour_rgb(p[0], p[1], p[2]);
}

inline void pixel_write(int x, int y, Colour colour)
{
    const DrawingTarget& t = drawing_target;
    if (x < 0 || y < 0 || x >= t.width || y >= t.height)
        return;
    std::uint8_t* p = t.pixels + (static_cast<std::size_t>(y) * t.width + x) * 3;
    p[0] = static_cast<std::uint8_t>(colour_red(colour));
    p[1] = static_cast<std::uint8_t>(colour_green(colour));
    p[2] = static_cast<std::uint8_t>(colour_blue(colour));
}
