// Which vector instructions the fast pixel loops use.
//
// One build runs on any x86-64: the loops exist once per level and the level
// is chosen at run time from what the processor offers. Every level gives
// the same bytes; tests lower the limit to compare each one with the plain
// reference loops.
#pragma once

#include <string>
#include <vector>

enum SimdLevel {
    SIMD_PLAIN = 0,   // portable C++
    SIMD_AVX2 = 1,    // 256-bit integer and double vectors
    SIMD_AVX512 = 2,  // adds 512-bit byte permutes (AVX-512 F, BW, VL and VBMI)
    SIMD_LEVEL_HIGHEST = SIMD_AVX512,  // the highest level this build has loops for
};

// The level the loops use now: the best the processor has, under the limit.
int simd_level();
// The best level the processor has: the highest with no feature missing.
int simd_level_best();
// The processor features that a level and the levels below it need and this
// processor lacks, by name ("AVX-512 VBMI"); empty when it can run the level.
std::vector<std::string> simd_features_missing(int level);
// Makes the loops use at most this level (SIMD_LEVEL_HIGHEST lifts the limit).
void simd_level_limit(int level);
