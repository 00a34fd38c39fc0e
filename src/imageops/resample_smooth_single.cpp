#include "imageops/resample_smooth_single.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Below this many taps in the widest entry the double loops are as fast:
// the sums' ends (the channels taken apart, the check) weigh more than the
// taps they save.
constexpr int SINGLE_TAPS_LEAST = 64;

// Floats a row of the window holds beyond two entries' spans.
constexpr std::size_t SINGLE_WINDOW_LEAD = 384;

constexpr double FLOAT_UNIT = 1.0 / 16777216.0;            // 2^-24
constexpr double DOUBLE_UNIT = 1.0 / 9007199254740992.0;   // 2^-53

// The standard bound on n roundings of relative size at most u each.
double gamma_of(int n, double u)
{
    return n * u / (1.0 - n * u);
}

// How far an entry's float sum can lie from its double sum. Both are off
// from the true sum of sample times double weight by at most gamma of the
// roundings each term goes through, times the sum of the terms' sizes, at
// most 255 times the sum of the weights' sizes. A float term goes through
// the weight's rounding to float, the product's, and the additions: one a
// chunk of 24 floats in its lane, two where the channels are taken apart,
// three in the sum across the lanes. A double term through its product and
// one addition a tap. A sixteenth more covers the rounding of the bound
// and of the interval made from it.
double entry_bound(const double* w, int taps, int stride)
{
    double size = 0.0;
    for (int t = 0; t < taps; ++t)
        size += std::fabs(w[t]);
    const int float_roundings = 2 + stride / 24 + 5;
    return 1.0625 * 255.0 * size *
           (gamma_of(float_roundings, FLOAT_UNIT) + gamma_of(taps + 1, DOUBLE_UNIT));
}

int widest_entry(const ContributionList& list)
{
    int widest = 0;
    for (int i = 0; i < list.count; ++i)
        widest = std::max(widest, list.taps[i]);
    return widest;
}

}  // namespace

bool single_pass_pays(const ContributionList& list)
{
    return widest_entry(list) >= SINGLE_TAPS_LEAST;
}

bool single_weights_build(SingleWeights& weights, const ContributionList& list)
{
    weights.stride = (widest_entry(list) * 3 + 23) / 24 * 24;
    const std::size_t floats = static_cast<std::size_t>(list.count) * weights.stride;
    weights.spread.reset(new (std::nothrow) float[floats]());
    weights.bound.reset(new (std::nothrow) double[static_cast<std::size_t>(list.count)]);
    if (!weights.spread || !weights.bound)
        return false;
    for (int i = 0; i < list.count; ++i) {
        const double* w = entry_weights(list, i);
        float* spread = weights.spread.get() + static_cast<std::size_t>(i) * weights.stride;
        for (int t = 0; t < list.taps[i]; ++t)
            spread[t * 3] = spread[t * 3 + 1] = spread[t * 3 + 2] = static_cast<float>(w[t]);
        weights.bound[i] = entry_bound(w, list.taps[i], weights.stride);
    }
    return true;
}

std::size_t single_window_floats(const SingleWeights& weights)
{
    return static_cast<std::size_t>(weights.stride) * 2 + SINGLE_WINDOW_LEAD;
}

#if defined(__x86_64__)

namespace {

// The double loops' byte of channel c of entry i, made as they make it.
std::uint8_t exact_channel(const std::uint8_t* in, const ContributionList& list, int i, int c)
{
    const double* w = entry_weights(list, i);
    const std::uint8_t* p = in + line_bytes(list.first[i]) + c;
    double acc = 0.0;
    for (int t = 0; t < list.taps[i]; ++t)
        acc = acc + p[static_cast<std::size_t>(t) * 3] * w[t];
    return channel_from(acc);
}

// One row's red, green and blue sums (and blue again) as bytes at both
// ends of their intervals, rounded as channel_from rounds: the rounding is
// monotone, so where both ends give one byte, it is the byte of every sum
// between them. A bit per channel of the row where they do.
__attribute__((target("avx2"))) inline int checked_bytes(__m128 sums, __m256d bound,
                                                         std::int32_t& bytes)
{
    const __m256d sum = _mm256_cvtps_pd(sums);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i low = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_sub_pd(sum, bound), half));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(sum, bound), half));
    // Saturating to 16 bits and then to 0..255 is channel_from's clamp.
    const __m128i low_bytes = _mm_packus_epi16(_mm_packs_epi32(low, low), low);
    const __m128i high_bytes = _mm_packus_epi16(_mm_packs_epi32(high, high), high);
    bytes = _mm_cvtsi128_si32(high_bytes);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(low_bytes, high_bytes)) & 7;
}

// Bytes [from, to) of a line of `bytes` bytes as floats at out, sixteen
// at a time while the loads stay in the line; zeros beyond its end.
__attribute__((target("avx2"))) void line_to_floats(const std::uint8_t* in, std::size_t bytes,
                                                    std::size_t from, std::size_t to, float* out)
{
    const std::size_t inside = std::max(from, std::min(to, bytes));
    std::size_t k = from;
    for (; k + 16 <= inside; k += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        _mm256_storeu_ps(out + (k - from), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(sixteen)));
        _mm256_storeu_ps(out + (k - from) + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                                                   _mm_unpackhi_epi64(sixteen, sixteen))));
    }
    for (; k < inside; ++k)
        out[k - from] = in[k];
    std::fill(out + (inside - from), out + (to - from), 0.0f);
}

// The four rows' bytes [base, end) as floats, one run of `capacity` floats
// a row, refilled as the entries move along the rows: a window small enough
// to stay in the first-level cache, where a whole line of floats would not.
struct FloatWindow {
    float* floats;
    std::size_t capacity;
    std::size_t base;
    std::size_t end;
};

float* window_row(const FloatWindow& window, int row)
{
    return window.floats + static_cast<std::size_t>(row) * window.capacity;
}

// Makes the window hold bytes [from, from + span) of the rows, keeping what
// it has of them.
__attribute__((target("avx2"))) void window_cover(FloatWindow& window, const RowBlock& block,
                                                  std::size_t bytes, std::size_t from,
                                                  std::size_t span)
{
    if (from >= window.base && from + span <= window.end)
        return;
    const std::size_t kept = from >= window.base && from < window.end ? window.end - from : 0;
    // Past the line's end only the zeros that the span reads.
    const std::size_t end = std::min(from + window.capacity, std::max(bytes, from + span));
    for (int row = 0; row < 4; ++row) {
        float* floats = window_row(window, row);
        if (kept > 0)
            std::memmove(floats, floats + (from - window.base), kept * sizeof(float));
        line_to_floats(block.in[row], bytes, from + kept, end, floats + kept);
        // The bytes of the next refill, on their way while the entries
        // until then are summed.
        for (std::size_t ahead = end; ahead < std::min(bytes, end + (end - from - kept));
             ahead += 64)
            _mm_prefetch(reinterpret_cast<const char*>(block.in[row] + ahead), _MM_HINT_T0);
    }
    window.base = from;
    window.end = end;
}

// Lane q of the chunk 3 a + b weighs byte 24 a + 8 b + q of the entry's
// span, whose channel is (2 b + q) mod 3: CHANNEL_MASKS[c][b] keeps the
// lanes of channel c in the sums of chunks 3 a + b.
alignas(32) const std::int32_t CHANNEL_MASKS[3][3][8] = {
    {{-1, 0, 0, -1, 0, 0, -1, 0}, {0, -1, 0, 0, -1, 0, 0, -1}, {0, 0, -1, 0, 0, -1, 0, 0}},
    {{0, -1, 0, 0, -1, 0, 0, -1}, {0, 0, -1, 0, 0, -1, 0, 0}, {-1, 0, 0, -1, 0, 0, -1, 0}},
    {{0, 0, -1, 0, 0, -1, 0, 0}, {-1, 0, 0, -1, 0, 0, -1, 0}, {0, -1, 0, 0, -1, 0, 0, -1}},
};

__attribute__((target("avx2"))) inline __m256 channel_mask(int c, int b)
{
    return _mm256_load_ps(reinterpret_cast<const float*>(CHANNEL_MASKS[c][b]));
}

__attribute__((target("avx2"))) inline __m256 channel_lanes(const __m256 sums[3], int c)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_and_ps(sums[0], channel_mask(c, 0)),
                                       _mm256_and_ps(sums[1], channel_mask(c, 1))),
                         _mm256_and_ps(sums[2], channel_mask(c, 2)));
}

// One row's sums of the chunks 3 a, 3 a + 1 and 3 a + 2 of an entry.
struct ChunkSums {
    __m256 s[3];
};

// One chunk of eight weights on the four rows: a register for the weights,
// one for each product, twelve for the sums in all.
__attribute__((target("avx2"))) inline void chunk_add(__m256& s0, __m256& s1, __m256& s2,
                                                      __m256& s3, const float* w,
                                                      const float* p0, const float* p1,
                                                      const float* p2, const float* p3)
{
    const __m256 weights = _mm256_loadu_ps(w);
    s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(p0), weights));
    s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(p1), weights));
    s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(p2), weights));
    s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(p3), weights));
}

// The chunk sums of one entry on the four rows, whose spans start at p,
// p + line_floats and so on: twelve sums in registers, each chunk of
// weights loaded once for the four rows.
__attribute__((target("avx2"))) inline void sums_of_rows(ChunkSums sums[4], const float* w,
                                                         const float* p,
                                                         std::size_t line_floats, int stride)
{
    const float* p1 = p + line_floats;
    const float* p2 = p1 + line_floats;
    const float* p3 = p2 + line_floats;
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, b0 = a0, b1 = a0, b2 = a0;
    __m256 c0 = a0, c1 = a0, c2 = a0, d0 = a0, d1 = a0, d2 = a0;
    for (int at = 0; at < stride; at += 24) {
        chunk_add(a0, b0, c0, d0, w + at, p + at, p1 + at, p2 + at, p3 + at);
        chunk_add(a1, b1, c1, d1, w + at + 8, p + at + 8, p1 + at + 8, p2 + at + 8, p3 + at + 8);
        chunk_add(a2, b2, c2, d2, w + at + 16, p + at + 16, p1 + at + 16, p2 + at + 16,
                  p3 + at + 16);
    }
    sums[0] = ChunkSums{{a0, a1, a2}};
    sums[1] = ChunkSums{{b0, b1, b2}};
    sums[2] = ChunkSums{{c0, c1, c2}};
    sums[3] = ChunkSums{{d0, d1, d2}};
}

// The red, green and blue sums of one row's chunk sums.
__attribute__((target("avx2"))) inline __m128 channel_sums(const ChunkSums& chunks)
{
    const __m256* sums = chunks.s;
    const __m256 red = channel_lanes(sums, 0);
    const __m256 green = channel_lanes(sums, 1);
    const __m256 blue = channel_lanes(sums, 2);
    const __m256 halves =
        _mm256_hadd_ps(_mm256_hadd_ps(red, green), _mm256_hadd_ps(blue, blue));
    return _mm_add_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1));
}

}  // namespace

__attribute__((target("avx2"))) void horizontal_block_single_avx2(const RowBlock& block, int old_w,
                                                                  const ContributionList& list,
                                                                  const SingleWeights& weights,
                                                                  float* window_floats)
{
    const std::size_t span = static_cast<std::size_t>(weights.stride);
    FloatWindow window{window_floats, single_window_floats(weights), 0, 0};
    for (int i = 0; i < list.count; ++i) {
        const float* w = weights.spread.get() + static_cast<std::size_t>(i) * weights.stride;
        const std::size_t from = line_bytes(list.first[i]);
        window_cover(window, block, line_bytes(old_w), from, span);
        ChunkSums sums[4];
        sums_of_rows(sums, w, window.floats + (from - window.base), window.capacity,
                     weights.stride);
        const __m256d bound = _mm256_set1_pd(weights.bound[i]);
        for (int row = 0; row < 4; ++row) {
            std::int32_t bytes;
            const int sure = checked_bytes(channel_sums(sums[row]), bound, bytes);
            std::uint8_t* out = block.out[row] + line_bytes(i);
            std::memcpy(out, &bytes, 3);
            if (sure != 7)
                for (int c = 0; c < 3; ++c)
                    if (!(sure >> c & 1))
                        out[c] = exact_channel(block.in[row], list, i, c);
        }
    }
}

#endif
