#include "imageops/mirror_rotate.h"

#include <algorithm>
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

#if defined(__x86_64__)

// The pixels left <= x < right of a row, which are the row's middle, in
// reverse order: pixels swapped pairwise from both ends.
void mirror_row_middle(std::uint8_t* row, int left, int right)
{
    for (; left < right - 1; ++left, --right) {
        std::uint8_t pixel[3];
        std::memcpy(pixel, row + left * 3, 3);
        std::memcpy(row + left * 3, row + (right - 1) * 3, 3);
        std::memcpy(row + (right - 1) * 3, pixel, 3);
    }
}

// Five pixels from each end of what is left of the row per step, both
// loaded before either is stored, reversed and swapped. The left load takes
// one byte past its five pixels and the right one a byte before them; the
// stores write exactly the fifteen bytes, as two overlapping 8-byte stores,
// so that no later load overlaps a store still in flight (which would wait
// for it). Sets left and right to the bounds of the middle left undone.
__attribute__((target("avx2"))) void mirror_row_avx2(std::uint8_t* row, int& left, int& right)
{
    // Left: pixels at bytes 0..14, reversed into bytes 0..14. Right: pixels
    // at bytes 1..15, reversed into bytes 0..14.
    const __m128i reverse_left = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1);
    const __m128i reverse_right =
        _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    // Ten pixels or more: the two fives do not overlap, and the bytes the
    // loads take beyond them lie in the row.
    for (; right - left >= 10; left += 5, right -= 5) {
        std::uint8_t* left_five = row + left * 3;
        std::uint8_t* right_five = row + right * 3 - 15;
        const __m128i from_left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left_five));
        const __m128i from_right =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(right_five - 1));
        const __m128i to_left = _mm_shuffle_epi8(from_right, reverse_right);
        const __m128i to_right = _mm_shuffle_epi8(from_left, reverse_left);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(left_five), to_left);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(left_five + 7), _mm_srli_si128(to_left, 7));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(right_five), to_right);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(right_five + 7), _mm_srli_si128(to_right, 7));
    }
}

#endif

// A row reversed through a copy of it: plain loops do best writing each
// pixel once from the copy.
void mirror_row_through_copy(std::uint8_t* row, int w, std::uint8_t* copy)
{
    std::memcpy(copy, row, row_bytes(w));
    for (int x = 0; x < w; ++x)
        std::memcpy(row + x * 3, copy + (w - 1 - x) * 3, 3);
}

// Each row reversed: in place with vectors, read once and written once;
// through a copy of the row with plain loops (none when the copy cannot be
// had).
void mirror_left_right_rows(std::uint8_t* rgb, int w, int h)
{
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = rgb + static_cast<std::size_t>(y) * row_bytes(w);
            int left = 0, right = w;
            mirror_row_avx2(row, left, right);
            mirror_row_middle(row, left, right);
        }
        return;
    }
#endif
    const std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[row_bytes(w)]);
    if (!copy)
        return;
    for (int y = 0; y < h; ++y)
        mirror_row_through_copy(rgb + static_cast<std::size_t>(y) * row_bytes(w), w, copy.get());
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

// A quarter turn seen from the new image, W rows of H pixels: new pixel
// (j, i), in new row i, is old (i, H - 1 - j) clockwise and old
// (W - 1 - i, j) counter-clockwise.
struct Turn {
    const std::uint8_t* source;
    int w, h;
    std::uint8_t* target;
    bool clockwise;

    const std::uint8_t* source_pixel(int i, int j) const
    {
        const int x = clockwise ? i : w - 1 - i;
        const int y = clockwise ? h - 1 - j : j;
        return source + (static_cast<std::size_t>(y) * w + x) * 3;
    }
    std::uint8_t* target_pixel(int i, int j) const
    {
        return target + (static_cast<std::size_t>(i) * h + j) * 3;
    }
};

// The new image is made in bands of 1024 new rows (old columns). Within a
// band the old rows are read in turn, each along the band's 3 KB of it, so
// reads stream; their pixels go to the band's new rows a few bytes at a
// time, and those rows' partly written cache lines (1024 or 2048 of them)
// stay in the second-level cache until the next old rows complete them.
const int TURN_BAND_ROWS = 1024;

// The new rows i0 <= i < i1 and columns j0 <= j < j1, band by band.
void turn_region_plain(const Turn& turn, int i0, int i1, int j0, int j1)
{
    for (int band = i0; band < i1; band += TURN_BAND_ROWS) {
        const int band_end = std::min(band + TURN_BAND_ROWS, i1);
        for (int j = j0; j < j1; ++j)
            for (int i = band; i < band_end; ++i)
                std::memcpy(turn.target_pixel(i, j), turn.source_pixel(i, j), 3);
    }
}

#if defined(__x86_64__)

#define TURN_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Eight pixels of a row (24 bytes, read without passing them) as eight
// 32-bit lanes: two overlapping 16-byte loads, then a byte shuffle in each
// half.
TURN_AVX2_INLINE __m256i pixels8_load(const std::uint8_t* p)
{
    const __m256i both =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(
                                    reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                            5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(both, spread);
}

// Eight 32-bit lanes back to 24 bytes, stored exactly.
TURN_AVX2_INLINE void pixels8_store(std::uint8_t* p, __m256i lanes)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// Eight runs of eight pixels, the k-th at from + k * from_step, transposed:
// the k-th pixels of all eight runs, in run order, go to to + k * to_step.
TURN_AVX2_INLINE void block8_transpose(const std::uint8_t* from, std::ptrdiff_t from_step,
                                       std::uint8_t* to, std::ptrdiff_t to_step)
{
    const __m256i r0 = pixels8_load(from), r1 = pixels8_load(from + from_step);
    const __m256i r2 = pixels8_load(from + 2 * from_step), r3 = pixels8_load(from + 3 * from_step);
    const __m256i r4 = pixels8_load(from + 4 * from_step), r5 = pixels8_load(from + 5 * from_step);
    const __m256i r6 = pixels8_load(from + 6 * from_step), r7 = pixels8_load(from + 7 * from_step);
    const __m256i a0 = _mm256_unpacklo_epi32(r0, r1), a1 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i a2 = _mm256_unpacklo_epi32(r2, r3), a3 = _mm256_unpackhi_epi32(r2, r3);
    const __m256i a4 = _mm256_unpacklo_epi32(r4, r5), a5 = _mm256_unpackhi_epi32(r4, r5);
    const __m256i a6 = _mm256_unpacklo_epi32(r6, r7), a7 = _mm256_unpackhi_epi32(r6, r7);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
    pixels8_store(to, _mm256_permute2x128_si256(b0, b4, 0x20));
    pixels8_store(to + to_step, _mm256_permute2x128_si256(b1, b5, 0x20));
    pixels8_store(to + 2 * to_step, _mm256_permute2x128_si256(b2, b6, 0x20));
    pixels8_store(to + 3 * to_step, _mm256_permute2x128_si256(b3, b7, 0x20));
    pixels8_store(to + 4 * to_step, _mm256_permute2x128_si256(b0, b4, 0x31));
    pixels8_store(to + 5 * to_step, _mm256_permute2x128_si256(b1, b5, 0x31));
    pixels8_store(to + 6 * to_step, _mm256_permute2x128_si256(b2, b6, 0x31));
    pixels8_store(to + 7 * to_step, _mm256_permute2x128_si256(b3, b7, 0x31));
}

// The 8 x 8 blocks of new rows 0 <= i < i1 and new columns 0 <= j < j1
// (multiples of 8), band by band. The block at (j, i) is eight runs of
// eight old pixels, the r-th run to new column j + r: clockwise, old row
// H - 1 - j - r from old column i, its k-th pixel to new row i + k;
// counter-clockwise, old row j + r from old column W - 8 - i, its k-th
// pixel to new row i + 7 - k.
__attribute__((target("avx2"))) void turn_blocks_avx2(const Turn& turn, int i1, int j1)
{
    const std::ptrdiff_t old_row = static_cast<std::ptrdiff_t>(row_bytes(turn.w));
    const std::ptrdiff_t new_row = static_cast<std::ptrdiff_t>(row_bytes(turn.h));
    const std::ptrdiff_t from_step = turn.clockwise ? -old_row : old_row;
    const std::ptrdiff_t to_step = turn.clockwise ? new_row : -new_row;
    // The new row that the first pixel of every run goes to, less i.
    const int first_row = turn.clockwise ? 0 : 7;
    for (int band = 0; band < i1; band += TURN_BAND_ROWS) {
        const int band_end = std::min(band + TURN_BAND_ROWS, i1);
        for (int j = 0; j < j1; j += 8)
            for (int i = band; i < band_end; i += 8)
                block8_transpose(turn.source_pixel(i + first_row, j), from_step,
                                 turn.target_pixel(i + first_row, j), to_step);
    }
}

#endif

void turn_pixels(const Turn& turn)
{
    // New rows and columns done by the blocks.
    int i_done = 0, j_done = 0;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2) {
        i_done = turn.w / 8 * 8;
        j_done = turn.h / 8 * 8;
        turn_blocks_avx2(turn, i_done, j_done);
    }
#endif
    // What the blocks left: the last columns of their rows, then the last
    // rows.
    turn_region_plain(turn, 0, i_done, j_done, turn.h);
    turn_region_plain(turn, i_done, turn.w, 0, turn.h);
}

}  // namespace

bool mirror_rotate(int slot, int mode)
{
    const int w = image_width(slot);
    const int h = image_height(slot);
    if (!image_is_valid(slot))
        return false;
    switch (mode) {
    case MIRROR_LEFT_RIGHT: {
        std::uint8_t* pixels = image_pixels(slot);
        if (!pixels)
            return false;
        mirror_left_right_rows(pixels, w, h);
        return true;
    }
    case MIRROR_TOP_BOTTOM: {
        const std::unique_ptr<std::uint8_t[]> spare(new (std::nothrow) std::uint8_t[row_bytes(w)]);
        std::uint8_t* pixels = spare ? image_pixels(slot) : nullptr;
        if (!pixels)
            return false;
        mirror_top_bottom_rows(pixels, w, h, spare.get());
        return true;
    }
    case ROTATE_CLOCKWISE:
    case ROTATE_COUNTER_CLOCKWISE: {
        // Every pixel of the new image is written, so the new buffer
        // replaces the slot directly.
        PixelBuffer target = pixel_buffer_allocate(h, w);
        if (!target)
            return false;
        turn_pixels(Turn{image_pixels_read(slot), w, h, target.get(), mode == ROTATE_CLOCKWISE});
        return image_adopt(slot, std::move(target), h, w) == 1;
    }
    default:
        return false;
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
