// Small helpers shared by the image operation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imageops/simd_level.h"
#include "toolkit/image_store.h"

using Bytes = std::vector<std::uint8_t>;

// A fresh image store for every test, and the vector level lifted again.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { image_store_init(); }
    void TearDown() override
    {
        simd_level_limit(SIMD_AVX512);
        image_store_shutdown();
    }
};

// Every vector level this processor has, plainest first, for loops over
// the levels that must all give the same bytes.
inline std::vector<int> simd_levels()
{
    std::vector<int> levels;
    for (int level = SIMD_PLAIN; level <= simd_level_best(); ++level)
        levels.push_back(level);
    return levels;
}

// What a run on this processor leaves unchecked: "" when it has every
// level, else the levels whose loops it cannot run and the features it
// lacks for them.
inline std::string levels_not_compared()
{
    const std::vector<std::string> missing = simd_features_missing(SIMD_AVX512);
    if (missing.empty())
        return "";
    const char* const level_names[] = {"plain", "AVX2", "AVX-512"};
    std::string text = "the";
    for (int level = simd_level_best() + 1; level <= SIMD_AVX512; ++level)
        text += std::string(level > simd_level_best() + 1 ? " and " : " ") + level_names[level];
    text += " loops (it lacks";
    for (std::size_t n = 0; n < missing.size(); ++n)
        text += (n ? ", " : " ") + missing[n];
    return text + ")";
}

inline void slot_fill(int slot, int width, int height, const Bytes& rgb)
{
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
    ASSERT_EQ(image_create(slot, width, height), 1);
    std::memcpy(image_pixels(slot), rgb.data(), rgb.size());
}

inline Bytes slot_bytes(int slot)
{
    const std::uint8_t* p = image_pixels_read(slot);
    return p ? Bytes(p, p + static_cast<std::size_t>(image_width(slot)) * image_height(slot) * 3)
             : Bytes();
}

// width x height copies of one pixel.
inline Bytes uniform_pixels(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Bytes rgb;
    for (int i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

// Reproducible noise: the generator's sequence is fixed by the standard.
inline Bytes random_pixels(std::mt19937& random, int width, int height)
{
    Bytes rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::uint8_t& byte : rgb)
        byte = static_cast<std::uint8_t>(random() & 255);
    return rgb;
}

inline std::string size_name(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
