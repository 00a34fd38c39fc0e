#include "image_fixture.h"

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
