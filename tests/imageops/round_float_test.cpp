/*
 * Checks round_float at each named mode: down, up, and nearest with halves away from zero; unknown
 * modes round down; 0.49999997f, the largest float below one half, must still round to 0.
 */
#include <gtest/gtest.h>

#include "imageops/round_float.h"

namespace {

TEST(RoundFloat, RoundsByMode)
{
    struct RoundCase {
        float value;
        int mode;
        float expected;
    } const cases[] = {
        {2.7f, ROUND_DOWN, 2.0f},        {-2.1f, ROUND_DOWN, -3.0f},
        {2.1f, ROUND_UP, 3.0f},          {-2.7f, ROUND_UP, -2.0f},
        {2.5f, ROUND_NEAREST, 3.0f},     {-2.5f, ROUND_NEAREST, -3.0f},
        {2.4f, ROUND_NEAREST, 2.0f},     {-0.4f, ROUND_NEAREST, 0.0f},
        {0.49999997f, ROUND_NEAREST, 0.0f},
        {7.9f, 9, 7.0f},                 {-7.1f, -1, -8.0f},
        {150.0f, ROUND_DOWN, 150.0f},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(round_float(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
}

}  // namespace
