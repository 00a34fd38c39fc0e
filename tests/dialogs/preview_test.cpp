#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "dialogs/preview.h"
#include "imageops/resize.h"
#include "toolkit/image_store.h"

namespace {

class PreviewPrepare : public ::testing::Test {
protected:
    void SetUp() override { image_store_init(); }
    void TearDown() override { image_store_shutdown(); }
};

struct PreviewCase {
    int width, height;
    int preview_width, preview_height;
};

// The single-precision steps of 0.9 decide every size here: 800 x 600 ends
// at a height of 100.06 and still leaves the loop; 151 x 100 takes one step.
// A thin picture keeps a side of at least 1: 2000 x 10 ends at 143.58 x 0.72.
const PreviewCase PREVIEW_CASES[] = {
    {640, 480, 131, 98},  {800, 600, 133, 100}, {1024, 768, 124, 93}, {167, 111, 150, 99},
    {151, 100, 135, 90},  {150, 100, 150, 100}, {10, 10, 10, 10},     {150, 101, 135, 90},
    {2000, 10, 143, 1},   {10, 2000, 1, 94},    {32767, 1, 136, 1},   {1, 32767, 1, 99},
};

TEST_F(PreviewPrepare, ReducesInSteps)
{
    for (const PreviewCase& c : PREVIEW_CASES) {
        ASSERT_EQ(image_create(WORK_IMAGE, c.width, c.height), 1);
        preview_prepare();
        EXPECT_EQ(image_width(PREVIEW_IMAGE), c.preview_width) << c.width << " x " << c.height;
        EXPECT_EQ(image_height(PREVIEW_IMAGE), c.preview_height) << c.width << " x " << c.height;
        EXPECT_EQ(image_width(WORK_IMAGE), c.width);
    }
}

TEST_F(PreviewPrepare, KeepsASmoothCopyAndItsSource)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 300, 200), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            pixel_write(x, y, colour_rgb(x % 256, y, (x * y) % 251));
    drawing_end();
    const SlotImage work = slot_image(WORK_IMAGE);
    preview_prepare();
    ASSERT_EQ(image_width(PREVIEW_IMAGE), 143);
    ASSERT_EQ(image_height(PREVIEW_IMAGE), 95);
    const SlotImage expected =
        slot_after(WORK_IMAGE, [](int slot) { image_resize(slot, 143, 95, RESIZE_SMOOTH); });
    EXPECT_TRUE(slot_image(PREVIEW_IMAGE) == expected);
    EXPECT_TRUE(slot_image(PREVIEW_SOURCE_IMAGE) == expected);
    EXPECT_TRUE(slot_image(WORK_IMAGE) == work);
}

}  // namespace
