// Raw resampling of 8-bit RGB memory: each output pixel copies the source
// pixel under its centre, found by 16.16 fixed-point stepping.
#pragma once

#include <cstddef>
#include <cstdint>

// The 16.16 step from one size to another: 65536 / (new / old), both
// divisions in extended precision, truncated toward zero. Where
// 65536 * old / new is whole this can come out one less (15 -> 16: 61439).
std::int32_t raw_step(int old_size, int new_size);

// A rectangle of pixels: its top-left corner and its size.
struct RawRect {
    int x;
    int y;
    int width;
    int height;
};

// Resamples old_w x old_h pixels (rows of old_w * 3 bytes, no gaps) into
// target, new_w x new_h pixels. Sizes must be 1..32767.
void resample_raw(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target, int new_w,
                  int new_h);
// Only the rectangle rect of that new_w x new_h resample, the very same
// pixels, into target rows of target_stride bytes (at least rect.width * 3).
// The rectangle must lie inside new_w x new_h; an empty one writes nothing.
void resample_raw_rect(const std::uint8_t* source, int old_w, int old_h, int new_w, int new_h,
                       RawRect rect, std::uint8_t* target, std::size_t target_stride);
// One pixel at a time: output (j, i) copies source ((xstep / 2 + j * xstep)
// >> 16, (ystep / 2 + i * ystep) >> 16); resample_raw must match it.
void resample_raw_reference(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                            int new_w, int new_h);
