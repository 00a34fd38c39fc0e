// The row loops of the smooth resize, plain and vector: the horizontal
// pass on up to four rows at a time, the vertical pass on one output row or
// on two that share their rows. resample_smooth drives them over the whole
// image; each lane of every vector loop does the same double operations in
// the same order as the plain loops, so all give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageops/resample_smooth.h"

inline std::size_t line_bytes(int pixels)
{
    return static_cast<std::size_t>(pixels) * 3;
}

// acc + 0.5 truncated toward zero, then clamped: the rounding of every
// resampled channel, in the passes and in the intermediate image.
inline std::uint8_t channel_from(double acc)
{
    const int v = static_cast<int>(acc + 0.5);
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline const double* entry_weights(const ContributionList& list, int i)
{
    return list.weights.get() + static_cast<std::size_t>(i) * list.stride;
}

inline int entry_end(const ContributionList& list, int i)
{
    return list.first[i] + list.taps[i];
}

// The most source pixels that two neighbouring entries draw on together.
int pair_span_most(const ContributionList& list);
// Entry i + 1 starts and ends no earlier than entry i, so the taps of both
// are one run of source pixels.
bool pair_is_ordered(const ContributionList& list, int i);

// Up to four rows that one horizontal call resamples. The vector loop
// always does four: the slots beyond `rows` repeat the last input row and
// write to a spare row that nobody reads.
struct RowBlock {
    const std::uint8_t* in[4];
    std::uint8_t* out[4];
    int rows;
};

// The weights of one output row of a pair, over the pair's rows.
struct PairTaps {
    const double* w;
    int from;  // the pair's row of tap 0
    int taps;
};

// Each row of the block, old_w pixels, becomes list.count pixels; line
// holds old_w * 3 doubles.
void horizontal_block_plain(const RowBlock& block, int old_w, const ContributionList& list,
                            double* line);
// One output row of `bytes` bytes: rows[t] is the source row of tap t, acc
// holds `bytes` doubles.
void vertical_row_plain(const std::uint8_t* const* rows, const double* w, int taps,
                        std::size_t bytes, std::uint8_t* out, double* acc);

#if defined(__x86_64__)
// The pixels of a horizontal pass that the vector loop keeps as doubles.
int window_capacity(const ContributionList& list, int old_w);
// horizontal_block_plain for four rows; doubles holds capacity * 12.
void horizontal_block_avx2(const RowBlock& block, int old_w, const ContributionList& list,
                           double* doubles, int capacity);
void vertical_row_avx2(const std::uint8_t* const* rows, const double* w, int taps,
                       std::size_t bytes, std::uint8_t* out);
// Two output rows at once, from one run of rows: a's taps are rows[0 ..
// a.taps), b's rows[b.from .. b.from + b.taps), b ending no earlier.
void vertical_pair_avx2(const std::uint8_t* const* rows, PairTaps a, PairTaps b,
                        std::size_t bytes, std::uint8_t* out_a, std::uint8_t* out_b);
#endif
