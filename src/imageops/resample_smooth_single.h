// The passes of a strong reduction in single precision, checked: each sum
// is made in floats, eight lanes at a time, together with a bound on how
// far it can lie from the sum that the double loops make, tap by tap in
// order. Where the whole interval rounds to one byte, that byte is the
// double loops' byte; where it does not, the sum is made again as they make
// it. The bytes are theirs, at a fraction of the operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imageops/resample_smooth_rows.h"

// The horizontal pass's weights of every entry spread over the interleaved
// channels: float t of an entry weighs the byte 3 * first + t of the line,
// zero beyond its taps. Each entry takes `stride` floats, a multiple of 24.
struct SingleWeights {
    int stride = 0;
    std::unique_ptr<float[]> spread;
    std::unique_ptr<double[]> bound;  // per entry: how far its float sum may lie off
};

// True when the entries draw on enough taps for the single pass to be the
// faster one.
bool single_pass_pays(const ContributionList& list);
// False when memory runs out.
bool single_weights_build(SingleWeights& weights, const ContributionList& list);
// The floats of one row of the window of converted bytes.
std::size_t single_window_floats(const SingleWeights& weights);

// The weights of every entry of a vertical pass as floats, in the list's
// layout, and the bound of each entry's float sums.
struct SingleTaps {
    std::unique_ptr<float[]> weights;
    std::unique_ptr<double[]> bound;
};

// False when memory runs out.
bool single_taps_build(SingleTaps& taps, const ContributionList& list);

#if defined(__x86_64__)
// vertical_row_plain for entry i of the list, its float weights and bound
// in taps.
void vertical_row_single_avx2(const std::uint8_t* const* rows, const ContributionList& list,
                              int i, const SingleTaps& taps, std::size_t bytes,
                              std::uint8_t* out);
// The same for entries i and i + 1 (pair_is_ordered) at once, from one run
// of rows: rows[0] is the row of entry i's tap 0.
void vertical_pair_single_avx2(const std::uint8_t* const* rows, const ContributionList& list,
                               int i, const SingleTaps& taps, std::size_t bytes,
                               std::uint8_t* out_a, std::uint8_t* out_b);
// horizontal_block_plain for four rows; window holds 4 *
// single_window_floats floats.
void horizontal_block_single_avx2(const RowBlock& block, int old_w, const ContributionList& list,
                                  const SingleWeights& weights, float* window);
#endif
