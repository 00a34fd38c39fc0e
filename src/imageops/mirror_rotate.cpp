#include "imageops/mirror_rotate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imageops/resize.h"
#include "toolkit/image_store.h"

namespace {

std::size_t row_bytes(int width)
{
    return static_cast<std::size_t>(width) * 3;
}

void mirror_left_right_rows(std::uint8_t* rgb, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        std::uint8_t* left = rgb + static_cast<std::size_t>(y) * row_bytes(w);
        std::uint8_t* right = left + row_bytes(w - 1);
        for (; left < right; left += 3, right -= 3) {
            std::uint8_t pixel[3];
            std::memcpy(pixel, left, 3);
            std::memcpy(left, right, 3);
            std::memcpy(right, pixel, 3);
        }
    }
}

void mirror_top_bottom_rows(std::uint8_t* rgb, int w, int h, std::uint8_t* spare_row)
{
    const std::size_t bytes = row_bytes(w);
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* top = rgb + static_cast<std::size_t>(y) * bytes;
        std::uint8_t* bottom = rgb + static_cast<std::size_t>(h - 1 - y) * bytes;
        std::memcpy(spare_row, top, bytes);
        std::memcpy(top, bottom, bytes);
        std::memcpy(bottom, spare_row, bytes);
    }
}

// Tiles small enough that the rows of one tile stay in the first-level
// cache while its columns are read.
const int TURN_TILE = 32;

// A quarter turn, tile by tile: the new row i is old column i read from the
// bottom up (clockwise) or old column W - 1 - i read from the top down.
void turn_tiles(const std::uint8_t* source, int w, int h, std::uint8_t* target, bool clockwise)
{
    const std::size_t new_row = row_bytes(h);
    for (int y0 = 0; y0 < h; y0 += TURN_TILE) {
        const int y1 = y0 + TURN_TILE < h ? y0 + TURN_TILE : h;
        for (int x0 = 0; x0 < w; x0 += TURN_TILE) {
            const int x1 = x0 + TURN_TILE < w ? x0 + TURN_TILE : w;
            for (int x = x0; x < x1; ++x) {
                const int i = clockwise ? x : w - 1 - x;
                std::uint8_t* out = target + static_cast<std::size_t>(i) * new_row;
                for (int y = y0; y < y1; ++y) {
                    const int j = clockwise ? h - 1 - y : y;
                    std::memcpy(out + j * 3, source + static_cast<std::size_t>(y) * row_bytes(w) + x * 3, 3);
                }
            }
        }
    }
}

}  // namespace

void mirror_rotate(int slot, int mode)
{
    const int w = image_width(slot);
    const int h = image_height(slot);
    if (!image_is_valid(slot))
        return;
    switch (mode) {
    case MIRROR_LEFT_RIGHT:
        mirror_left_right_rows(image_pixels(slot), w, h);
        return;
    case MIRROR_TOP_BOTTOM: {
        const std::unique_ptr<std::uint8_t[]> spare(new (std::nothrow) std::uint8_t[row_bytes(w)]);
        if (spare)
            mirror_top_bottom_rows(image_pixels(slot), w, h, spare.get());
        return;
    }
    case ROTATE_CLOCKWISE:
    case ROTATE_COUNTER_CLOCKWISE: {
        // Every pixel of the new image is written, so the new buffer
        // replaces the slot directly.
        PixelBuffer target = pixel_buffer_allocate(h, w);
        if (!target)
            return;
        turn_tiles(image_pixels_read(slot), w, h, target.get(), mode == ROTATE_CLOCKWISE);
        image_adopt(slot, std::move(target), h, w);
        return;
    }
    default:
        return;
    }
}

void mirror_rotate_reference(int slot, int mode)
{
    const int w = image_width(slot);
    const int h = image_height(slot);
    std::vector<Colour> copy(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto old = [&](int x, int y) { return copy[static_cast<std::size_t>(y) * w + x]; };
    drawing_begin(slot);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copy[static_cast<std::size_t>(y) * w + x] = pixel_read(x, y);
    if (mode == MIRROR_LEFT_RIGHT || mode == MIRROR_TOP_BOTTOM) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixel_write(x, y, mode == MIRROR_LEFT_RIGHT ? old(w - 1 - x, y) : old(x, h - 1 - y));
        drawing_end();
        return;
    }
    drawing_end();
    if (mode != ROTATE_CLOCKWISE && mode != ROTATE_COUNTER_CLOCKWISE)
        return;
    image_resize(slot, h, w);
    drawing_begin(slot);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            pixel_write(j, i, mode == ROTATE_CLOCKWISE ? old(i, h - 1 - j) : old(w - 1 - i, j));
    drawing_end();
}
