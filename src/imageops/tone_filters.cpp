#include "imageops/tone_filters.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "imageops/channel_passes.h"
#include "toolkit/image_store.h"

namespace {

std::size_t slot_pixels(int slot)
{
    return static_cast<std::size_t>(image_width(slot)) *
           static_cast<std::size_t>(image_height(slot));
}

int clamp_channel(long long value)
{
    return static_cast<int>(value > 255 ? 255 : value < 0 ? 0 : value);
}

// The one-pixel-at-a-time pass of the formulas: read, compute, clamp, write.
template <typename Rule> void reference_pass(int slot, Rule rule)
{
    const int w = image_width(slot);
    const int h = image_height(slot);
    drawing_begin(slot);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = pixel_read(x, y);
            long long r = colour_red(c), g = colour_green(c), b = colour_blue(c);
            rule(r, g, b);
            pixel_write(x, y, colour_rgb(clamp_channel(r), clamp_channel(g), clamp_channel(b)));
        }
    drawing_end();
}

}  // namespace

int contrast_channel(int c, int amount)
{
    // Float division of two exactly held integers is correctly rounded, so
    // f is the float nearest to amount / 100. (c - 128) * f needs at most
    // 8 + 24 bits and c + that at most 39, so double holds v exactly and
    // only the final rounding, half to even, rounds.
    const float f = static_cast<float>(amount) / 100.0f;
    const double v = c + (c - 128) * static_cast<double>(f);
    return clamp_channel(static_cast<long long>(std::nearbyint(v)));
}

HundredthsLine contrast_line(int amount)
{
    // With f = amount / 100 + e, c + (c - 128) * f is N / 100 plus
    // (c - 128) * e, N = c * (100 + amount) - 128 * amount. The float's error
    // e is below 2^-25 for |amount| <= 100, so the second term is below
    // 2^-18. N / 100 is a whole number of hundredths: unless it is a half it
    // lies at least 1/100 from one and keeps its nearest integer; a half
    // goes the way of (c - 128) * e, up from 128 when the float is above
    // amount / 100 and down from 128 when it is below, and to even when the
    // float is exact.
    const float f = static_cast<float>(amount) / 100.0f;
    // 24 bits times 7 bits: the product is exact in double.
    const double hundred_f = static_cast<double>(f) * 100.0;
    const HalfRounding halves = hundred_f > amount   ? HalfRounding::up_from_128
                                : hundred_f < amount ? HalfRounding::down_from_128
                                                     : HalfRounding::even;
    return HundredthsLine{100 + amount, -128 * amount, halves};
}

void filter_grey(int slot)
{
    const std::uint8_t none[3] = {0, 0, 0};
    if (std::uint8_t* pixels = image_pixels(slot))
        pixels_grey(pixels, slot_pixels(slot), none);
}

void filter_sepia(int slot)
{
    // Grey then a shift of (50, 25, 0): a grey value never falls below 0,
    // so only the clamp at 255 is left, in the same pass.
    const std::uint8_t tint[3] = {50, 25, 0};
    if (std::uint8_t* pixels = image_pixels(slot))
        pixels_grey(pixels, slot_pixels(slot), tint);
}

void filter_brightness(int slot, int delta)
{
    filter_rgb_shift(slot, delta, delta, delta);
}

void filter_contrast(int slot, int amount)
{
    std::uint8_t* pixels = image_pixels(slot);
    if (!pixels)
        return;
    std::uint8_t table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(contrast_channel(c, amount));
    if (amount >= -100 && amount <= 100)
        bytes_map_line(pixels, slot_pixels(slot) * 3, table, contrast_line(amount));
    else
        bytes_map(pixels, slot_pixels(slot) * 3, table);
}

void filter_rgb_shift(int slot, int red_delta, int green_delta, int blue_delta)
{
    const int delta[3] = {red_delta, green_delta, blue_delta};
    if (std::uint8_t* pixels = image_pixels(slot))
        pixels_shift(pixels, slot_pixels(slot), delta);
}

void filter_grey_reference(int slot)
{
    reference_pass(slot,
                   [](long long& r, long long& g, long long& b) { r = g = b = (r + g + b) / 3; });
}

void filter_sepia_reference(int slot)
{
    filter_grey_reference(slot);
    filter_rgb_shift_reference(slot, 50, 25, 0);
}

void filter_brightness_reference(int slot, int delta)
{
    filter_rgb_shift_reference(slot, delta, delta, delta);
}

void filter_contrast_reference(int slot, int amount)
{
    reference_pass(slot, [amount](long long& r, long long& g, long long& b) {
        const float f = static_cast<float>(amount) / 100.0f;
        for (long long* c : {&r, &g, &b})
            *c = static_cast<long long>(std::nearbyint(*c + (*c - 128) * static_cast<double>(f)));
    });
}

void filter_rgb_shift_reference(int slot, int red_delta, int green_delta, int blue_delta)
{
    reference_pass(slot, [=](long long& r, long long& g, long long& b) {
        r += red_delta;
        g += green_delta;
        b += blue_delta;
    });
}
