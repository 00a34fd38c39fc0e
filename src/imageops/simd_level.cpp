/*
 * Chooses the vector level at run time. Each level lists the processor features it adds. A level
 * counts as present only when no feature of it or of any level below it is missing. The best level
 * is found once and then capped by a limit that tests can lower.
 */
#include "imageops/simd_level.h"

namespace {

// The processor features each level needs, beyond those of the levels
// below it. __builtin_cpu_supports takes only literal names, hence one
// small function per feature.
struct LevelFeature {
    int level;
    const char* name;
    // Filled from a captureless lambda, which converts to a plain function pointer.
    bool (*present)();
};

#if defined(__x86_64__) && defined(__GNUC__)
#define BRIVANE_CPU_FEATURE(name) [] { return __builtin_cpu_supports(name) != 0; }
#else
#define BRIVANE_CPU_FEATURE(name) [] { return false; }
#endif

// Order within the table does not matter: simd_features_missing checks every entry whose level is
// at or below the one asked for.
const LevelFeature level_features[] = {
    {SIMD_AVX2, "AVX2", BRIVANE_CPU_FEATURE("avx2")},
    {SIMD_AVX512, "AVX-512 F", BRIVANE_CPU_FEATURE("avx512f")},
    {SIMD_AVX512, "AVX-512 BW", BRIVANE_CPU_FEATURE("avx512bw")},
    {SIMD_AVX512, "AVX-512 VL", BRIVANE_CPU_FEATURE("avx512vl")},
    {SIMD_AVX512, "AVX-512 VBMI", BRIVANE_CPU_FEATURE("avx512vbmi")},
};

#undef BRIVANE_CPU_FEATURE

int detect_level()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
#endif
    int best = SIMD_PLAIN;
    // Climbs one level at a time and stops at the first level with something missing. A higher
    // level is never chosen past that gap, even if its own features are present.
    while (best < SIMD_LEVEL_HIGHEST && simd_features_missing(best + 1).empty())
        ++best;
    return best;
}

// Starts at the highest level, so nothing is capped until simd_level_limit is called.
int level_limit = SIMD_LEVEL_HIGHEST;

}  // namespace

std::vector<std::string> simd_features_missing(int level)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
#endif
    std::vector<std::string> missing;
    for (const LevelFeature& feature : level_features)
        if (feature.level <= level && !feature.present())
            missing.push_back(feature.name);
    return missing;
}

int simd_level_best()
{
    // A function-local static, so detection runs once, on the first call.
    static const int best = detect_level();
    return best;
}

int simd_level()
{
    const int best = simd_level_best();
    return best < level_limit ? best : level_limit;
}

void simd_level_limit(int level)
{
    // Values below SIMD_PLAIN become SIMD_PLAIN; values above the highest level are kept, since
    // simd_level takes the smaller of best and limit.
    level_limit = level < SIMD_PLAIN ? SIMD_PLAIN : level;
}
