#include "imageops/mirror_rotate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imageops/resize.h"
#include "imageops/simd_level.h"
#include "toolkit/image_store.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::size_t row_bytes(int width)
{
    return static_cast<std::size_t>(width) * 3;
}

void mirror_row_plain(std::uint8_t* row, const std::uint8_t* copy, int w, int from)
{
    for (int x = from; x < w; ++x)
        std::memcpy(row + x * 3, copy + (w - 1 - x) * 3, 3);
}

#if defined(__x86_64__)

// Five pixels per step: 16 bytes read from the copy, the five pixels
// reversed by one byte shuffle, 16 bytes stored; the extra byte stored is
// overwritten by the next step. Returns the pixels done.
__attribute__((target("avx2"))) int mirror_row_avx2(std::uint8_t* row, const std::uint8_t* copy,
                                                    int w)
{
    const __m128i reverse = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 15);
    int x = 0;
    // A store covers bytes 3x .. 3x + 15, which must lie inside the row;
    // the load's last byte is the copy's padding byte at most.
    for (; 3 * x + 16 <= 3 * w; x += 5) {
        const __m128i five =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + (w - 5 - x) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 3), _mm_shuffle_epi8(five, reverse));
    }
    return x;
}

#endif

// Each row is copied aside (one byte longer, for the vector loads) and
// written back in reverse pixel order.
void mirror_left_right_rows(std::uint8_t* rgb, int w, int h, std::uint8_t* copy)
{
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = rgb + static_cast<std::size_t>(y) * row_bytes(w);
        std::memcpy(copy, row, row_bytes(w));
        int done = 0;
#if defined(__x86_64__)
        if (simd_level() >= SIMD_AVX2)
            done = mirror_row_avx2(row, copy, w);
#endif
        mirror_row_plain(row, copy, w, done);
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

// A quarter turn maps old (x, y) to the new row i = x (clockwise) or
// W - 1 - x, at the new column j = H - 1 - y (clockwise) or y.
struct Turn {
    const std::uint8_t* source;
    int w, h;
    std::uint8_t* target;
    bool clockwise;

    std::uint8_t* target_pixel(int x, int y) const
    {
        const int i = clockwise ? x : w - 1 - x;
        const int j = clockwise ? h - 1 - y : y;
        return target + (static_cast<std::size_t>(i) * h + j) * 3;
    }
    const std::uint8_t* source_pixel(int x, int y) const
    {
        return source + (static_cast<std::size_t>(y) * w + x) * 3;
    }
};

// Tiles small enough that the rows of one tile stay in the first-level
// cache while its columns are read and written.
const int TURN_TILE = 64;

// Turns the old pixels x0 <= x < x1, y0 <= y < y1, tile by tile.
void turn_region_plain(const Turn& turn, int x0, int x1, int y0, int y1)
{
    for (int ty = y0; ty < y1; ty += TURN_TILE)
        for (int tx = x0; tx < x1; tx += TURN_TILE)
            for (int x = tx; x < tx + TURN_TILE && x < x1; ++x)
                for (int y = ty; y < ty + TURN_TILE && y < y1; ++y)
                    std::memcpy(turn.target_pixel(x, y), turn.source_pixel(x, y), 3);
}

#if defined(__x86_64__)

// Eight pixels of a row (24 bytes, read without passing them) as eight
// 32-bit lanes: two overlapping 16-byte loads, then a byte shuffle in each
// half.
__attribute__((target("avx2"))) inline __m256i pixels8_load(const std::uint8_t* p)
{
    const __m256i both =
        _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                            5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(both, spread);
}

// Eight 32-bit lanes back to 24 bytes, stored exactly.
__attribute__((target("avx2"))) inline void pixels8_store(std::uint8_t* p, __m256i lanes)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// An 8 x 8 block of old pixels at (x0, y0). The rows are loaded bottom up
// for a clockwise turn, so that after the transpose each register holds a
// new row's eight pixels in the order they are stored.
__attribute__((target("avx2"))) inline void turn_block_avx2(const Turn& turn, int x0, int y0)
{
    __m256i r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = pixels8_load(turn.source_pixel(x0, turn.clockwise ? y0 + 7 - k : y0 + k));
    const __m256i a0 = _mm256_unpacklo_epi32(r[0], r[1]), a1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(r[2], r[3]), a3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi32(r[4], r[5]), a5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi32(r[6], r[7]), a7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
    const __m256i columns[8] = {
        _mm256_permute2x128_si256(b0, b4, 0x20), _mm256_permute2x128_si256(b1, b5, 0x20),
        _mm256_permute2x128_si256(b2, b6, 0x20), _mm256_permute2x128_si256(b3, b7, 0x20),
        _mm256_permute2x128_si256(b0, b4, 0x31), _mm256_permute2x128_si256(b1, b5, 0x31),
        _mm256_permute2x128_si256(b2, b6, 0x31), _mm256_permute2x128_si256(b3, b7, 0x31),
    };
    // columns[c] holds old column x0 + c; its first pixel goes to the
    // smallest new column of the block.
    const int y_first = turn.clockwise ? y0 + 7 : y0;
    for (int c = 0; c < 8; ++c)
        pixels8_store(turn.target_pixel(x0 + c, y_first), columns[c]);
}

// The 8 x 8 blocks of 0 <= x < x1, 0 <= y < y1 (multiples of 8), tile by
// tile.
__attribute__((target("avx2"))) void turn_blocks_avx2(const Turn& turn, int x1, int y1)
{
    for (int ty = 0; ty < y1; ty += TURN_TILE)
        for (int tx = 0; tx < x1; tx += TURN_TILE)
            for (int y = ty; y < ty + TURN_TILE && y < y1; y += 8)
                for (int x = tx; x < tx + TURN_TILE && x < x1; x += 8)
                    turn_block_avx2(turn, x, y);
}

#endif

void turn_pixels(const Turn& turn)
{
    int x_done = 0, y_done = 0;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2) {
        x_done = turn.w / 8 * 8;
        y_done = turn.h / 8 * 8;
        turn_blocks_avx2(turn, x_done, y_done);
    }
#endif
    // What the blocks left: the last columns of every row, then the last
    // rows under the blocks.
    turn_region_plain(turn, x_done, turn.w, 0, turn.h);
    turn_region_plain(turn, 0, x_done, y_done, turn.h);
}

}  // namespace

void mirror_rotate(int slot, int mode)
{
    const int w = image_width(slot);
    const int h = image_height(slot);
    if (!image_is_valid(slot))
        return;
    switch (mode) {
    case MIRROR_LEFT_RIGHT: {
        const std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow)
                                                       std::uint8_t[row_bytes(w) + 1]);
        if (copy)
            mirror_left_right_rows(image_pixels(slot), w, h, copy.get());
        return;
    }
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
        turn_pixels(Turn{image_pixels_read(slot), w, h, target.get(), mode == ROTATE_CLOCKWISE});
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
                pixel_write(x, y,
                            mode == MIRROR_LEFT_RIGHT ? old(w - 1 - x, y) : old(x, h - 1 - y));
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
