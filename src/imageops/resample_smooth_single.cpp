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
// most 255 times the sum of the weights' sizes. A double term goes through
// its product and one addition a tap; a float term through the weight's
// rounding to float, the product's and the additions the pass makes. A
// sixteenth more covers the rounding of the bound and of the interval made
// from it.
double entry_bound(const double* w, int taps, int float_roundings)
{
    double size = 0.0;
    for (int t = 0; t < taps; ++t)
        size += std::fabs(w[t]);
    return 1.0625 * 255.0 * size *
           (gamma_of(float_roundings, FLOAT_UNIT) + gamma_of(taps + 1, DOUBLE_UNIT));
}

// The additions of the horizontal pass: one a chunk of 24 floats in its
// lane, two where the channels are taken apart, three across the lanes.
int horizontal_roundings(int stride)
{
    return 2 + stride / 24 + 5;
}

// The vertical pass adds the taps in groups of this many in floats, and the
// groups' sums in doubles: far fewer float roundings than a sum of all taps
// in floats, for a small cost every group.
constexpr int VERTICAL_GROUP = 16;

// The additions in a group; the doubles' additions of the groups, one
// more where a group starts before the entry's first tap (the second row
// of a pair), are counted as float roundings too, which they are well
// within.
int vertical_roundings(int taps)
{
    return 2 + VERTICAL_GROUP + (taps + VERTICAL_GROUP - 1) / VERTICAL_GROUP + 1;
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
        weights.bound[i] = entry_bound(w, list.taps[i], horizontal_roundings(weights.stride));
    }
    return true;
}

bool single_taps_build(SingleTaps& taps, const ContributionList& list)
{
    const std::size_t floats = static_cast<std::size_t>(list.count) * list.stride;
    taps.weights.reset(new (std::nothrow) float[floats]);
    taps.bound.reset(new (std::nothrow) double[static_cast<std::size_t>(list.count)]);
    if (!taps.weights || !taps.bound)
        return false;
    for (int i = 0; i < list.count; ++i) {
        const double* w = entry_weights(list, i);
        float* single = taps.weights.get() + static_cast<std::size_t>(i) * list.stride;
        for (int t = 0; t < list.taps[i]; ++t)
            single[t] = static_cast<float>(w[t]);
        taps.bound[i] = entry_bound(w, list.taps[i], vertical_roundings(list.taps[i]));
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

// Four sums moved by `by` (the bound, or less it) and rounded as
// channel_from rounds, before its clamp.
__attribute__((target("avx2"))) inline __m128i rounded_end(__m256d four, __m256d by)
{
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(four, by), _mm256_set1_pd(0.5)));
}

// Up to eight sums from the rounded low and high ends of their intervals,
// four in each of a and b: the high ends' bytes, and a bit per sum where
// both ends give one byte. The rounding is monotone, so that byte is the
// byte of every sum between the ends. Saturating to 16 bits and then to
// 0..255 is channel_from's clamp.
__attribute__((target("avx2"))) inline int ends_agree(__m128i low_a, __m128i low_b,
                                                      __m128i high_a, __m128i high_b,
                                                      __m128i& bytes)
{
    const __m128i low = _mm_packs_epi32(low_a, low_b);
    const __m128i high = _mm_packs_epi32(high_a, high_b);
    const __m128i low_bytes = _mm_packus_epi16(low, low);
    bytes = _mm_packus_epi16(high, high);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(low_bytes, bytes)) & 0xFF;
}

// One row's red, green and blue sums (and blue again) checked: their bytes
// and a bit per channel where the bound leaves no doubt.
__attribute__((target("avx2"))) inline int checked_bytes(__m128 sums, __m256d bound,
                                                         std::int32_t& bytes)
{
    const __m256d sum = _mm256_cvtps_pd(sums);
    const __m256d minus = _mm256_sub_pd(_mm256_setzero_pd(), bound);
    const __m128i low = rounded_end(sum, minus);
    const __m128i high = rounded_end(sum, bound);
    __m128i packed;
    const int sure = ends_agree(low, low, high, high, packed) & 7;
    bytes = _mm_cvtsi128_si32(packed);
    return sure;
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

namespace {

// How far ahead of the bytes it sums the vertical pass asks for a row's
// bytes.
constexpr std::size_t VERTICAL_AHEAD = 512;

// Eight bytes as floats.
__attribute__((target("avx2"))) inline __m256 bytes8_to_floats(const std::uint8_t* p)
{
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// Eight sums, four in each half, checked: the bytes to out, and a bit per
// sum where the bound leaves no doubt.
__attribute__((target("avx2"))) inline int checked_bytes8(__m256d low4, __m256d high4,
                                                          __m256d bound, std::uint8_t* out)
{
    const __m256d minus = _mm256_sub_pd(_mm256_setzero_pd(), bound);
    __m128i bytes;
    const int sure = ends_agree(rounded_end(low4, minus), rounded_end(high4, minus),
                                rounded_end(low4, bound), rounded_end(high4, bound), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    return sure;
}

// The sums of bytes x .. x + 8 K of the output row, as doubles, four to a
// register: a group of taps at a time in floats, each group's sums added
// into the doubles.
template <int K>
__attribute__((target("avx2"))) inline void vertical_sums(const std::uint8_t* const* rows,
                                                          const float* wf, int taps,
                                                          std::size_t x, __m256d (&acc)[2 * K])
{
    for (__m256d& sum : acc)
        sum = _mm256_setzero_pd();
    for (int group = 0; group < taps; group += VERTICAL_GROUP) {
        __m256 sums[K];
        for (__m256& sum : sums)
            sum = _mm256_setzero_ps();
        for (int t = group; t < std::min(taps, group + VERTICAL_GROUP); ++t) {
            const __m256 weight = _mm256_set1_ps(wf[t]);
            const std::uint8_t* p = rows[t] + x;
            // Each tap is a row of its own: too many streams for the
            // processor to see coming, so each asks for its bytes a few
            // steps ahead. (A prefetch past the row's end does no harm.)
            _mm_prefetch(reinterpret_cast<const char*>(p + VERTICAL_AHEAD), _MM_HINT_T0);
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k)
                sums[k] = _mm256_add_ps(sums[k], _mm256_mul_ps(bytes8_to_floats(p + k * 8), weight));
        }
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            acc[2 * k] = _mm256_add_pd(acc[2 * k], _mm256_cvtps_pd(_mm256_castps256_ps128(sums[k])));
            acc[2 * k + 1] =
                _mm256_add_pd(acc[2 * k + 1], _mm256_cvtps_pd(_mm256_extractf128_ps(sums[k], 1)));
        }
    }
}

// Byte x of the output row as vertical_row_plain makes it.
std::uint8_t exact_byte(const std::uint8_t* const* rows, const double* w, int taps,
                        std::size_t x)
{
    double acc = 0.0;
    for (int t = 0; t < taps; ++t)
        acc = acc + rows[t][x] * w[t];
    return channel_from(acc);
}

// Bytes x .. x + 8 K of the output row from their sums: where the bound
// leaves a byte open, as vertical_row_plain makes it.
template <int K>
__attribute__((target("avx2"))) inline void vertical_bytes(const std::uint8_t* const* rows,
                                                           const double* w, int taps,
                                                           __m256d bound, std::size_t x,
                                                           const __m256d (&acc)[2 * K],
                                                           std::uint8_t* out)
{
    for (int k = 0; k < K; ++k) {
        const std::size_t at = x + static_cast<std::size_t>(k) * 8;
        const int sure = checked_bytes8(acc[2 * k], acc[2 * k + 1], bound, out + at);
        if (sure != 0xFF)
            for (int j = 0; j < 8; ++j)
                if (!(sure >> j & 1))
                    out[at + j] = exact_byte(rows, w, taps, at + j);
    }
}

// One output row of a pair: its float weights, the pair's row of its tap
// 0, its taps.
struct PairSide {
    const float* wf;
    int from;
    int taps;
};

// vertical_sums for two output rows from one run of rows, each row made
// into floats once for both: a's taps are rows 0 .. a.taps, b's from
// b.from on, b ending no earlier. A group is 16 rows of the run, so each
// sum takes at most 16 taps in floats before its doubles.
template <int K>
__attribute__((target("avx2"))) inline void
vertical_pair_sums(const std::uint8_t* const* rows, PairSide a, PairSide b, std::size_t x,
                   __m256d (&acc_a)[2 * K], __m256d (&acc_b)[2 * K])
{
    for (int k = 0; k < 2 * K; ++k)
        acc_a[k] = acc_b[k] = _mm256_setzero_pd();
    const int end = b.from + b.taps;
    for (int group = 0; group < end; group += VERTICAL_GROUP) {
        __m256 sums_a[K], sums_b[K];
        for (int k = 0; k < K; ++k)
            sums_a[k] = sums_b[k] = _mm256_setzero_ps();
        for (int u = group; u < std::min(end, group + VERTICAL_GROUP); ++u) {
            const std::uint8_t* p = rows[u] + x;
            _mm_prefetch(reinterpret_cast<const char*>(p + VERTICAL_AHEAD), _MM_HINT_T0);
            __m256 v[K];
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k)
                v[k] = bytes8_to_floats(p + k * 8);
            if (u < a.taps) {
                const __m256 weight = _mm256_set1_ps(a.wf[u]);
#pragma GCC unroll 8
                for (int k = 0; k < K; ++k)
                    sums_a[k] = _mm256_add_ps(sums_a[k], _mm256_mul_ps(v[k], weight));
            }
            if (u >= b.from) {
                const __m256 weight = _mm256_set1_ps(b.wf[u - b.from]);
#pragma GCC unroll 8
                for (int k = 0; k < K; ++k)
                    sums_b[k] = _mm256_add_ps(sums_b[k], _mm256_mul_ps(v[k], weight));
            }
        }
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            acc_a[2 * k] = _mm256_add_pd(acc_a[2 * k], _mm256_cvtps_pd(_mm256_castps256_ps128(sums_a[k])));
            acc_a[2 * k + 1] = _mm256_add_pd(acc_a[2 * k + 1], _mm256_cvtps_pd(_mm256_extractf128_ps(sums_a[k], 1)));
            acc_b[2 * k] = _mm256_add_pd(acc_b[2 * k], _mm256_cvtps_pd(_mm256_castps256_ps128(sums_b[k])));
            acc_b[2 * k + 1] = _mm256_add_pd(acc_b[2 * k + 1], _mm256_cvtps_pd(_mm256_extractf128_ps(sums_b[k], 1)));
        }
    }
}

// Bytes x .. bytes of output row i: 8 at a time, the last few as
// vertical_row_plain makes them.
__attribute__((target("avx2"))) void vertical_tail_single(const std::uint8_t* const* rows,
                                                          const ContributionList& list, int i,
                                                          const SingleTaps& taps, std::size_t x,
                                                          std::size_t bytes, std::uint8_t* out)
{
    const int count = list.taps[i];
    const double* w = entry_weights(list, i);
    const float* wf = taps.weights.get() + static_cast<std::size_t>(i) * list.stride;
    const __m256d bound = _mm256_set1_pd(taps.bound[i]);
    for (; x + 8 <= bytes; x += 8) {
        __m256d acc[2];
        vertical_sums<1>(rows, wf, count, x, acc);
        vertical_bytes<1>(rows, w, count, bound, x, acc, out);
    }
    for (; x < bytes; ++x)
        out[x] = exact_byte(rows, w, count, x);
}

}  // namespace

// 64 bytes of the output row at a time, in eight sums of eight floats
// that keep the adders busy while each waits for its previous addition;
// then 8 at a time; the last few as vertical_row_plain makes them.
__attribute__((target("avx2"))) void vertical_row_single_avx2(const std::uint8_t* const* rows,
                                                              const ContributionList& list,
                                                              int i, const SingleTaps& taps,
                                                              std::size_t bytes,
                                                              std::uint8_t* out)
{
    const int count = list.taps[i];
    const double* w = entry_weights(list, i);
    const float* wf = taps.weights.get() + static_cast<std::size_t>(i) * list.stride;
    const __m256d bound = _mm256_set1_pd(taps.bound[i]);
    std::size_t x = 0;
    for (; x + 64 <= bytes; x += 64) {
        __m256d acc[16];
        vertical_sums<8>(rows, wf, count, x, acc);
        vertical_bytes<8>(rows, w, count, bound, x, acc, out);
    }
    vertical_tail_single(rows, list, i, taps, x, bytes, out);
}

#endif

#if defined(__x86_64__)

// 32 bytes of both output rows at a time; the rest of each as
// vertical_row_single_avx2 makes it.
__attribute__((target("avx2"))) void vertical_pair_single_avx2(const std::uint8_t* const* rows,
                                                               const ContributionList& list,
                                                               int i, const SingleTaps& taps,
                                                               std::size_t bytes,
                                                               std::uint8_t* out_a,
                                                               std::uint8_t* out_b)
{
    const int j = i + 1;
    const std::size_t stride = static_cast<std::size_t>(list.stride);
    const PairSide a{taps.weights.get() + i * stride, 0, list.taps[i]};
    const PairSide b{taps.weights.get() + j * stride, list.first[j] - list.first[i], list.taps[j]};
    const __m256d bound_a = _mm256_set1_pd(taps.bound[i]);
    const __m256d bound_b = _mm256_set1_pd(taps.bound[j]);
    std::size_t x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256d acc_a[8], acc_b[8];
        vertical_pair_sums<4>(rows, a, b, x, acc_a, acc_b);
        vertical_bytes<4>(rows, entry_weights(list, i), a.taps, bound_a, x, acc_a, out_a);
        vertical_bytes<4>(rows + b.from, entry_weights(list, j), b.taps, bound_b, x, acc_b,
                          out_b);
    }
    vertical_tail_single(rows, list, i, taps, x, bytes, out_a);
    vertical_tail_single(rows + b.from, list, j, taps, x, bytes, out_b);
}

#endif
