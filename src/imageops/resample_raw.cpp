#include "imageops/resample_raw.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imageops/simd_level.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

std::int32_t raw_step(int old_size, int new_size)
{
    const long double scale =
        static_cast<long double>(new_size) / static_cast<long double>(old_size);
    return static_cast<std::int32_t>(65536.0L / scale);
}

namespace {

// Where each output column's pixel starts in a source row: column j reads
// source column (step / 2 + j * step) >> 16, worked out once for all rows,
// for the columns first .. first + count - 1. The accumulator is 64-bit: the
// step after the last column may leave 32 bits when shrinking to a few
// pixels; the offsets used never do.
void column_offsets(std::int32_t step, int first, int count, std::uint32_t* offsets)
{
    std::int64_t acc = step / 2 + static_cast<std::int64_t>(first) * step;
    for (int j = 0; j < count; ++j, acc += step)
        offsets[j] = static_cast<std::uint32_t>((acc >> 16) * 3);
}

// Copies one row's pixels by their offsets. Four-byte moves are cheaper
// than three-byte ones: the extra byte read stays inside the row, and the
// extra byte written is overwritten by the next pixel. The columns from
// `quad_end` on, and the last one, move three bytes.
void row_gather(const std::uint8_t* row, std::uint8_t* out, const std::uint32_t* offsets, int new_w,
                int quad_end)
{
    int j = 0;
    for (; j < quad_end; ++j) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + offsets[j], 4);
        std::memcpy(out + j * 3, &pixel, 4);
    }
    for (; j < new_w; ++j)
        std::memcpy(out + j * 3, row + offsets[j], 3);
}

#if defined(__x86_64__)

// The columns cut into blocks of up to 21 output pixels (63 bytes), each
// drawing on a window of at most 128 source bytes. The offsets are the same
// on every row, so each block's window start and byte permutation are
// worked out once; a row is then two masked loads, one two-register byte
// permute and one masked store per block.
struct RawBlock {
    std::uint32_t window;  // first source byte in the row
    std::uint32_t window_bytes;
    std::uint32_t column;  // first output pixel
    std::uint32_t pixels;
    alignas(64) std::uint8_t index[64];
};

const int RAW_BLOCK_PIXELS = 21;
const std::uint32_t RAW_WINDOW_BYTES = 128;

// Empty when blocks would hold too few pixels to pay (shrinking by more
// than about six).
std::vector<RawBlock> raw_blocks_plan(const std::uint32_t* offsets, int new_w, std::int32_t step)
{
    std::vector<RawBlock> blocks;
    // k pixels span at most ((k - 1) * step >> 16) + 1 source pixels after
    // the first, so the window holds them when that many bytes fit.
    int k = RAW_BLOCK_PIXELS;
    while (k > 0 && ((static_cast<std::int64_t>(k - 1) * step >> 16) + 2) * 3 > RAW_WINDOW_BYTES)
        --k;
    if (k < 4)
        return blocks;
    for (int j = 0; j < new_w; j += k) {
        RawBlock block{};
        block.window = offsets[j];
        block.column = static_cast<std::uint32_t>(j);
        block.pixels = static_cast<std::uint32_t>(j + k <= new_w ? k : new_w - j);
        for (std::uint32_t p = 0; p < block.pixels; ++p)
            for (std::uint32_t c = 0; c < 3; ++c)
                block.index[p * 3 + c] =
                    static_cast<std::uint8_t>(offsets[j + p] - block.window + c);
        block.window_bytes = offsets[j + block.pixels - 1] + 3 - block.window;
        blocks.push_back(block);
    }
    return blocks;
}

// Masks of the first n bytes of a 64-byte register, n up to 64.
inline std::uint64_t byte_mask(std::uint32_t n)
{
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Masked loads and stores touch no byte outside the mask, so no block
// reads past its row or writes past its pixels.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
row_gather_avx512(const std::uint8_t* row, std::uint8_t* out, const std::vector<RawBlock>& blocks)
{
    for (const RawBlock& block : blocks) {
        const std::uint8_t* window = row + block.window;
        const __m512i low = _mm512_maskz_loadu_epi8(byte_mask(block.window_bytes), window);
        const __m512i high =
            block.window_bytes > 64
                ? _mm512_maskz_loadu_epi8(byte_mask(block.window_bytes - 64), window + 64)
                : _mm512_setzero_si512();
        const __m512i index = _mm512_load_si512(block.index);
        _mm512_mask_storeu_epi8(out + block.column * 3, byte_mask(block.pixels * 3),
                                _mm512_permutex2var_epi8(low, index, high));
    }
}

#endif

// One pixel at a time, for when the column offsets find no memory.
void rect_pixel_by_pixel(const std::uint8_t* source, int old_w, int old_h, int new_w, int new_h,
                         RawRect rect, std::uint8_t* target, std::size_t target_stride)
{
    const std::int32_t xstep = raw_step(old_w, new_w);
    const std::int32_t ystep = raw_step(old_h, new_h);
    for (int i = 0; i < rect.height; ++i) {
        const std::int64_t sy = (ystep / 2 + static_cast<std::int64_t>(rect.y + i) * ystep) >> 16;
        for (int j = 0; j < rect.width; ++j) {
            const std::int64_t sx = (xstep / 2 + static_cast<std::int64_t>(rect.x + j) * xstep) >> 16;
            std::memcpy(target + static_cast<std::size_t>(i) * target_stride + static_cast<std::size_t>(j) * 3,
                        source + (static_cast<std::size_t>(sy) * old_w + sx) * 3, 3);
        }
    }
}

}  // namespace

void resample_raw(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target, int new_w,
                  int new_h)
{
    resample_raw_rect(source, old_w, old_h, new_w, new_h, RawRect{0, 0, new_w, new_h}, target,
                      static_cast<std::size_t>(new_w) * 3);
}

void resample_raw_rect(const std::uint8_t* source, int old_w, int old_h, int new_w, int new_h,
                       RawRect rect, std::uint8_t* target, std::size_t target_stride)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const std::unique_ptr<std::uint32_t[]> offsets(new (std::nothrow) std::uint32_t[rect.width]);
    if (!offsets) {
        rect_pixel_by_pixel(source, old_w, old_h, new_w, new_h, rect, target, target_stride);
        return;
    }
    const std::int32_t xstep = raw_step(old_w, new_w);
    column_offsets(xstep, rect.x, rect.width, offsets.get());
    // Offsets never decrease, so the columns whose four-byte read stays
    // inside the row are a prefix.
    const std::size_t row_bytes = static_cast<std::size_t>(old_w) * 3;
    int quad_end = 0;
    while (quad_end < rect.width - 1 && offsets[quad_end] + 4 <= row_bytes)
        ++quad_end;
#if defined(__x86_64__)
    std::vector<RawBlock> blocks;
    if (simd_level() >= SIMD_AVX512)
        blocks = raw_blocks_plan(offsets.get(), rect.width, xstep);
#endif

    const std::size_t out_bytes = static_cast<std::size_t>(rect.width) * 3;
    const std::int32_t ystep = raw_step(old_h, new_h);
    std::int64_t yacc = ystep / 2 + static_cast<std::int64_t>(rect.y) * ystep;
    std::int64_t previous = -1;
    for (int i = 0; i < rect.height; ++i, yacc += ystep) {
        std::uint8_t* out = target + static_cast<std::size_t>(i) * target_stride;
        const std::int64_t sy = yacc >> 16;
        const std::uint8_t* row = source + static_cast<std::size_t>(sy) * row_bytes;
        // Enlarging repeats source rows: copy the row already made.
        if (sy == previous)
            std::memcpy(out, out - target_stride, out_bytes);
#if defined(__x86_64__)
        else if (!blocks.empty())
            row_gather_avx512(row, out, blocks);
#endif
        else
            row_gather(row, out, offsets.get(), rect.width, quad_end);
        previous = sy;
    }
}

void resample_raw_reference(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                            int new_w, int new_h)
{
    const std::int32_t xstep = raw_step(old_w, new_w);
    const std::int32_t ystep = raw_step(old_h, new_h);
    std::int64_t yacc = ystep / 2;
    for (int i = 0; i < new_h; ++i, yacc += ystep) {
        const std::int64_t sy = yacc >> 16;
        std::int64_t xacc = xstep / 2;
        for (int j = 0; j < new_w; ++j, xacc += xstep) {
            const std::int64_t sx = xacc >> 16;
            std::memcpy(target + (static_cast<std::size_t>(i) * new_w + j) * 3,
                        source + (static_cast<std::size_t>(sy) * old_w + sx) * 3, 3);
        }
    }
}
