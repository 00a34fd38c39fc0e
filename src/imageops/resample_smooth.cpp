#include "imageops/resample_smooth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "imageops/simd_level.h"
#include "toolkit/image_store.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

std::size_t line_bytes(int pixels)
{
    return static_cast<std::size_t>(pixels) * 3;
}

// acc + 0.5 truncated toward zero, then clamped: the rounding of every
// resampled channel, in the passes and in the intermediate image.
std::uint8_t channel_from(double acc)
{
    const int v = static_cast<int>(acc + 0.5);
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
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

const double* entry_weights(const ContributionList& list, int i)
{
    return list.weights.get() + static_cast<std::size_t>(i) * list.stride;
}

// Plain loops: the horizontal pass on a row converted to doubles once, the
// vertical pass adding whole rows into a row of accumulators, tap by tap.

void horizontal_rows_plain(const std::uint8_t* source, int old_w, int rows, std::uint8_t* target,
                           const ContributionList& list, double* line)
{
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * line_bytes(old_w);
        std::uint8_t* out = target + static_cast<std::size_t>(y) * line_bytes(list.count);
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

void vertical_rows_plain(const std::uint8_t* source, int width, std::uint8_t* target,
                         const ContributionList& list, double* acc)
{
    const std::size_t bytes = line_bytes(width);
    for (int i = 0; i < list.count; ++i) {
        const double* w = entry_weights(list, i);
        std::fill(acc, acc + bytes, 0.0);
        for (int t = 0; t < list.taps[i]; ++t) {
            const std::uint8_t* row = source + static_cast<std::size_t>(list.first[i] + t) * bytes;
            for (std::size_t x = 0; x < bytes; ++x)
                acc[x] = acc[x] + row[x] * w[t];
        }
        std::uint8_t* out = target + static_cast<std::size_t>(i) * bytes;
        for (std::size_t x = 0; x < bytes; ++x)
            out[x] = channel_from(acc[x]);
    }
}

#if defined(__x86_64__)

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

// Stores the three channels of four sums, rounded.
__attribute__((target("avx2"))) inline void pixel_store_avx2(std::uint8_t* out, __m256d acc)
{
    __m128i v = doubles4_to_int32(acc);
    v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
    const std::int32_t rgb = _mm_cvtsi128_si32(v);
    std::memcpy(out, &rgb, 3);
}

// Output pixel i of a row from the row's doubles.
__attribute__((target("avx2"))) inline void
horizontal_pixel_avx2(const ContributionList& list, int i, const double* line, std::uint8_t* out)
{
    const double* w = entry_weights(list, i);
    const double* p = line + list.first[i] * 4;
    __m256d acc = _mm256_setzero_pd();
    for (int t = 0; t < list.taps[i]; ++t)
        acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(p + t * 4), _mm256_set1_pd(w[t])));
    pixel_store_avx2(out + i * 3, acc);
}

// Each source pixel becomes four doubles (the fourth lane is never
// stored), so one vector multiply-add serves a whole pixel per tap.
__attribute__((target("avx2"))) void horizontal_rows_avx2(const std::uint8_t* source, int old_w,
                                                          int rows, std::uint8_t* target,
                                                          const ContributionList& list,
                                                          double* line)
{
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * line_bytes(old_w);
        std::uint8_t* out = target + static_cast<std::size_t>(y) * line_bytes(list.count);
        // The last pixel is read with three loads: a four-byte load would
        // pass the end of the image on its last row.
        for (int k = 0; k + 1 < old_w; ++k)
            _mm256_storeu_pd(line + k * 4, bytes4_to_doubles(in + k * 3));
        const std::uint8_t* last = in + line_bytes(old_w - 1);
        _mm256_storeu_pd(line + (old_w - 1) * 4, _mm256_setr_pd(last[0], last[1], last[2], 0.0));
        int i = 0;
        // Two output pixels at a time where their entries have as many
        // taps: two independent sums keep the adder busy while each waits
        // for its previous addition. Each sum keeps its own tap order.
        for (; i + 1 < list.count; i += 2) {
            if (list.taps[i] != list.taps[i + 1]) {
                horizontal_pixel_avx2(list, i, line, out);
                horizontal_pixel_avx2(list, i + 1, line, out);
                continue;
            }
            const double* w0 = entry_weights(list, i);
            const double* w1 = entry_weights(list, i + 1);
            const double* p0 = line + list.first[i] * 4;
            const double* p1 = line + list.first[i + 1] * 4;
            __m256d acc0 = _mm256_setzero_pd(), acc1 = acc0;
            for (int t = 0; t < list.taps[i]; ++t) {
                acc0 = _mm256_add_pd(
                    acc0, _mm256_mul_pd(_mm256_loadu_pd(p0 + t * 4), _mm256_set1_pd(w0[t])));
                acc1 = _mm256_add_pd(
                    acc1, _mm256_mul_pd(_mm256_loadu_pd(p1 + t * 4), _mm256_set1_pd(w1[t])));
            }
            pixel_store_avx2(out + i * 3, acc0);
            pixel_store_avx2(out + (i + 1) * 3, acc1);
        }
        if (i < list.count)
            horizontal_pixel_avx2(list, i, line, out);
    }
}

// Row by row: 16 bytes of one output row at a time, summed over the taps
// in four registers, then 4 bytes, then single bytes.
__attribute__((target("avx2"))) void vertical_rows_avx2(const std::uint8_t* source, int width,
                                                        std::uint8_t* target,
                                                        const ContributionList& list)
{
    const std::size_t bytes = line_bytes(width);
    for (int i = 0; i < list.count; ++i) {
        const double* w = entry_weights(list, i);
        const int taps = list.taps[i];
        const std::uint8_t* top = source + static_cast<std::size_t>(list.first[i]) * bytes;
        std::uint8_t* out = target + static_cast<std::size_t>(i) * bytes;
        std::size_t x = 0;
        for (; x + 16 <= bytes; x += 16) {
            __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
            const std::uint8_t* p = top + x;
            for (int t = 0; t < taps; ++t, p += bytes) {
                const __m256d wt = _mm256_set1_pd(w[t]);
                a0 = _mm256_add_pd(a0, _mm256_mul_pd(bytes4_to_doubles(p), wt));
                a1 = _mm256_add_pd(a1, _mm256_mul_pd(bytes4_to_doubles(p + 4), wt));
                a2 = _mm256_add_pd(a2, _mm256_mul_pd(bytes4_to_doubles(p + 8), wt));
                a3 = _mm256_add_pd(a3, _mm256_mul_pd(bytes4_to_doubles(p + 12), wt));
            }
            const __m128i low = _mm_packs_epi32(doubles4_to_int32(a0), doubles4_to_int32(a1));
            const __m128i high = _mm_packs_epi32(doubles4_to_int32(a2), doubles4_to_int32(a3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
        }
        for (; x + 4 <= bytes; x += 4) {
            __m256d acc = _mm256_setzero_pd();
            const std::uint8_t* p = top + x;
            for (int t = 0; t < taps; ++t, p += bytes)
                acc = _mm256_add_pd(acc, _mm256_mul_pd(bytes4_to_doubles(p), _mm256_set1_pd(w[t])));
            __m128i v = doubles4_to_int32(acc);
            v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
            const std::int32_t four = _mm_cvtsi128_si32(v);
            std::memcpy(out + x, &four, 4);
        }
        for (; x < bytes; ++x) {
            double acc = 0.0;
            const std::uint8_t* p = top + x;
            for (int t = 0; t < taps; ++t, p += bytes)
                acc = acc + *p * w[t];
            out[x] = channel_from(acc);
        }
    }
}

#endif

// Each row of old_w pixels becomes list.count pixels.
bool horizontal_pass(const std::uint8_t* source, int old_w, int rows, std::uint8_t* target,
                     const ContributionList& list)
{
    const std::unique_ptr<double[]> line =
        array_allocate<double>(static_cast<std::size_t>(old_w) * 4);
    if (!line)
        return false;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2) {
        horizontal_rows_avx2(source, old_w, rows, target, list, line.get());
        return true;
    }
#endif
    horizontal_rows_plain(source, old_w, rows, target, list, line.get());
    return true;
}

// Each column of the width x list-source-size image becomes list.count
// pixels high.
bool vertical_pass(const std::uint8_t* source, int width, std::uint8_t* target,
                   const ContributionList& list)
{
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2) {
        vertical_rows_avx2(source, width, target, list);
        return true;
    }
#endif
    const std::unique_ptr<double[]> acc = array_allocate<double>(line_bytes(width));
    if (!acc)
        return false;
    vertical_rows_plain(source, width, target, list, acc.get());
    return true;
}

bool horizontal_first(int old_w, int old_h, int new_w, int new_h)
{
    // Sizes are at most 32767, so the products fit 32 bits.
    return new_w * old_h <= new_h * old_w;
}

}  // namespace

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

bool resample_smooth(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                     int new_w, int new_h)
{
    ContributionList across, down;
    if (!contribution_list_build_trimmed(across, old_w, new_w) ||
        !contribution_list_build_trimmed(down, old_h, new_h))
        return false;
    // The intermediate image goes back to the store: its memory serves the
    // next large buffer without fresh page faults.
    if (horizontal_first(old_w, old_h, new_w, new_h)) {
        PixelBuffer middle = pixel_buffer_allocate(new_w, old_h);
        const bool done = middle && horizontal_pass(source, old_w, old_h, middle.get(), across) &&
                          vertical_pass(middle.get(), new_w, target, down);
        pixel_buffer_release(std::move(middle), new_w, old_h);
        return done;
    }
    PixelBuffer middle = pixel_buffer_allocate(old_w, new_h);
    const bool done = middle && vertical_pass(source, old_w, middle.get(), down) &&
                      horizontal_pass(middle.get(), old_w, new_h, target, across);
    pixel_buffer_release(std::move(middle), old_w, new_h);
    return done;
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
