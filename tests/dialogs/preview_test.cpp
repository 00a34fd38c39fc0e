#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>
#include <random>
#include <vector>

#include "app/main_loop.h"
#include "dialog_test_support.h"
#include "dialogs/preview.h"
#include "dialogs/preview_reduction.h"
#include "imageops/resample_smooth.h"
#include "imageops/resize.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/idle_work.h"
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

// The reduction made ahead, in the real editor's idle time. The pictures
// are photos of 24 megapixels, whose reduction takes several stretches of
// idle work, so that "half made" is a state the tests can stop in.
class PreviewAhead : public DialogTest {
protected:
    // Noise into the working slot, with no event waiting, without letting
    // the loop run.
    void random_work_image(int width, int height, unsigned seed)
    {
        run_until_idle();
        std::mt19937 random(seed);
        ASSERT_EQ(image_create(WORK_IMAGE, width, height), 1);
        std::uint8_t* pixels = image_pixels(WORK_IMAGE);
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
        for (std::size_t i = 0; i < bytes; ++i)
            pixels[i] = static_cast<std::uint8_t>(random());
    }

    // The plain, channel by channel reduction of the working slot.
    static std::vector<std::uint8_t> reduction_expected()
    {
        const int width = image_width(WORK_IMAGE), height = image_height(WORK_IMAGE);
        const PreviewSize size = preview_size(width, height);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size.width) * size.height * 3);
        EXPECT_TRUE(resample_smooth_reference(image_pixels_read(WORK_IMAGE), width, height,
                                              out.data(), size.width, size.height));
        return out;
    }

    static std::vector<std::uint8_t> preview_shown()
    {
        preview_prepare();
        const std::uint8_t* p = image_pixels_read(PREVIEW_IMAGE);
        return {p, p + static_cast<std::size_t>(image_width(PREVIEW_IMAGE)) *
                           image_height(PREVIEW_IMAGE) * 3};
    }

    // Passes of the main loop until two stretches of the reduction have
    // run: the first pass begins it, and GTK's own work (drawing, a layout
    // when the commands changed) comes first. Begun, not made.
    static void reduction_half_made()
    {
        const long steps = idle_work_steps();
        for (int pass = 0; pass < 100 && idle_work_steps() < steps + 2; ++pass)
            main_loop_pass(0);
        EXPECT_EQ(idle_work_steps(), steps + 2);
        EXPECT_TRUE(idle_work_running());
        EXPECT_FALSE(preview_reduction_ready());
    }
};

TEST_F(PreviewAhead, IsMadeWhileTheEditorWaitsAndIsWhatTheDialogShows)
{
    random_work_image(6000, 4000, 1);
    const std::vector<std::uint8_t> expected = reduction_expected();
    reduction_half_made();
    run_until([] { return !idle_work_running(); }, "the reduction made in idle time");
    EXPECT_TRUE(preview_reduction_ready());
    EXPECT_TRUE(preview_shown() == expected);
    // Showing it again, with the picture unchanged, takes the same bytes.
    EXPECT_TRUE(preview_shown() == expected);
}

// A change of the picture while its reduction is half made: what the
// dialog shows is the reduction of the picture as it is now, whether the
// dialog comes before the idle time has made it again or after.
TEST_F(PreviewAhead, ChangeHalfWayIsReducedAfresh)
{
    const bool wait_for_idle[] = {false, true};
    for (const bool wait : wait_for_idle) {
        random_work_image(4000, 6000, 2);
        reduction_half_made();
        std::uint8_t* pixels = image_pixels(WORK_IMAGE);
        std::memset(pixels, 0xFF, 4000 * 3 * 3000);
        const std::vector<std::uint8_t> expected = reduction_expected();
        if (wait)
            run_until([] { return preview_reduction_ready(); }, "the new picture's reduction");
        EXPECT_TRUE(preview_shown() == expected) << "waited for idle time: " << wait;
    }
}

// Under a busy cursor the editor is at work and may be changing the
// picture: idle time that comes meanwhile (a nested loop, a repaint) does
// not go on with the reduction; the main loop takes it up again after.
TEST_F(PreviewAhead, WaitsWhileTheEditorIsBusy)
{
    random_work_image(6000, 4000, 3);
    reduction_half_made();
    {
        BusyCursor busy;
        for (int i = 0; i < 20; ++i)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_FALSE(idle_work_running());
        EXPECT_FALSE(preview_reduction_ready());
    }
    const std::vector<std::uint8_t> expected = reduction_expected();
    run_until([] { return preview_reduction_ready(); }, "the reduction taken up again");
    EXPECT_TRUE(preview_shown() == expected);
}

}  // namespace
