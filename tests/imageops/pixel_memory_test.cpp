#include "image_fixture.h"

#include <algorithm>

namespace {

using ImageStampTest = ImageTest;

// Everything that may change a slot's pixels gives it a stamp never seen
// before; reading does not.
TEST_F(ImageStampTest, ChangesGiveNewStampsAndReadsDoNot)
{
    EXPECT_EQ(image_stamp(WORK_IMAGE), 0u);
    ASSERT_EQ(image_create(WORK_IMAGE, 4, 3), 1);
    std::vector<std::uint64_t> seen = {image_stamp(WORK_IMAGE)};
    const auto expect_new = [&](const char* what) {
        const std::uint64_t stamp = image_stamp(WORK_IMAGE);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), stamp), 0) << what;
        seen.push_back(stamp);
    };
    image_pixels(WORK_IMAGE);
    expect_new("image_pixels");
    drawing_begin(WORK_IMAGE);
    expect_new("drawing_begin");
    pixel_write(0, 0, 5);
    drawing_end();
    expect_new("drawing_end");
    ASSERT_EQ(image_copy(WORK_IMAGE, PREVIEW_IMAGE), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), image_stamp(PREVIEW_IMAGE)), 0) << "copy";
    ASSERT_EQ(image_copy(PREVIEW_IMAGE, WORK_IMAGE), 1);
    expect_new("copied into");
    ASSERT_EQ(image_create(WORK_IMAGE, 4, 3), 1);
    expect_new("created again");

    const std::uint64_t stamp = image_stamp(WORK_IMAGE);
    image_pixels_read(WORK_IMAGE);
    image_width(WORK_IMAGE);
    image_handle(WORK_IMAGE);
    image_copy(WORK_IMAGE, VIEW_IMAGE);
    drawing_begin(PREVIEW_IMAGE);
    drawing_end();
    EXPECT_EQ(image_stamp(WORK_IMAGE), stamp);

    image_free(WORK_IMAGE);
    EXPECT_EQ(image_stamp(WORK_IMAGE), 0u);
}

}  // namespace

namespace {

using PixelMemoryTest = ImageTest;

// A released large block serves a later request it can hold, and only
// such a request; ASan would catch a write past a block handed out too
// small.
TEST_F(PixelMemoryTest, LargeBlocksAreUsedAgainOnlyWhenTheyFit)
{
    struct ReuseCase {
        const char* name;
        int width, height;  // asked for after a 1200 x 1200 block came back
        bool reused;
    } const cases[] = {
        {"same size", 1200, 1200, true},
        {"smaller, over half", 1000, 1000, true},
        {"larger", 1201, 1200, false},
        {"under half", 800, 800, false},
    };
    for (const ReuseCase& c : cases) {
        ASSERT_EQ(image_create(WORK_IMAGE, 1200, 1200), 1);
        const std::uint8_t* released = image_pixels_read(WORK_IMAGE);
        image_free(WORK_IMAGE);
        PixelBuffer next = pixel_buffer_allocate(c.width, c.height);
        ASSERT_TRUE(next);
        std::memset(next.get(), 1, static_cast<std::size_t>(c.width) * c.height * 3);
        EXPECT_EQ(next.get() == released, c.reused) << c.name;
        pixel_buffer_release(std::move(next), c.width, c.height);
        image_store_shutdown();  // no spares carried into the next case
        image_store_init();
    }
}

// A block lent for a smaller image comes back whole: after an image a
// little smaller (still large enough to be kept) has used it, an image of
// the block's first size finds it again.
TEST_F(PixelMemoryTest, BlockLentForLessComesBackWhole)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 1200, 1200), 1);
    const std::uint8_t* block = image_pixels_read(WORK_IMAGE);
    image_free(WORK_IMAGE);
    ASSERT_EQ(image_create(WORK_IMAGE, 1200, 1170), 1);
    ASSERT_EQ(image_pixels_read(WORK_IMAGE), block) << "the smaller image got other memory";
    image_free(WORK_IMAGE);
    ASSERT_EQ(image_create(WORK_IMAGE, 1200, 1200), 1);
    EXPECT_EQ(image_pixels_read(WORK_IMAGE), block);
    std::memset(image_pixels(WORK_IMAGE), 1, 1200 * 1200 * 3);
}

// Zeroed memory is zero whether the system hands it out afresh or a block
// that an image wrote all over comes back.
TEST_F(PixelMemoryTest, ZeroedBlocksAreZeroFreshOrUsedAgain)
{
    for (const bool used_again : {false, true}) {
        const std::uint8_t* released = nullptr;
        if (used_again) {
            ASSERT_EQ(image_create(WORK_IMAGE, 1200, 1200), 1);
            std::memset(image_pixels(WORK_IMAGE), 0xA5, 1200 * 1200 * 3);
            released = image_pixels_read(WORK_IMAGE);
            image_free(WORK_IMAGE);
        }
        PixelBuffer block = pixel_buffer_allocate_zeroed(1100, 1200);
        ASSERT_TRUE(block);
        if (used_again) {
            ASSERT_EQ(block.get(), released) << "the written block did not come back";
        }
        const std::size_t bytes = 1100 * 1200 * 3;
        EXPECT_EQ(std::count(block.get(), block.get() + bytes, 0), static_cast<std::ptrdiff_t>(bytes))
            << (used_again ? "a block used again" : "fresh memory");
        pixel_buffer_release(std::move(block), 1100, 1200);
    }
}

}  // namespace
