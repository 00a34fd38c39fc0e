// Rounding a float to a whole number by a chosen rule.
#pragma once

enum RoundMode {
    ROUND_DOWN = 0,
    ROUND_UP = 1,
    ROUND_NEAREST = 2,  // halves away from zero
};

// Any mode other than ROUND_UP and ROUND_NEAREST rounds down.
float round_float(float value, int mode);
