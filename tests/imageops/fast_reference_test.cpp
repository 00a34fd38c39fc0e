#include "image_fixture.h"

#include <cstdio>

#include "imageops/mirror_rotate.h"
#include "imageops/resample_raw.h"
#include "imageops/resample_smooth.h"
#include "imageops/tone_filters.h"

// The fast loops against the plain reference loops on random images of odd
// sizes, at every vector level this processor has: the bytes must be equal.

namespace {

// Says once per run what the loops below could not be compared on, so that
// a green run claims no more than it checked.
class LevelsNotComparedNote : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string note = levels_not_compared();
        if (!note.empty())
            std::printf("not compared on this processor: %s\n", note.c_str());
    }
};
::testing::Environment* const levels_note =
    ::testing::AddGlobalTestEnvironment(new LevelsNotComparedNote);

using FastReferenceTest = ImageTest;

enum OperationKind { GREY, SEPIA, BRIGHTNESS, CONTRAST, RGB_SHIFT, MIRROR_ROTATE };

struct SlotOperation {
    const char* name;
    OperationKind kind;
    int amount[3];
};

const SlotOperation slot_operations[] = {
    {"grey", GREY, {}},
    {"sepia", SEPIA, {}},
    {"brightness 37", BRIGHTNESS, {37}},
    {"brightness -200", BRIGHTNESS, {-200}},
    {"contrast 50", CONTRAST, {50}},
    {"contrast -37", CONTRAST, {-37}},
    {"rgb shift", RGB_SHIFT, {255, -1, 77}},
    {"rgb shift beyond 255", RGB_SHIFT, {-999, 300, 0}},
    {"mirror left-right", MIRROR_ROTATE, {MIRROR_LEFT_RIGHT}},
    {"mirror top-bottom", MIRROR_ROTATE, {MIRROR_TOP_BOTTOM}},
    {"rotate clockwise", MIRROR_ROTATE, {ROTATE_CLOCKWISE}},
    {"rotate counter-clockwise", MIRROR_ROTATE, {ROTATE_COUNTER_CLOCKWISE}},
};

void operation_apply(const SlotOperation& op, int slot, bool reference)
{
    const int* a = op.amount;
    switch (op.kind) {
    case GREY:
        reference ? filter_grey_reference(slot) : filter_grey(slot);
        break;
    case SEPIA:
        reference ? filter_sepia_reference(slot) : filter_sepia(slot);
        break;
    case BRIGHTNESS:
        reference ? filter_brightness_reference(slot, a[0]) : filter_brightness(slot, a[0]);
        break;
    case CONTRAST:
        reference ? filter_contrast_reference(slot, a[0]) : filter_contrast(slot, a[0]);
        break;
    case RGB_SHIFT:
        reference ? filter_rgb_shift_reference(slot, a[0], a[1], a[2])
                  : filter_rgb_shift(slot, a[0], a[1], a[2]);
        break;
    case MIRROR_ROTATE:
        if (reference)
            mirror_rotate_reference(slot, a[0]);
        else
            mirror_rotate(slot, a[0]);
        break;
    }
}

// Every level the build ships, from plain to the highest, on a picture
// wide enough for the widest vectors and their part-vector ends: each level
// the processor has must give the reference loops' bytes for every slot
// operation and for raw resampling both ways. Levels it lacks are named in
// a skip (ctest hides what passing tests print), after the others ran.
TEST(VectorLevels, EveryLevelComparedWithTheReferenceLoops)
{
    image_store_init();
    std::mt19937 random(11);
    const int w = 150, h = 7;
    const Bytes original = random_pixels(random, w, h);
    const int raw_widths[] = {97, 311};
    std::string not_compared;
    for (int level = SIMD_PLAIN; level <= SIMD_LEVEL_HIGHEST; ++level) {
        const std::vector<std::string> missing = simd_features_missing(level);
        if (!missing.empty()) {
            not_compared += " level " + std::to_string(level) + " (lacks";
            for (const std::string& feature : missing)
                not_compared += " " + feature;
            not_compared += ")";
            continue;
        }
        simd_level_limit(level);
        for (const SlotOperation& op : slot_operations) {
            slot_fill(WORK_IMAGE, w, h, original);
            slot_fill(PREVIEW_IMAGE, w, h, original);
            operation_apply(op, WORK_IMAGE, false);
            operation_apply(op, PREVIEW_IMAGE, true);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), slot_bytes(PREVIEW_IMAGE))
                << op.name << " at level " << level;
        }
        for (const int new_w : raw_widths) {
            const std::size_t bytes = static_cast<std::size_t>(new_w) * h * 3;
            Bytes fast(bytes), reference(bytes);
            resample_raw(original.data(), w, h, fast.data(), new_w, h);
            resample_raw_reference(original.data(), w, h, reference.data(), new_w, h);
            EXPECT_EQ(fast, reference) << "raw to " << new_w << " wide at level " << level;
        }
    }
    simd_level_limit(SIMD_LEVEL_HIGHEST);
    image_store_shutdown();
    if (!not_compared.empty())
        GTEST_SKIP() << "not compared on this processor:" << not_compared;
}

const int odd_sizes[][2] = {{1, 1}, {1, 70}, {70, 1}, {17, 3}, {33, 35}, {69, 41}, {5, 67}};

TEST_F(FastReferenceTest, SlotOperations)
{
    std::mt19937 random(1);
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const auto& size : odd_sizes) {
            const Bytes original = random_pixels(random, size[0], size[1]);
            for (const SlotOperation& op : slot_operations) {
                slot_fill(WORK_IMAGE, size[0], size[1], original);
                slot_fill(PREVIEW_IMAGE, size[0], size[1], original);
                operation_apply(op, WORK_IMAGE, false);
                operation_apply(op, PREVIEW_IMAGE, true);
                ASSERT_EQ(image_width(WORK_IMAGE), image_width(PREVIEW_IMAGE));
                EXPECT_EQ(slot_bytes(WORK_IMAGE), slot_bytes(PREVIEW_IMAGE))
                    << op.name << " on " << size_name(size[0], size[1]) << " at level " << level;
            }
        }
    }
}

// Grey and sepia of every channel sum 0..765, each sum with its largest
// channel in turn at red, green and blue, on rows of 766 pixels: 47 steps
// of 16 and a part step.
TEST_F(FastReferenceTest, GreyAndSepiaOfEverySum)
{
    Bytes original;
    for (int turn = 0; turn < 3; ++turn)
        for (int sum = 0; sum <= 765; ++sum) {
            const int big = sum < 255 ? sum : 255;
            const int middle = sum - big < 255 ? sum - big : 255;
            const std::uint8_t channels[3] = {static_cast<std::uint8_t>(big),
                                              static_cast<std::uint8_t>(middle),
                                              static_cast<std::uint8_t>(sum - big - middle)};
            for (int c = 0; c < 3; ++c)
                original.push_back(channels[(c + turn) % 3]);
        }
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const bool sepia : {false, true}) {
            slot_fill(WORK_IMAGE, 766, 3, original);
            slot_fill(PREVIEW_IMAGE, 766, 3, original);
            sepia ? filter_sepia(WORK_IMAGE) : filter_grey(WORK_IMAGE);
            sepia ? filter_sepia_reference(PREVIEW_IMAGE) : filter_grey_reference(PREVIEW_IMAGE);
            EXPECT_EQ(slot_bytes(WORK_IMAGE), slot_bytes(PREVIEW_IMAGE))
                << (sepia ? "sepia" : "grey") << " at level " << level;
        }
    }
}

// Every contrast amount the dialog offers, on a row that holds every value
// in every channel and ends in a part vector (777 bytes).
TEST_F(FastReferenceTest, ContrastAtEveryAmount)
{
    Bytes original;
    for (int i = 0; i < 259; ++i)
        original.insert(original.end(), {static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>(i * 7)});
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (int amount = -100; amount <= 100; ++amount) {
            slot_fill(WORK_IMAGE, 259, 1, original);
            slot_fill(PREVIEW_IMAGE, 259, 1, original);
            filter_contrast(WORK_IMAGE, amount);
            filter_contrast_reference(PREVIEW_IMAGE, amount);
            ASSERT_EQ(slot_bytes(WORK_IMAGE), slot_bytes(PREVIEW_IMAGE))
                << "amount " << amount << " at level " << level;
        }
    }
}

// Random sizes from 1 to 70 each way, shrinking and growing, in both pass
// orders; the test checks that both orders and both directions occurred.
TEST_F(FastReferenceTest, Resampling)
{
    std::mt19937 random(3);
    for (int level : simd_levels()) {
        simd_level_limit(level);
        int horizontal_first = 0, vertical_first = 0, shrinks = 0, grows = 0;
        for (int round = 0; round < 80; ++round) {
            const auto side = [&random] { return 1 + static_cast<int>(random() % 70); };
            const int old_w = side(), old_h = side(), new_w = side(), new_h = side();
            (new_w * old_h <= new_h * old_w ? horizontal_first : vertical_first) += 1;
            shrinks += new_w < old_w || new_h < old_h;
            grows += new_w > old_w || new_h > old_h;
            const Bytes source = random_pixels(random, old_w, old_h);
            const std::size_t bytes = static_cast<std::size_t>(new_w) * new_h * 3;
            Bytes fast(bytes), reference(bytes);
            const std::string name = size_name(old_w, old_h) + " to " + size_name(new_w, new_h) +
                                     " at level " + std::to_string(level);
            ASSERT_TRUE(resample_smooth(source.data(), old_w, old_h, fast.data(), new_w, new_h));
            ASSERT_TRUE(resample_smooth_reference(source.data(), old_w, old_h, reference.data(),
                                                  new_w, new_h));
            EXPECT_EQ(fast, reference) << "smooth " << name;
            resample_raw(source.data(), old_w, old_h, fast.data(), new_w, new_h);
            resample_raw_reference(source.data(), old_w, old_h, reference.data(), new_w, new_h);
            EXPECT_EQ(fast, reference) << "raw " << name;
        }
        EXPECT_GT(horizontal_first, 10);
        EXPECT_GT(vertical_first, 10);
        EXPECT_GT(shrinks, 10);
        EXPECT_GT(grows, 10);
    }
}

struct ResampleCase {
    const char* name;
    int old_w, old_h, new_w, new_h;
};

// Sizes that reach the edges of the fast smooth loops: rows that are not a
// whole block of four, widths around the end of the four-pixel loads, lines
// longer than the window of converted pixels (which then moves along), a
// ring of intermediate rows smaller than the image, one-pixel results,
// shrinking by 1.5, 2, 3.7 and 7 and growing by 2.5, 3.7 and 7.
const ResampleCase resample_cases[] = {
    {"halved, the window moving along", 700, 9, 350, 5},
    {"shrunk 1.5", 45, 33, 30, 22},
    {"shrunk 3.7", 74, 37, 20, 10},
    {"shrunk 7, the ring used again", 70, 140, 10, 20},
    {"shrunk 430 times, the window moving along", 3000, 4, 7, 2},
    {"vertically first, the window moving along", 600, 40, 500, 10},
    {"vertically first, grown across", 9, 60, 23, 13},
    {"grown 2.5", 10, 7, 25, 17},
    {"grown 3.7 and 7", 10, 3, 37, 21},
    {"to one pixel", 37, 23, 1, 1},
    {"to one column", 50, 9, 1, 9},
    {"to one row", 9, 50, 9, 1},
    {"from one pixel", 1, 1, 5, 3},
    {"from one column", 1, 30, 3, 7},
    {"six pixels wide", 6, 11, 5, 4},
    {"seven pixels wide", 7, 5, 3, 9},
    {"ten pixels wide, rows in a block of one", 10, 9, 9, 5},
    {"shrunk 40 times across, as a photo to its preview", 1600, 11, 40, 3},
    {"shrunk 40 times across and 2 times down", 1600, 64, 40, 32},
    {"shrunk 40 times across, vertically first", 1600, 200, 40, 1},
    {"shrunk 25 times, the last entries reaching past the line", 1013, 6, 40, 2},
    {"shrunk 100 times both ways", 1000, 1000, 10, 10},
    {"shrunk 40 times down, vertically first, rows in pairs", 300, 1600, 250, 40},
};

// Each size on random bytes; on bytes of only 0 and 255, whose sums
// overshoot both ends of 0..255 where the kernel dips below zero; and on
// pixels of 0 and an odd number v in turn, v changing from row to row (or
// from column to column), whose sums across (or down) lie next to v / 2,
// half way between two bytes, where a sum made in any other way than tap
// by tap in order can round the other way.
TEST_F(FastReferenceTest, ResamplingEdges)
{
    std::mt19937 random(4);
    const char* const source_names[] = {"", ", 0 and 255", ", 0 and an odd number in turn",
                                        ", 0 and an odd number in turn, down"};
    for (const ResampleCase& c : resample_cases) {
        Bytes extremes = random_pixels(random, c.old_w, c.old_h);
        for (std::uint8_t& byte : extremes)
            byte = byte < 128 ? 0 : 255;
        Bytes stripes(extremes.size()), columns(extremes.size());
        for (std::size_t i = 0; i < stripes.size(); ++i) {
            const std::size_t x = i / 3 % c.old_w, y = i / 3 / c.old_w;
            stripes[i] = static_cast<std::uint8_t>((x + y) % 2 * (y % 100 * 2 + 1));
            columns[i] = static_cast<std::uint8_t>((x + y) % 2 * (x % 100 * 2 + 1));
        }
        const Bytes sources[4] = {random_pixels(random, c.old_w, c.old_h), extremes, stripes,
                                  columns};
        for (const Bytes& source : sources) {
            const std::size_t bytes = static_cast<std::size_t>(c.new_w) * c.new_h * 3;
            Bytes reference(bytes);
            ASSERT_TRUE(resample_smooth_reference(source.data(), c.old_w, c.old_h,
                                                  reference.data(), c.new_w, c.new_h));
            for (int level : simd_levels()) {
                simd_level_limit(level);
                Bytes fast(bytes);
                ASSERT_TRUE(resample_smooth(source.data(), c.old_w, c.old_h, fast.data(), c.new_w,
                                            c.new_h));
                EXPECT_EQ(fast, reference)
                    << c.name << source_names[&source - sources] << " at level " << level;
            }
        }
    }
}

}  // namespace
