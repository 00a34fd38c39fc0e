#include "imageops/resample_smooth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "imageops/resample_smooth_rows.h"
#include "imageops/resample_smooth_single.h"
#include "imageops/row_ring.h"
#include "imageops/simd_level.h"
#include "toolkit/image_store.h"

namespace {

// The cubic's coefficients as double constants, B = C = 1/3.
const double KERNEL_NEAR_CUBE = 7.0 / 6.0;
const double KERNEL_NEAR_SQUARE = -2.0;
const double KERNEL_NEAR_ONE = 8.0 / 9.0;
const double KERNEL_FAR_CUBE = -7.0 / 18.0;
const double KERNEL_FAR_SQUARE = 2.0;
const double KERNEL_FAR_LINEAR = -10.0 / 3.0;
const double KERNEL_FAR_ONE = 16.0 / 9.0;

template <typename T> std::unique_ptr<T[]> array_allocate(std::size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Drops the zero weights at both ends of every entry. acc starts at +0 and
// never becomes -0, so adding p * 0 leaves it as it is: the sums and so the
// bytes stay the same, with one tap fewer in most entries when shrinking.
void contribution_list_trim(ContributionList& list)
{
    for (int i = 0; i < list.count; ++i) {
        double* w = list.weights.get() + static_cast<std::size_t>(i) * list.stride;
        int begin = 0;
        int end = list.taps[i];
        while (begin < end && w[begin] == 0.0)
            ++begin;
        while (end > begin && w[end - 1] == 0.0)
            --end;
        if (begin > 0)
            std::memmove(w, w + begin, static_cast<std::size_t>(end - begin) * sizeof(double));
        list.first[i] += begin;
        list.taps[i] = end - begin;
    }
}

bool contribution_list_build_trimmed(ContributionList& list, int source_size, int target_size)
{
    if (!contribution_list_build(list, source_size, target_size))
        return false;
    contribution_list_trim(list);
    return true;
}

bool horizontal_first(int old_w, int old_h, int new_w, int new_h)
{
    // Sizes are at most 32767, so the products fit 32 bits.
    return new_w * old_h <= new_h * old_w;
}

}  // namespace

// Both passes of one resize, fused: no intermediate image, only the few
// intermediate rows that the vertical taps need at a time. The output is
// made a group of rows at a time (one or two rows when the horizontal pass
// comes first, four when the vertical one does).
class SmoothResize {
public:
    SmoothResize(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                 int new_w, int new_h)
        : source_(source), old_w_(old_w), old_h_(old_h), target_(target), new_w_(new_w),
          new_h_(new_h), horizontal_first_(horizontal_first(old_w, old_h, new_w, new_h))
    {
    }

    bool begin()
    {
        if (!contribution_list_build_trimmed(across_, old_w_, new_w_) ||
            !contribution_list_build_trimmed(down_, old_h_, new_h_) || !scratch_allocate())
            return false;
        return horizontal_first_ ? ring_allocate() : middle_allocate();
    }

    // Makes the next group of output rows; false once all are made.
    bool step()
    {
        if (next_ >= new_h_)
            return false;
        if (horizontal_first_)
            horizontal_then_vertical_step();
        else
            vertical_then_horizontal_step();
        return next_ < new_h_;
    }

private:
    bool scratch_allocate()
    {
#if defined(__x86_64__)
        vector_ = simd_level() >= SIMD_AVX2;
        if (vector_)
            window_ = window_capacity(across_, old_w_);
#endif
        line_ = array_allocate<double>(vector_ ? static_cast<std::size_t>(window_) * 12
                                               : line_bytes(std::max(old_w_, new_w_)));
        if (vector_ && single_pass_pays(across_))
            single_allocate();
        if (vector_ && single_pass_pays(down_) && single_taps_build(single_down_, down_))
            single_vertical_ = true;
        tap_rows_ =
            array_allocate<const std::uint8_t*>(static_cast<std::size_t>(pair_span_most(down_)));
        return line_ && tap_rows_;
    }

    // The single pass where it pays and finds its memory; the double loops
    // else.
    void single_allocate()
    {
        if (!single_weights_build(single_, across_))
            return;
        single_lines_.reset(new (std::nothrow) float[4 * single_window_floats(single_)]);
    }

    void horizontal_block(const RowBlock& block)
    {
#if defined(__x86_64__)
        if (single_lines_) {
            horizontal_block_single_avx2(block, old_w_, across_, single_, single_lines_.get());
            return;
        }
        if (vector_) {
            horizontal_block_avx2(block, old_w_, across_, line_.get(), window_);
            return;
        }
#endif
        horizontal_block_plain(block, old_w_, across_, line_.get());
    }

    // The last output row that the vertical pass makes together with row
    // i: i + 1 where the vector loop can take both at once, else i.
    int vertical_partner(int i) const
    {
        return vector_ && pair_is_ordered(down_, i) ? i + 1 : i;
    }

    // Output rows i..last (last = vertical_partner(i)) of the vertical
    // pass, from rows of `bytes` bytes; tap_rows_ holds the rows from
    // down_.first[i] on.
    void vertical_rows(int i, int last, std::size_t bytes, std::uint8_t* out, std::size_t stride)
    {
#if defined(__x86_64__)
        if (last != i && single_vertical_) {
            vertical_pair_single_avx2(tap_rows_.get(), down_, i, single_down_, bytes, out,
                                      out + stride);
            return;
        }
        if (last != i) {
            const PairTaps a{entry_weights(down_, i), 0, down_.taps[i]};
            const PairTaps b{entry_weights(down_, last), down_.first[last] - down_.first[i],
                             down_.taps[last]};
            vertical_pair_avx2(tap_rows_.get(), a, b, bytes, out, out + stride);
            return;
        }
#endif
        static_cast<void>(last);
        static_cast<void>(stride);
        vertical_row(i, bytes, out);
    }

    // Output row i of the vertical pass, from rows of `bytes` bytes.
    void vertical_row(int i, std::size_t bytes, std::uint8_t* out)
    {
#if defined(__x86_64__)
        if (single_vertical_) {
            vertical_row_single_avx2(tap_rows_.get(), down_, i, single_down_, bytes, out);
            return;
        }
        if (vector_) {
            vertical_row_avx2(tap_rows_.get(), entry_weights(down_, i), down_.taps[i], bytes, out);
            return;
        }
#endif
        vertical_row_plain(tap_rows_.get(), entry_weights(down_, i), down_.taps[i], bytes, out,
                           line_.get());
    }

    // The intermediate rows (new_w wide) live in a ring: row r in slot r
    // modulo the ring's size. They are made four at a time as the vertical
    // taps reach them; a ring of the most rows that two neighbouring
    // outputs take, plus 3, keeps every row of the current taps while the
    // next block is made.
    bool ring_allocate()
    {
        const int ring_rows = std::min(old_h_, pair_span_most(down_) + 3);
        ring_ = array_allocate<std::uint8_t>(static_cast<std::size_t>(ring_rows) *
                                             line_bytes(new_w_));
        spare_ = array_allocate<std::uint8_t>(line_bytes(new_w_));
        held_ = RowRing(ring_rows);
        return ring_ && spare_;
    }

    std::uint8_t* ring_slot(int row)
    {
        return ring_.get() + static_cast<std::size_t>(held_.slot(row)) * line_bytes(new_w_);
    }

    void horizontal_then_vertical_step()
    {
        const std::size_t bytes = line_bytes(new_w_);
        const int i = next_;
        const int last = vertical_partner(i);
        const int first = down_.first[i];
        const int end = entry_end(down_, last);
        // The kernel is 0 at 8/7 as well as from 2 on, so trimming can make
        // first step back a little; rows the ring no longer holds by then
        // are made afresh.
        held_.need_from(first);
        while (held_.made() < end) {
            const int made = held_.made();
            RowBlock block;
            block.rows = std::min(4, old_h_ - made);
            for (int j = 0; j < 4; ++j) {
                const int row = made + std::min(j, block.rows - 1);
                block.in[j] = source_ + static_cast<std::size_t>(row) * line_bytes(old_w_);
                block.out[j] = j < block.rows ? ring_slot(made + j) : spare_.get();
            }
            horizontal_block(block);
            held_.advance(block.rows);
        }
        for (int t = 0; t < end - first; ++t)
            tap_rows_[t] = ring_slot(first + t);
        vertical_rows(i, last, bytes, target_ + static_cast<std::size_t>(i) * bytes, bytes);
        next_ = last + 1;
    }

    // Four output rows at a time: the vertical pass makes four intermediate
    // rows (old_w wide) straight from the source, the horizontal pass turns
    // them into the output rows.
    bool middle_allocate()
    {
        middle_ = array_allocate<std::uint8_t>(4 * line_bytes(old_w_));
        spare_ = array_allocate<std::uint8_t>(line_bytes(new_w_));
        return middle_ && spare_;
    }

    void vertical_then_horizontal_step()
    {
        const std::size_t bytes = line_bytes(old_w_);
        const int i = next_;
        RowBlock block;
        block.rows = std::min(4, new_h_ - i);
        for (int j = 0; j < block.rows;) {
            const int last = j + 1 < block.rows ? vertical_partner(i + j) - i : j;
            const int first = down_.first[i + j];
            const std::uint8_t* top = source_ + static_cast<std::size_t>(first) * bytes;
            for (int t = 0; t < entry_end(down_, i + last) - first; ++t)
                tap_rows_[t] = top + static_cast<std::size_t>(t) * bytes;
            vertical_rows(i + j, i + last, bytes, middle_.get() + j * bytes, bytes);
            j = last + 1;
        }
        for (int j = 0; j < 4; ++j) {
            block.in[j] = middle_.get() + std::min(j, block.rows - 1) * bytes;
            block.out[j] = j < block.rows
                               ? target_ + static_cast<std::size_t>(i + j) * line_bytes(new_w_)
                               : spare_.get();
        }
        horizontal_block(block);
        next_ = i + 4;
    }

    const std::uint8_t* source_;
    int old_w_, old_h_;
    std::uint8_t* target_;
    int new_w_, new_h_;
    bool horizontal_first_;
    ContributionList across_, down_;
    bool vector_ = false;
    // The plain loops' row of doubles, for the horizontal pass's samples
    // and the vertical pass's sums; the vector loops' window of four rows.
    std::unique_ptr<double[]> line_;
    int window_ = 0;
    // The horizontal single pass's weights and its window of four rows of
    // floats.
    SingleWeights single_;
    std::unique_ptr<float[]> single_lines_;
    // The vertical pass's float weights, where its single pass pays.
    SingleTaps single_down_;
    bool single_vertical_ = false;
    std::unique_ptr<const std::uint8_t*[]> tap_rows_;
    // The horizontal pass's ring of rows and what it holds, or the vertical
    // pass's four rows; a row for the outputs beyond the last.
    std::unique_ptr<std::uint8_t[]> ring_;
    RowRing held_{1};
    std::unique_ptr<std::uint8_t[]> middle_;
    std::unique_ptr<std::uint8_t[]> spare_;
    int next_ = 0;  // the first output row not made yet
};

double mitchell_kernel(double x)
{
    if (x < 1.0)
        return x * x * (x * KERNEL_NEAR_CUBE + KERNEL_NEAR_SQUARE) + KERNEL_NEAR_ONE;
    if (x < 2.0)
        return x * (x * (x * KERNEL_FAR_CUBE + KERNEL_FAR_SQUARE) + KERNEL_FAR_LINEAR) +
               KERNEL_FAR_ONE;
    return 0.0;
}

bool contribution_list_build(ContributionList& list, int source_size, int target_size)
{
    const double scale = static_cast<double>(target_size) / static_cast<double>(source_size);
    // Shrinking stretches the kernel by 1 / scale, so every output pixel
    // draws on all source pixels within 2 / scale of its centre.
    const double fscale = scale < 1.0 ? scale : 1.0;
    const double support = scale < 1.0 ? 2.0 / scale : 2.0;
    const int capacity = 2 * static_cast<int>(std::ceil(support)) + 1;
    const double offset = 0.5 / scale - 0.5;

    list.count = target_size;
    list.stride = capacity;
    list.first = array_allocate<int>(static_cast<std::size_t>(target_size));
    list.taps = array_allocate<int>(static_cast<std::size_t>(target_size));
    list.weights = array_allocate<double>(static_cast<std::size_t>(target_size) * capacity);
    if (!list.first || !list.taps || !list.weights)
        return false;

    for (int i = 0; i < target_size; ++i) {
        const double centre = i / scale + offset;
        int first = static_cast<int>(std::floor(centre - support));
        int last = static_cast<int>(std::ceil(centre + support));
        if (first < 0)
            first = 0;
        if (last > source_size - 1)
            last = source_size - 1;
        // One too many: the dropped tap lies at the support's edge, where
        // the kernel is zero. The loop only guards the array: rounding of
        // centre +- support cannot make two too many.
        while (last - first + 1 > capacity)
            ++first;
        double* w = list.weights.get() + static_cast<std::size_t>(i) * capacity;
        double sum = 0.0;
        for (int k = first; k <= last; ++k) {
            const double weight = mitchell_kernel(std::fabs(centre - k) * fscale) * fscale;
            w[k - first] = weight;
            sum += weight;
        }
        // Taps outside the line are not used, and the rest are scaled back
        // to a sum of 1: edges are neither repeated nor mirrored.
        if (sum > 0.0 && sum != 1.0)
            for (int k = 0; k <= last - first; ++k)
                w[k] /= sum;
        list.first[i] = first;
        list.taps[i] = last - first + 1;
    }
    return true;
}

SmoothResampleSteps::SmoothResampleSteps() = default;
SmoothResampleSteps::~SmoothResampleSteps() = default;

bool SmoothResampleSteps::begin(const std::uint8_t* source, int old_w, int old_h,
                                std::uint8_t* target, int new_w, int new_h)
{
    work_ = std::make_unique<SmoothResize>(source, old_w, old_h, target, new_w, new_h);
    if (work_->begin())
        return true;
    work_.reset();
    return false;
}

bool SmoothResampleSteps::step()
{
    return work_ && work_->step();
}

void SmoothResampleSteps::stop()
{
    work_.reset();
}

bool resample_smooth(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                     int new_w, int new_h)
{
    SmoothResampleSteps steps;
    if (!steps.begin(source, old_w, old_h, target, new_w, new_h))
        return false;
    while (steps.step()) {
    }
    return true;
}

namespace {

// One channel of one output pixel: the taps of entry i over the source
// line whose pixel k has its channel at line[k * step].
std::uint8_t reference_channel(const ContributionList& list, int i, const std::uint8_t* line,
                               std::size_t step)
{
    const double* w = entry_weights(list, i);
    double acc = 0.0;
    for (int t = 0; t < list.taps[i]; ++t)
        acc = acc + line[static_cast<std::size_t>(list.first[i] + t) * step] * w[t];
    return channel_from(acc);
}

void horizontal_reference(const std::uint8_t* source, int old_w, int rows, std::uint8_t* target,
                          const ContributionList& list)
{
    for (int y = 0; y < rows; ++y)
        for (int i = 0; i < list.count; ++i)
            for (int c = 0; c < 3; ++c)
                target[(static_cast<std::size_t>(y) * list.count + i) * 3 + c] = reference_channel(
                    list, i, source + static_cast<std::size_t>(y) * line_bytes(old_w) + c, 3);
}

void vertical_reference(const std::uint8_t* source, int width, std::uint8_t* target,
                        const ContributionList& list)
{
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < list.count; ++i)
            for (int c = 0; c < 3; ++c)
                target[(static_cast<std::size_t>(i) * width + x) * 3 + c] = reference_channel(
                    list, i, source + static_cast<std::size_t>(x) * 3 + c, line_bytes(width));
}

}  // namespace

bool resample_smooth_reference(const std::uint8_t* source, int old_w, int old_h,
                               std::uint8_t* target, int new_w, int new_h)
{
    ContributionList across, down;
    if (!contribution_list_build(across, old_w, new_w) ||
        !contribution_list_build(down, old_h, new_h))
        return false;
    if (horizontal_first(old_w, old_h, new_w, new_h)) {
        const PixelBuffer middle = pixel_buffer_allocate(new_w, old_h);
        if (!middle)
            return false;
        horizontal_reference(source, old_w, old_h, middle.get(), across);
        vertical_reference(middle.get(), new_w, target, down);
        return true;
    }
    const PixelBuffer middle = pixel_buffer_allocate(old_w, new_h);
    if (!middle)
        return false;
    vertical_reference(source, old_w, middle.get(), down);
    horizontal_reference(middle.get(), old_w, new_h, target, across);
    return true;
}
