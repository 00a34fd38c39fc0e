#include "image_fixture.h"

#include "imageops/channel_passes.h"
#include "imageops/tone_filters.h"
#include "support/requirements.h"

namespace {

using ToneFilterTest = ImageTest;

enum ToneKind { GREY, BRIGHTNESS, CONTRAST, RGB_SHIFT, SEPIA };

struct ToneCase {
    const char* name;
    std::uint8_t in[3];
    ToneKind kind;
    int amount[3];
    std::uint8_t out[3];
};

void tone_apply(const ToneCase& c, int slot)
{
    switch (c.kind) {
    case GREY:
        filter_grey(slot);
        break;
    case BRIGHTNESS:
        filter_brightness(slot, c.amount[0]);
        break;
    case CONTRAST:
        filter_contrast(slot, c.amount[0]);
        break;
    case RGB_SHIFT:
        filter_rgb_shift(slot, c.amount[0], c.amount[1], c.amount[2]);
        break;
    case SEPIA:
        filter_sepia(slot);
        break;
    }
}

const ToneCase tone_cases[] = {
    {"grey truncates 764 / 3",       {255, 255, 254}, GREY,       {},             {254, 254, 254}},
    {"grey truncates 2 / 3",         {1, 1, 0},       GREY,       {},             {0, 0, 0}},
    {"grey weighs channels equally", {0, 0, 255},     GREY,       {},             {85, 85, 85}},
    {"brightness +255 saturates",    {10, 0, 255},    BRIGHTNESS, {255},          {255, 255, 255}},
    {"brightness -255 is black",     {200, 255, 1},   BRIGHTNESS, {-255},         {0, 0, 0}},
    {"brightness +7",                {0, 100, 250},   BRIGHTNESS, {7},            {7, 107, 255}},
    {"contrast 50 ties to even",     {129, 131, 127}, CONTRAST,   {50},           {130, 132, 126}},
    {"contrast 50 below 128",        {125, 128, 0},   CONTRAST,   {50},           {124, 128, 0}},
    {"contrast -50",                 {0, 255, 128},   CONTRAST,   {-50},          {64, 192, 128}},
    {"contrast 100 clamps",          {200, 50, 129},  CONTRAST,   {100},          {255, 0, 130}},
    {"contrast 10, a float factor",  {143, 113, 128}, CONTRAST,   {10},           {145, 111, 128}},
    {"contrast -100 is grey 128",    {0, 255, 77},    CONTRAST,   {-100},         {128, 128, 128}},
    {"contrast 0 changes nothing",   {0, 255, 77},    CONTRAST,   {0},            {0, 255, 77}},
    {"rgb shift per channel",        {100, 100, 100}, RGB_SHIFT,  {10, -20, 300}, {110, 80, 255}},
    {"rgb shift clamps below",       {5, 250, 0},     RGB_SHIFT,  {-6, 5, -1000}, {0, 255, 0}},
    {"sepia of grey 230",            {230, 231, 229}, SEPIA,      {},             {255, 255, 230}},
    {"sepia of grey 0",              {0, 1, 1},       SEPIA,      {},             {50, 25, 0}},
};

// Each row on an image wide enough for the vector loops and their tails,
// at every vector level: every pixel must come out the same.
TEST_F(ToneFilterTest, ExactCasesAtEveryLevel)
{
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const ToneCase& c : tone_cases) {
            slot_fill(WORK_IMAGE, 61, 3, uniform_pixels(61, 3, c.in[0], c.in[1], c.in[2]));
            tone_apply(c, WORK_IMAGE);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), uniform_pixels(61, 3, c.out[0], c.out[1], c.out[2]))
                << c.name << " at level " << level;
        }
    }
}

Bytes contrast_table(int amount)
{
    Bytes table(256);
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(contrast_channel(c, amount));
    return table;
}

// The AVX2 loop computes contrast from its line, not its table, so the
// other tests of contrast check that line only if it matches each amount's
// table: at every amount, or one would quietly fall back to the table.
TEST_F(ToneFilterTest, ContrastLineMatchesTheRuleAtEveryAmount)
{
    if (simd_level_best() < SIMD_AVX2)
        SKIP_FOR_WANT_OF("no AVX2 on this processor");
    simd_level_limit(SIMD_AVX2);
    for (int amount = -100; amount <= 100; ++amount)
        EXPECT_TRUE(bytes_map_line_computes(contrast_table(amount).data(), contrast_line(amount)))
            << "amount " << amount;
}

// A line that differs from its table in a single byte is not used: the
// bytes still come from the table, at every level.
TEST_F(ToneFilterTest, LineThatMissesTheTableFallsBackToIt)
{
    Bytes bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    const Bytes table = contrast_table(10);
    // The line of 10 with the wrong way for its halves: 143 gives 144.
    const HundredthsLine line{110, -1280, HalfRounding::down_from_128};
    Bytes expected;
    for (std::uint8_t b : bytes)
        expected.push_back(table[b]);
    for (int level : simd_levels()) {
        simd_level_limit(level);
        EXPECT_FALSE(bytes_map_line_computes(table.data(), line)) << "level " << level;
        Bytes mapped = bytes;
        bytes_map_line(mapped.data(), mapped.size(), table.data(), line);
        EXPECT_EQ(mapped, expected) << "level " << level;
    }
}

TEST_F(ToneFilterTest, EmptySlotIsLeftAlone)
{
    filter_grey(WORK_IMAGE);
    filter_brightness(WORK_IMAGE, 10);
    filter_contrast(WORK_IMAGE, 10);
    filter_rgb_shift(WORK_IMAGE, 1, 2, 3);
    EXPECT_EQ(image_is_valid(WORK_IMAGE), 0);
}

}  // namespace
