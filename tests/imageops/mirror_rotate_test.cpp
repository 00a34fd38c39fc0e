#include "image_fixture.h"

#include "app/program_state.h"
#include "imageops/mirror_rotate.h"
#include "imageops/view.h"
#include "toolkit/image_store_fault.h"

namespace {

using MirrorRotateTest = ImageTest;

// Pixels a..f of a 3 x 2 image, each a distinct grey.
Bytes letters(const char* text)
{
    Bytes rgb;
    for (const char* p = text; *p; ++p)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(*p), static_cast<std::uint8_t>(*p + 1),
                               static_cast<std::uint8_t>(*p + 2)});
    return rgb;
}

struct TurnCase {
    int mode;
    int width, height;
    const char* rows;  // the new image's pixels, row after row
};

const TurnCase turn_cases[] = {
    {MIRROR_LEFT_RIGHT, 3, 2, "cbafed"},
    {MIRROR_TOP_BOTTOM, 3, 2, "defabc"},
    {ROTATE_CLOCKWISE, 2, 3, "daebfc"},
    {ROTATE_COUNTER_CLOCKWISE, 2, 3, "cfbead"},
};

TEST_F(MirrorRotateTest, SmallImageByEveryMode)
{
    for (const TurnCase& c : turn_cases) {
        slot_fill(WORK_IMAGE, 3, 2, letters("abcdef"));
        mirror_rotate(WORK_IMAGE, c.mode);
        EXPECT_EQ(image_width(WORK_IMAGE), c.width) << "mode " << c.mode;
        EXPECT_EQ(image_height(WORK_IMAGE), c.height) << "mode " << c.mode;
        EXPECT_EQ(slot_bytes(WORK_IMAGE), letters(c.rows)) << "mode " << c.mode;
    }
}

// A non-square image with odd sides, larger than the turn's tiles.
TEST_F(MirrorRotateTest, SequencesThatGiveTheImageBack)
{
    struct Sequence {
        const char* name;
        std::vector<int> modes;
    } const sequences[] = {
        {"mirror left-right twice", {MIRROR_LEFT_RIGHT, MIRROR_LEFT_RIGHT}},
        {"mirror top-bottom twice", {MIRROR_TOP_BOTTOM, MIRROR_TOP_BOTTOM}},
        {"clockwise then counter", {ROTATE_CLOCKWISE, ROTATE_COUNTER_CLOCKWISE}},
        {"four clockwise",
         {ROTATE_CLOCKWISE, ROTATE_CLOCKWISE, ROTATE_CLOCKWISE, ROTATE_CLOCKWISE}},
        {"two turns are both mirrors",
         {ROTATE_CLOCKWISE, ROTATE_CLOCKWISE, MIRROR_LEFT_RIGHT, MIRROR_TOP_BOTTOM}},
    };
    std::mt19937 random(3);
    const Bytes original = random_pixels(random, 37, 70);
    for (const Sequence& s : sequences) {
        slot_fill(WORK_IMAGE, 37, 70, original);
        for (int mode : s.modes)
            mirror_rotate(WORK_IMAGE, mode);
        EXPECT_EQ(image_width(WORK_IMAGE), 37) << s.name;
        EXPECT_EQ(slot_bytes(WORK_IMAGE), original) << s.name;
    }
}

// A slot that shares another's pixels is mirrored and turned in a copy of
// its own; when memory for that copy (or for the turned image) runs out,
// every mode fails and leaves both slots as they were. With memory, the
// same modes succeed on the copy alone.
TEST_F(MirrorRotateTest, ASharingSlotWithoutMemoryForItsCopyStaysAsItWas)
{
    std::mt19937 random(5);
    const Bytes original = random_pixels(random, 9, 4);
    for (const TurnCase& c : turn_cases) {
        slot_fill(WORK_IMAGE, 9, 4, original);
        ASSERT_EQ(image_share(WORK_IMAGE, PREVIEW_IMAGE), 1);
        pixel_blocks_refuse(true);
        const bool done = mirror_rotate(PREVIEW_IMAGE, c.mode);
        pixel_blocks_refuse(false);
        EXPECT_FALSE(done) << "mode " << c.mode;
        EXPECT_EQ(image_width(PREVIEW_IMAGE), 9) << "mode " << c.mode;
        EXPECT_EQ(slot_bytes(PREVIEW_IMAGE), original) << "mode " << c.mode;
        EXPECT_EQ(slot_bytes(WORK_IMAGE), original) << "mode " << c.mode;

        ASSERT_TRUE(mirror_rotate(PREVIEW_IMAGE, c.mode)) << "mode " << c.mode;
        slot_fill(VIEW_IMAGE, 9, 4, original);
        mirror_rotate_reference(VIEW_IMAGE, c.mode);
        EXPECT_EQ(slot_bytes(PREVIEW_IMAGE), slot_bytes(VIEW_IMAGE)) << "mode " << c.mode;
        EXPECT_EQ(slot_bytes(WORK_IMAGE), original) << "mode " << c.mode;
    }
}

TEST_F(MirrorRotateTest, OnePixelAndUnknownModesChangeNothing)
{
    for (int mode : {0, 1, 2, 3}) {
        slot_fill(WORK_IMAGE, 1, 1, {4, 5, 6});
        mirror_rotate(WORK_IMAGE, mode);
        EXPECT_EQ(slot_bytes(WORK_IMAGE), Bytes({4, 5, 6})) << "mode " << mode;
    }
    for (int mode : {-1, 4}) {
        slot_fill(WORK_IMAGE, 3, 2, letters("abcdef"));
        mirror_rotate(WORK_IMAGE, mode);
        EXPECT_EQ(slot_bytes(WORK_IMAGE), letters("abcdef")) << "mode " << mode;
    }
    mirror_rotate(PREVIEW_IMAGE, ROTATE_CLOCKWISE);
    EXPECT_EQ(image_is_valid(PREVIEW_IMAGE), 0);
}

// A turn needs a new block as large as the image; the one the image had
// before is kept once nothing shows it any more, so the next turn writes
// into it rather than into memory fresh from the system. As in the editor,
// the view at 100 % shows the working image's own memory in between.
TEST_F(MirrorRotateTest, NextTurnWritesIntoTheBlockTheLastOneFreed)
{
    std::mt19937 random(5);
    const Bytes original = random_pixels(random, 1500, 1000);
    slot_fill(WORK_IMAGE, 1500, 1000, original);
    zoom_percent = 100.0f;
    view_render();
    const std::uint8_t* before_first = image_pixels_read(WORK_IMAGE);
    mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
    view_render();
    const std::uint8_t* after_first = image_pixels_read(WORK_IMAGE);
    mirror_rotate(WORK_IMAGE, ROTATE_COUNTER_CLOCKWISE);
    view_render();
    EXPECT_EQ(image_pixels_read(WORK_IMAGE), before_first);
    mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
    EXPECT_EQ(image_pixels_read(WORK_IMAGE), after_first);
    mirror_rotate(WORK_IMAGE, ROTATE_COUNTER_CLOCKWISE);
    EXPECT_EQ(slot_bytes(WORK_IMAGE), original);
}

// Gives the store a kept block of the size, every byte `value`.
void spare_block_fill(int width, int height, std::uint8_t value)
{
    PixelBuffer block = pixel_buffer_allocate(width, height);
    ASSERT_TRUE(block);
    std::memset(block.get(), value, static_cast<std::size_t>(width) * height * 3);
    pixel_buffer_release(std::move(block), width, height);
}

// Sizes around the turn's bands (1024 new rows, that is old columns) and
// its 8 x 8 blocks: whole bands and blocks, a pixel more or less, one pixel
// wide or high; every mode at every vector level against the reference.
// Each level's result keeps its own slot, and each turn is handed a kept
// block full of one byte, so that memory which happens to hold the right
// pixels cannot hide pixels left unwritten (the 2055 x 700 image is large
// enough for its blocks to be kept).
TEST_F(MirrorRotateTest, TilesAndTheirEdgesAsTheReference)
{
    const int sizes[][2] = {{1, 300},  {300, 1},   {17, 33},   {1000, 3}, {3, 1000},
                            {1024, 8}, {1025, 17}, {2055, 700}, {137, 261}, {8, 9}};
    const int first_level_slot = PREVIEW_SOURCE_IMAGE + 1;
    std::mt19937 random(4);
    for (const auto& size : sizes) {
        const Bytes original = random_pixels(random, size[0], size[1]);
        for (int mode : {MIRROR_LEFT_RIGHT, MIRROR_TOP_BOTTOM, ROTATE_CLOCKWISE,
                         ROTATE_COUNTER_CLOCKWISE}) {
            slot_fill(PREVIEW_IMAGE, size[0], size[1], original);
            mirror_rotate_reference(PREVIEW_IMAGE, mode);
            for (int level : simd_levels()) {
                const int slot = first_level_slot + level;
                simd_level_limit(level);
                slot_fill(slot, size[0], size[1], original);
                spare_block_fill(image_width(PREVIEW_IMAGE), image_height(PREVIEW_IMAGE), 0x5a);
                mirror_rotate(slot, mode);
                EXPECT_EQ(image_width(slot), image_width(PREVIEW_IMAGE));
                EXPECT_EQ(slot_bytes(slot), slot_bytes(PREVIEW_IMAGE))
                    << "mode " << mode << " on " << size[0] << " x " << size[1] << " at level "
                    << level;
            }
            for (int level : simd_levels())
                image_free(first_level_slot + level);
        }
    }
}
}  // namespace
