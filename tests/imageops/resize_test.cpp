/*
 * Checks image_resize against grey values worked out by hand, in both its smooth and its raw mode.
 * Grey pixels make each RGB triple three equal bytes, so a single int per pixel states the
 * expected result. The smooth tests go from whole lines down to the exact bits of mitchell_kernel
 * and of each entry of contribution_list_build, then to the order of the two passes. The raw tests
 * check which source pixel each output takes and the step raw_step gives. The last tests check
 * that uniform images stay uniform and that refused sizes leave the slot untouched.
 */
#include "image_fixture.h"

#include "imageops/resample_raw.h"
#include "imageops/resample_smooth.h"
#include "imageops/resize.h"

namespace {

using ResizeTest = ImageTest;

// A line of grey values, laid out as a row or as a column.
Bytes grey_line(const std::vector<int>& values)
{
    Bytes rgb;
    for (int v : values)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                               static_cast<std::uint8_t>(v)});
    return rgb;
}

// The line in is resized to new_length along its own axis, and new_breadth is the number of lines
// across it; every one of those lines must equal out.
struct LineCase {
    const char* name;
    std::vector<int> in;
    int new_length;
    int new_breadth;  // lines in the result, all equal
    std::vector<int> out;
};

// The two same-length cases still ask for a breadth of 2, so the overall size changes; a request
// for the image's current size is refused, as RefusedSizesLeaveTheSlotAsItWas shows with 5 x 4.
const LineCase smooth_cases[] = {
    {"grow 2 to 4", {0, 255}, 4, 1, {0, 63, 192, 255}},
    {"shrink 4 to 2", {0, 100, 200, 255}, 2, 1, {69, 212}},
    {"shrink 3 to 1", {10, 200, 30}, 1, 1, {89}},
    {"shrink 2 to 1", {0, 255}, 1, 1, {128}},
    {"same length still smooths", {0, 255, 0}, 3, 2, {15, 227, 15}},
    {"edge weights renormalised", {0, 255, 0, 0, 0}, 5, 2, {15, 227, 14, 0, 0}},
};

// Each case as a row and as a column, so both passes meet it first, at
// every vector level.
TEST_F(ResizeTest, SmoothLinesAreExact)
{
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const LineCase& c : smooth_cases)
            for (bool across : {true, false}) {
                const int n = static_cast<int>(c.in.size());
                // Across lays the line out as an n x 1 row, down as a 1 x n column, so the same
                // values meet the other pass first.
                slot_fill(WORK_IMAGE, across ? n : 1, across ? 1 : n, grey_line(c.in));
                const int w = across ? c.new_length : c.new_breadth;
                const int h = across ? c.new_breadth : c.new_length;
                EXPECT_NE(image_resize(WORK_IMAGE, w, h), 0);
                std::vector<int> expected;
                // Every output line repeats out, indexed by x across or by y down; for "grow 2 to
                // 4" down, the result is 1 x 4 and y picks 0, 63, 192, 255.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        expected.push_back(c.out[static_cast<std::size_t>(across ? x : y)]);
                EXPECT_EQ(slot_bytes(WORK_IMAGE), grey_line(expected))
                    << c.name << (across ? " across" : " down") << " at level " << level;
            }
    }
}

// Bit patterns worked out apart from this code, in double arithmetic, each
// formula (the cubic, then the weights divided by their sum) evaluated
// operation by operation in the resampler's order.
TEST_F(ResizeTest, KernelAndWeightsAreExact)
{
    // Pairs of distance and expected kernel value, compared with exact equality; from 2.0 onward
    // the kernel must give exactly zero.
    const double kernel[][2] = {
        {0.0, 0x1.c71c71c71c71cp-1},  {0.25, 0x1.9071c71c71c71p-1},  {0.5, 0x1.11c71c71c71c7p-1},
        {1.0, 0x1.c71c71c71c700p-5},  {1.5, -0x1.1c71c71c71ca0p-5},  {1.75, -0x1.e38e38e38e500p-7},
        {2.0, 0.0},                   {7.0, 0.0},
    };
    for (const auto& k : kernel)
        EXPECT_EQ(mitchell_kernel(k[0]), k[1]) << k[0];

    // Entry index is one output sample, first is the first source sample it reads, and weights
    // holds one value per tap.
    struct EntryCase {
        int source, target, index, first;
        std::vector<double> weights;
    } const entries[] = {
        {2, 4, 0, 0, {0x1.07e891480e0f5p+0, -0x1.fa24520383d45p-6}},
        {2, 4, 1, 0, {0x1.81b65e2e3beefp-1, 0x1.f926874710448p-3}},
        {4, 2, 1, 0, {-0x1.ab68a0473c1f5p-7, 0x1.23dd5f3a20279p-3,
                      0x1.bdb64ab294e69p-2, 0x1.bdb64ab294e69p-2}},
        {5, 3, 0, 0, {0x1.195ee93a3afeap-1, 0x1.ba9ccf3ed0c62p-2, 0x1.31abf0b7672a3p-5,
                      -0x1.3901fca33a8cap-6, 0.0}},
        {5, 3, 2, 0, {0.0, -0x1.3901fca33a8f8p-6, 0x1.31abf0b76727cp-5,
                      0x1.ba9ccf3ed0c64p-2, 0x1.195ee93a3afeep-1}},
    };
    for (const EntryCase& e : entries) {
        ContributionList list;
        ASSERT_TRUE(contribution_list_build(list, e.source, e.target));
        const std::string name = std::to_string(e.source) + " to " + std::to_string(e.target) +
                                 " entry " + std::to_string(e.index);
        // Weights sit row by row, list.stride apart, so tap t of entry index is at index * stride
        // + t; taps must match first, or the loop would read another entry's weights.
        EXPECT_EQ(list.first[e.index], e.first) << name;
        ASSERT_EQ(list.taps[e.index], static_cast<int>(e.weights.size())) << name;
        for (std::size_t t = 0; t < e.weights.size(); ++t)
            EXPECT_EQ(list.weights[static_cast<std::size_t>(e.index) * list.stride + t],
                      e.weights[t])
                << name << " tap " << t;
    }
}

// The intermediate image is rounded to 8 bits, so the order of the passes
// shows in the last bit. Each image here gives a different result in the
// other order.
TEST_F(ResizeTest, PassOrderFollowsTheRule)
{
    struct OrderCase {
        const char* name;
        int old_w, old_h;
        std::vector<int> in;
        int new_w, new_h;
        std::vector<int> out;
    } const cases[] = {
        {"equal products: across first", 2, 2, {1, 0, 255, 128}, 1, 1, {97}},
        {"across first",
         3,
         3,
         {1, 128, 255, 254, 254, 128, 1, 254, 254},
         2,
         2,
         {129, 195, 160, 225}},
        {"down first", 3, 2, {255, 255, 255, 254, 1, 0}, 2, 1, {206, 127}},
    };
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const OrderCase& c : cases) {
            slot_fill(WORK_IMAGE, c.old_w, c.old_h, grey_line(c.in));
            EXPECT_NE(image_resize(WORK_IMAGE, c.new_w, c.new_h), 0);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), grey_line(c.out)) << c.name << " at level " << level;
        }
    }
}

struct RawCase {
    int from, to;
    std::vector<int> taken;
};

// Source values are i * 10, so each output byte shows which index it took: 4 to 2 takes 1 and 3,
// not 0 and 2.
const RawCase raw_cases[] = {
    {4, 2, {1, 3}},
    {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
    {4, 3, {0, 1, 3}},
    {8, 2, {2, 6}},
    {15, 16, {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14}},
};

TEST_F(ResizeTest, RawTakesThePixelUnderEachCentre)
{
    for (const RawCase& c : raw_cases)
        for (bool across : {true, false}) {
            std::vector<int> in;
            for (int i = 0; i < c.from; ++i)
                in.push_back(i * 10);
            slot_fill(WORK_IMAGE, across ? c.from : 1, across ? 1 : c.from, grey_line(in));
            EXPECT_NE(image_resize(WORK_IMAGE, across ? c.to : 1, across ? 1 : c.to, RESIZE_RAW),
                      0);
            std::vector<int> out;
            for (int i : c.taken)
                out.push_back(i * 10);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), grey_line(out)) << c.from << " to " << c.to;
        }
    // Each step equals source over target times 65536 (4 / 2 gives 131072), except that 15 to 16
    // gives 61439, one below 61440.
    EXPECT_EQ(raw_step(15, 16), 61439);
    EXPECT_EQ(raw_step(4, 2), 131072);
}

TEST_F(ResizeTest, UniformImageStaysUniform)
{
    const int sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {13, 1}, {1, 9}, {40, 17}, {3, 64}};
    for (int mode : {0, 1})
        for (const auto& from : sizes)
            for (const auto& to : sizes) {
                // Same-size pairs are skipped because resize refuses them.
                if (from[0] == to[0] && from[1] == to[1])
                    continue;
                slot_fill(WORK_IMAGE, from[0], from[1],
                          uniform_pixels(from[0], from[1], 0, 77, 255));
                EXPECT_NE(image_resize(WORK_IMAGE, to[0], to[1], mode), 0);
                EXPECT_EQ(slot_bytes(WORK_IMAGE), uniform_pixels(to[0], to[1], 0, 77, 255))
                    << size_name(from[0], from[1]) << " to " << size_name(to[0], to[1]) << " mode "
                    << mode;
            }
}

TEST_F(ResizeTest, RefusedSizesLeaveTheSlotAsItWas)
{
    std::mt19937 random(7);
    const Bytes before = random_pixels(random, 5, 4);
    struct SizeCase {
        int w, h;
    } const cases[] = {{5, 4}, {0, 4}, {5, 0}, {-5, 4}, {5, -1}, {32768, 4}, {5, 40000}};
    for (int mode : {0, 1, 7})
        for (const SizeCase& c : cases) {
            slot_fill(WORK_IMAGE, 5, 4, before);
            // The handle must stay the same, so a refusal neither builds a new image nor swaps one
            // in.
            GdkPixbuf* handle = image_handle(WORK_IMAGE);
            EXPECT_EQ(image_resize(WORK_IMAGE, c.w, c.h, mode), 0) << size_name(c.w, c.h);
            EXPECT_EQ(image_handle(WORK_IMAGE), handle);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), before) << size_name(c.w, c.h);
        }
    // An empty slot is refused and stays empty.
    EXPECT_EQ(image_resize(PREVIEW_IMAGE, 3, 3), 0);
    EXPECT_EQ(image_is_valid(PREVIEW_IMAGE), 0);
}

// Any mode but raw is smooth: a raw 2 -> 1 would take the second pixel.
TEST_F(ResizeTest, UnknownModeIsSmooth)
{
    slot_fill(WORK_IMAGE, 2, 1, grey_line({0, 255}));
    EXPECT_NE(image_resize(WORK_IMAGE, 1, 1, 5), 0);
    EXPECT_EQ(slot_bytes(WORK_IMAGE), grey_line({128}));
}

}  // namespace
