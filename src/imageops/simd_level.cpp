#include "imageops/simd_level.h"

namespace {

int detect_level()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        return SIMD_PLAIN;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi"))
        return SIMD_AVX512;
    return SIMD_AVX2;
#else
    return SIMD_PLAIN;
#endif
}

int level_limit = SIMD_AVX512;

}  // namespace

int simd_level_best()
{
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
    level_limit = level < SIMD_PLAIN ? SIMD_PLAIN : level;
}
