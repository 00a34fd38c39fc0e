#include "imageops/resample_smooth_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The source pixels that entries i and i + 1 (i alone for the last entry)
// draw on together, first to last.
int pair_span(const ContributionList& list, int i)
{
    const int j = i + 1 < list.count ? i + 1 : i;
    return std::max(entry_end(list, i), entry_end(list, j)) -
           std::min(list.first[i], list.first[j]);
}

}  // namespace

int pair_span_most(const ContributionList& list)
{
    int most = 0;
    for (int i = 0; i < list.count; ++i)
        most = std::max(most, pair_span(list, i));
    return most;
}

bool pair_is_ordered(const ContributionList& list, int i)
{
    return i + 1 < list.count && list.first[i] <= list.first[i + 1] &&
           entry_end(list, i) <= entry_end(list, i + 1);
}

// Plain loops: the horizontal pass on each row converted to doubles once,
// the vertical pass adding whole rows into a row of accumulators, tap by
// tap.

void horizontal_block_plain(const RowBlock& block, int old_w, const ContributionList& list,
                            double* line)
{
    for (int y = 0; y < block.rows; ++y) {
        const std::uint8_t* in = block.in[y];
        std::uint8_t* out = block.out[y];
        for (std::size_t k = 0; k < line_bytes(old_w); ++k)
            line[k] = in[k];
        for (int i = 0; i < list.count; ++i) {
            const double* w = entry_weights(list, i);
            const double* p = line + line_bytes(list.first[i]);
            double r = 0.0, g = 0.0, b = 0.0;
            for (int t = 0; t < list.taps[i]; ++t, p += 3) {
                r = r + p[0] * w[t];
                g = g + p[1] * w[t];
                b = b + p[2] * w[t];
            }
            out[i * 3] = channel_from(r);
            out[i * 3 + 1] = channel_from(g);
            out[i * 3 + 2] = channel_from(b);
        }
    }
}

// One output row from the rows under the taps: rows[t] is the source row
// of tap t.
void vertical_row_plain(const std::uint8_t* const* rows, const double* w, int taps,
                        std::size_t bytes, std::uint8_t* out, double* acc)
{
    std::fill(acc, acc + bytes, 0.0);
    for (int t = 0; t < taps; ++t)
        for (std::size_t x = 0; x < bytes; ++x)
            acc[x] = acc[x] + rows[t][x] * w[t];
    for (std::size_t x = 0; x < bytes; ++x)
        out[x] = channel_from(acc[x]);
}

#if defined(__x86_64__)

namespace {

// The vector loops do each lane's sum with the same double operations in
// the same order as the plain ones; only the number of lanes differs.

__attribute__((target("avx2"))) inline __m256d bytes4_to_doubles(const std::uint8_t* p)
{
    std::int32_t four;
    std::memcpy(&four, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}

// Four sums + 0.5, truncated toward zero as channel_from does. Packing the
// results with signed and then unsigned saturation is its clamp to 0..255.
__attribute__((target("avx2"))) inline __m128i doubles4_to_int32(__m256d acc)
{
    return _mm256_cvttpd_epi32(_mm256_add_pd(acc, _mm256_set1_pd(0.5)));
}

// The horizontal vector pass works on four rows at once, one row per lane:
// every lane of a sum then takes the same weight, and the three channels
// are three independent sums. Source pixel k of the block becomes twelve
// doubles, the red of rows 0..3, then green, then blue. A window holds
// those of the pixels from `base` to `end`, refilled as the outputs move
// along the rows, so it stays in the first-level cache.
struct PixelWindow {
    double* doubles;
    int capacity;
    int base;
    int end;
};

const int WINDOW_LEAD = 128;

// The twelve doubles of source pixel k, which the window must hold.
inline double* window_pixel(const PixelWindow& window, int k)
{
    return window.doubles + static_cast<std::size_t>(k - window.base) * 12;
}

}  // namespace

// Room for the taps of two neighbouring outputs and some lead, so that the
// window is refilled a stretch at a time.
int window_capacity(const ContributionList& list, int old_w)
{
    return std::min(pair_span_most(list) + WINDOW_LEAD, old_w);
}

namespace {

// Pixels [from, to) of the block's rows into the window. Four pixels (12
// bytes of each row) at a time by a byte transpose of 16-byte loads, which
// must stay inside the row: the loop stops 6 pixels before its end.
__attribute__((target("avx2"))) void window_fill(const PixelWindow& window,
                                                 const RowBlock& block, int old_w, int from,
                                                 int to)
{
    int k = from;
    for (; k + 4 <= to && k + 6 <= old_w; k += 4) {
        const std::size_t at = line_bytes(k);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.in[0] + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.in[1] + at));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.in[2] + at));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.in[3] + at));
        const __m128i ab = _mm_unpacklo_epi8(a, b);
        const __m128i cd = _mm_unpacklo_epi8(c, d);
        const __m128i ab_high = _mm_unpackhi_epi8(a, b);
        const __m128i cd_high = _mm_unpackhi_epi8(c, d);
        // Byte j of the four rows side by side, for j = 0..11.
        const __m128i quads[3] = {_mm_unpacklo_epi16(ab, cd), _mm_unpackhi_epi16(ab, cd),
                                  _mm_unpacklo_epi16(ab_high, cd_high)};
        double* out = window_pixel(window, k);
        for (const __m128i quad : quads) {
            const __m256i low = _mm256_cvtepu8_epi32(quad);
            const __m256i high = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(quad, quad));
            _mm256_storeu_pd(out, _mm256_cvtepi32_pd(_mm256_castsi256_si128(low)));
            _mm256_storeu_pd(out + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
            _mm256_storeu_pd(out + 8, _mm256_cvtepi32_pd(_mm256_castsi256_si128(high)));
            _mm256_storeu_pd(out + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)));
            out += 16;
        }
    }
    for (; k < to; ++k) {
        double* out = window_pixel(window, k);
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 4; ++row)
                out[c * 4 + row] = block.in[row][line_bytes(k) + c];
    }
}

// Makes the window hold pixels [low, high), keeping what it has of them.
__attribute__((target("avx2"))) void window_cover(PixelWindow& window, const RowBlock& block,
                                                  int old_w, int low, int high)
{
    if (low >= window.base && high <= window.end)
        return;
    if (low < window.base || high - window.base > window.capacity) {
        if (low >= window.base && low < window.end)
            std::memmove(window.doubles, window_pixel(window, low),
                         static_cast<std::size_t>(window.end - low) * 12 * sizeof(double));
        else
            window.end = low;
        window.base = low;
    }
    const int end = std::min(old_w, window.base + window.capacity);
    window_fill(window, block, old_w, window.end, end);
    window.end = end;
}

// Output pixel i of the four rows from its three sums, as four words of
// red, green, blue and a spare byte, one word per row.
__attribute__((target("avx2"))) inline __m128i pixel_block_bytes(__m256d red, __m256d green,
                                                                 __m256d blue)
{
    const __m128i red_green =
        _mm_packs_epi32(doubles4_to_int32(red), doubles4_to_int32(green));
    const __m128i blues = doubles4_to_int32(blue);
    return _mm_shuffle_epi8(_mm_packus_epi16(red_green, _mm_packs_epi32(blues, blues)),
                            _mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1));
}

// Output pixel i, one word per row: a four-byte store overwrites the next
// pixel, which comes later; the last pixel of a row has no next one.
__attribute__((target("avx2"))) inline void pixel_block_store(const RowBlock& block, int i,
                                                              bool last, __m128i bytes)
{
    const std::int32_t rows[4] = {_mm_cvtsi128_si32(bytes), _mm_extract_epi32(bytes, 1),
                                  _mm_extract_epi32(bytes, 2), _mm_extract_epi32(bytes, 3)};
    if (last) {
        for (int row = 0; row < 4; ++row)
            std::memcpy(block.out[row] + line_bytes(i), &rows[row], 3);
        return;
    }
    for (int row = 0; row < 4; ++row)
        std::memcpy(block.out[row] + line_bytes(i), &rows[row], 4);
}

// Output pixels i..i+3 of the four rows: the words are transposed to one
// vector per row and packed to 12 bytes. A 16-byte store overwrites pixels
// i + 4 and i + 5, which come later, so the stores near the end of a row
// take 12 bytes.
__attribute__((target("avx2"))) inline void pixel_blocks_store4(const RowBlock& block, int i,
                                                                int count, const __m128i p[4])
{
    const __m128i rows_01_of_01 = _mm_unpacklo_epi32(p[0], p[1]);
    const __m128i rows_01_of_23 = _mm_unpacklo_epi32(p[2], p[3]);
    const __m128i rows_23_of_01 = _mm_unpackhi_epi32(p[0], p[1]);
    const __m128i rows_23_of_23 = _mm_unpackhi_epi32(p[2], p[3]);
    const __m128i rows[4] = {_mm_unpacklo_epi64(rows_01_of_01, rows_01_of_23),
                             _mm_unpackhi_epi64(rows_01_of_01, rows_01_of_23),
                             _mm_unpacklo_epi64(rows_23_of_01, rows_23_of_23),
                             _mm_unpackhi_epi64(rows_23_of_01, rows_23_of_23)};
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const bool room = i + 6 <= count;
    for (int row = 0; row < 4; ++row) {
        const __m128i packed = _mm_shuffle_epi8(rows[row], pack);
        std::uint8_t* out = block.out[row] + line_bytes(i);
        if (room) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
            const std::int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
            std::memcpy(out + 8, &last, 4);
        }
    }
}

__attribute__((target("avx2"))) inline void
sums_add(__m256d& red, __m256d& green, __m256d& blue, const double* p, double weight)
{
    const __m256d w = _mm256_set1_pd(weight);
    red = _mm256_add_pd(red, _mm256_mul_pd(_mm256_loadu_pd(p), w));
    green = _mm256_add_pd(green, _mm256_mul_pd(_mm256_loadu_pd(p + 4), w));
    blue = _mm256_add_pd(blue, _mm256_mul_pd(_mm256_loadu_pd(p + 8), w));
}

// Output pixels i and j = i + 1 (or i again at the end of the row) as
// pixel_block_bytes gives them. Two at a time: six independent sums keep
// the adders busy while each waits for its previous addition. Each sum
// keeps its own tap order, also where the entries have different numbers
// of taps.
__attribute__((target("avx2"))) inline void
pixel_pair(PixelWindow& window, const RowBlock& block, int old_w, const ContributionList& list,
           int i, __m128i& first, __m128i& second)
{
    const int j = i + 1 < list.count ? i + 1 : i;
    window_cover(window, block, old_w, std::min(list.first[i], list.first[j]),
                 std::max(list.first[i] + list.taps[i], list.first[j] + list.taps[j]));
    const double* w0 = entry_weights(list, i);
    const double* w1 = entry_weights(list, j);
    const double* p0 = window_pixel(window, list.first[i]);
    const double* p1 = window_pixel(window, list.first[j]);
    __m256d r0 = _mm256_setzero_pd(), g0 = r0, b0 = r0, r1 = r0, g1 = r0, b1 = r0;
    const int both = std::min(list.taps[i], list.taps[j]);
    int t = 0;
    for (; t < both; ++t) {
        sums_add(r0, g0, b0, p0 + t * 12, w0[t]);
        sums_add(r1, g1, b1, p1 + t * 12, w1[t]);
    }
    for (int u = t; u < list.taps[i]; ++u)
        sums_add(r0, g0, b0, p0 + u * 12, w0[u]);
    for (int u = t; u < list.taps[j]; ++u)
        sums_add(r1, g1, b1, p1 + u * 12, w1[u]);
    first = pixel_block_bytes(r0, g0, b0);
    second = pixel_block_bytes(r1, g1, b1);
}

}  // namespace

__attribute__((target("avx2"))) void horizontal_block_avx2(const RowBlock& block, int old_w,
                                                           const ContributionList& list,
                                                           double* doubles, int capacity)
{
    PixelWindow window{doubles, capacity, 0, 0};
    __m128i p[4];
    int i = 0;
    for (; i + 4 <= list.count; i += 4) {
        pixel_pair(window, block, old_w, list, i, p[0], p[1]);
        pixel_pair(window, block, old_w, list, i + 2, p[2], p[3]);
        pixel_blocks_store4(block, i, list.count, p);
    }
    for (; i < list.count; i += 2) {
        pixel_pair(window, block, old_w, list, i, p[0], p[1]);
        pixel_block_store(block, i, i + 1 == list.count, p[0]);
        if (i + 1 < list.count)
            pixel_block_store(block, i + 1, i + 2 == list.count, p[1]);
    }
}

namespace {

// Four sums rounded to bytes at out.
__attribute__((target("avx2"))) inline void sums16_store(std::uint8_t* out, __m256d a0, __m256d a1,
                                                         __m256d a2, __m256d a3)
{
    const __m128i low = _mm_packs_epi32(doubles4_to_int32(a0), doubles4_to_int32(a1));
    const __m128i high = _mm_packs_epi32(doubles4_to_int32(a2), doubles4_to_int32(a3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}

// Bytes x.. of the output row: 4 bytes at a time, then single bytes.
__attribute__((target("avx2"))) void vertical_tail_avx2(const std::uint8_t* const* rows,
                                                        const double* w, int taps,
                                                        std::size_t x, std::size_t bytes,
                                                        std::uint8_t* out)
{
    for (; x + 4 <= bytes; x += 4) {
        __m256d acc = _mm256_setzero_pd();
        for (int t = 0; t < taps; ++t) {
            const __m256d wt = _mm256_set1_pd(w[t]);
            acc = _mm256_add_pd(acc, _mm256_mul_pd(bytes4_to_doubles(rows[t] + x), wt));
        }
        __m128i v = doubles4_to_int32(acc);
        v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const std::int32_t four = _mm_cvtsi128_si32(v);
        std::memcpy(out + x, &four, 4);
    }
    for (; x < bytes; ++x) {
        double acc = 0.0;
        for (int t = 0; t < taps; ++t)
            acc = acc + rows[t][x] * w[t];
        out[x] = channel_from(acc);
    }
}

}  // namespace

// 16 bytes of the output row at a time, summed over the taps in four
// registers, then the tail.
__attribute__((target("avx2"))) void vertical_row_avx2(const std::uint8_t* const* rows,
                                                       const double* w, int taps,
                                                       std::size_t bytes, std::uint8_t* out)
{
    std::size_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < taps; ++t) {
            const std::uint8_t* p = rows[t] + x;
            const __m256d wt = _mm256_set1_pd(w[t]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(bytes4_to_doubles(p), wt));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(bytes4_to_doubles(p + 4), wt));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(bytes4_to_doubles(p + 8), wt));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(bytes4_to_doubles(p + 12), wt));
        }
        sums16_store(out + x, a0, a1, a2, a3);
    }
    vertical_tail_avx2(rows, w, taps, x, bytes, out);
}

// Two output rows at once, from one run of rows: a's taps are rows[0 ..
// a.taps), b's rows[b.from .. b.from + b.taps), b ending no earlier. Each
// row is turned into doubles once for both, where they share it; each sum
// still takes its own taps in order.
__attribute__((target("avx2"))) void vertical_pair_avx2(const std::uint8_t* const* rows,
                                                        PairTaps a, PairTaps b,
                                                        std::size_t bytes, std::uint8_t* out_a,
                                                        std::uint8_t* out_b)
{
    const int a_alone = std::min(b.from, a.taps);
    const int b_alone = std::max(b.from, a.taps);
    const int end = b.from + b.taps;
    std::size_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        __m256d b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        int u = 0;
        for (; u < a_alone; ++u) {
            const std::uint8_t* p = rows[u] + x;
            const __m256d wa = _mm256_set1_pd(a.w[u]);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(bytes4_to_doubles(p), wa));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(bytes4_to_doubles(p + 4), wa));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(bytes4_to_doubles(p + 8), wa));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(bytes4_to_doubles(p + 12), wa));
        }
        for (u = b.from; u < a.taps; ++u) {
            const std::uint8_t* p = rows[u] + x;
            const __m256d wa = _mm256_set1_pd(a.w[u]);
            const __m256d wb = _mm256_set1_pd(b.w[u - b.from]);
            const __m256d v0 = bytes4_to_doubles(p), v1 = bytes4_to_doubles(p + 4);
            const __m256d v2 = bytes4_to_doubles(p + 8), v3 = bytes4_to_doubles(p + 12);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(v0, wa));
            b0 = _mm256_add_pd(b0, _mm256_mul_pd(v0, wb));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(v1, wa));
            b1 = _mm256_add_pd(b1, _mm256_mul_pd(v1, wb));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(v2, wa));
            b2 = _mm256_add_pd(b2, _mm256_mul_pd(v2, wb));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(v3, wa));
            b3 = _mm256_add_pd(b3, _mm256_mul_pd(v3, wb));
        }
        for (u = b_alone; u < end; ++u) {
            const std::uint8_t* p = rows[u] + x;
            const __m256d wb = _mm256_set1_pd(b.w[u - b.from]);
            b0 = _mm256_add_pd(b0, _mm256_mul_pd(bytes4_to_doubles(p), wb));
            b1 = _mm256_add_pd(b1, _mm256_mul_pd(bytes4_to_doubles(p + 4), wb));
            b2 = _mm256_add_pd(b2, _mm256_mul_pd(bytes4_to_doubles(p + 8), wb));
            b3 = _mm256_add_pd(b3, _mm256_mul_pd(bytes4_to_doubles(p + 12), wb));
        }
        sums16_store(out_a + x, a0, a1, a2, a3);
        sums16_store(out_b + x, b0, b1, b2, b3);
    }
    vertical_tail_avx2(rows, a.w, a.taps, x, bytes, out_a);
    vertical_tail_avx2(rows + b.from, b.w, b.taps, x, bytes, out_b);
}

#endif
