#include "imageops/resample_raw.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

std::int32_t raw_step(int old_size, int new_size)
{
    const long double scale = static_cast<long double>(new_size) / static_cast<long double>(old_size);
    return static_cast<std::int32_t>(65536.0L / scale);
}

namespace {

// Where each output column's pixel starts in a source row: the stepping
// of the rule, done once for all rows. The accumulator is 64-bit: the step
// after the last column may leave 32 bits when shrinking to a few pixels;
// the offsets used never do.
void column_offsets(int old_w, int new_w, std::uint32_t* offsets)
{
    const std::int32_t step = raw_step(old_w, new_w);
    std::int64_t acc = step / 2;
    for (int j = 0; j < new_w; ++j, acc += step)
        offsets[j] = static_cast<std::uint32_t>((acc >> 16) * 3);
}

// Copies one row's pixels by their offsets. Four-byte moves are cheaper
// than three-byte ones: the extra byte read stays inside the row, and the
// extra byte written is overwritten by the next pixel. The columns from
// `quad_end` on, and the last one, move three bytes.
void row_gather(const std::uint8_t* row, std::uint8_t* out, const std::uint32_t* offsets,
                int new_w, int quad_end)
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

}  // namespace

void resample_raw(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                  int new_w, int new_h)
{
    const std::unique_ptr<std::uint32_t[]> offsets(new (std::nothrow) std::uint32_t[new_w]);
    if (!offsets) {
        resample_raw_reference(source, old_w, old_h, target, new_w, new_h);
        return;
    }
    column_offsets(old_w, new_w, offsets.get());
    // Offsets never decrease, so the columns whose four-byte read stays
    // inside the row are a prefix.
    const std::size_t row_bytes = static_cast<std::size_t>(old_w) * 3;
    int quad_end = 0;
    while (quad_end < new_w - 1 && offsets[quad_end] + 4 <= row_bytes)
        ++quad_end;

    const std::size_t out_bytes = static_cast<std::size_t>(new_w) * 3;
    const std::int32_t ystep = raw_step(old_h, new_h);
    std::int64_t yacc = ystep / 2;
    std::int64_t previous = -1;
    for (int i = 0; i < new_h; ++i, yacc += ystep) {
        std::uint8_t* out = target + static_cast<std::size_t>(i) * out_bytes;
        const std::int64_t sy = yacc >> 16;
        // Enlarging repeats source rows: copy the row already made.
        if (sy == previous)
            std::memcpy(out, out - out_bytes, out_bytes);
        else
            row_gather(source + static_cast<std::size_t>(sy) * row_bytes, out, offsets.get(), new_w,
                       quad_end);
        previous = sy;
    }
}

void resample_raw_reference(const std::uint8_t* source, int old_w, int old_h,
                            std::uint8_t* target, int new_w, int new_h)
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
