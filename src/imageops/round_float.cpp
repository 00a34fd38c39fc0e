#include "imageops/round_float.h"

#include <cmath>

float round_float(float value, int mode)
{
    // value + 0.5 is exact in double for every float, so a value just below
    // a half (0.49999997f) rounds down as it should.
    const double v = value;
    switch (mode) {
    case ROUND_UP:
        return std::ceil(value);
    case ROUND_NEAREST:
        return static_cast<float>(v > 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
    default:
        return std::floor(value);
    }
}
