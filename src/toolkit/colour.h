// A 24-bit colour in a 32-bit value: red in bits 0-7, green in 8-15,
// blue in 16-23; bits 24-31 are zero when read and ignored when written.
#pragma once

#include <cstdint>

using Colour = std::uint32_t;

inline int colour_red(Colour c) { return static_cast<int>(c & 255u); }
inline int colour_green(Colour c) { return static_cast<int>((c >> 8) & 255u); }
inline int colour_blue(Colour c) { return static_cast<int>((c >> 16) & 255u); }

// Does not mask its arguments: callers pass channels already in 0..255.
inline Colour colour_rgb(int red, int green, int blue)
{
    return static_cast<Colour>(red + green * 256 + blue * 65536);
}
