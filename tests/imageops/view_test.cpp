#include "image_fixture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/program_state.h"
#include "imageops/mirror_rotate.h"
#include "imageops/resample_raw.h"
#include "imageops/tone_filters.h"
#include "imageops/view.h"

namespace {

class ViewTest : public ImageTest {
protected:
    void TearDown() override
    {
        zoom_percent = 100.0f;
        ImageTest::TearDown();
    }
};

struct ZoomCase {
    float zoom;
    int width, height;            // of WORK_IMAGE
    int view_width, view_height;  // expected
};

const ZoomCase zoom_cases[] = {
    {100, 7, 3, 7, 3},     {50, 5, 3, 2, 2},    // 2.5 ties to even, 1.5 to 2
    {50, 7, 9, 4, 4},                           // 3.5 ties to 4, 4.5 to 4
    {59, 50, 4, 29, 2},                         // 0.59 in extended precision lies below 0.59
    {200, 3, 2, 6, 4},     {25, 2, 40, 2, 40},  // a width of 0 shows the image unscaled
    {0, 9, 9, 9, 9},       {-50, 9, 9, 9, 9},  {100000, 400, 2, 400, 2},  // beyond 32767: unscaled
    {137, 11, 13, 15, 18},
};

TEST_F(ViewTest, SizeFollowsTheZoom)
{
    std::mt19937 random(11);
    for (const ZoomCase& c : zoom_cases) {
        const Bytes work = random_pixels(random, c.width, c.height);
        slot_fill(WORK_IMAGE, c.width, c.height, work);
        zoom_percent = c.zoom;
        view_render();
        ASSERT_EQ(view_image_exists(), 1);
        EXPECT_EQ(image_width(VIEW_IMAGE), c.view_width) << "zoom " << c.zoom;
        EXPECT_EQ(image_height(VIEW_IMAGE), c.view_height) << "zoom " << c.zoom;
        Bytes expected(static_cast<std::size_t>(c.view_width) * c.view_height * 3);
        resample_raw_reference(work.data(), c.width, c.height, expected.data(), c.view_width,
                               c.view_height);
        EXPECT_EQ(slot_bytes(VIEW_IMAGE), expected) << "zoom " << c.zoom;
    }
}

TEST_F(ViewTest, NoImageNoView)
{
    view_render();
    EXPECT_EQ(view_image_exists(), 0);
}

// A layout that changes nothing shown keeps the very same view image; any
// change of the working image's pixels, of the image itself or of the zoom
// renders again.
TEST_F(ViewTest, RendersAgainExactlyWhenSomethingShownChanged)
{
    std::mt19937 random(5);
    const Bytes work = random_pixels(random, 9, 6);
    slot_fill(WORK_IMAGE, 9, 6, work);
    zoom_percent = 200.0f;
    view_render();
    // Stamps, not handles: a new pixbuf may reuse a freed one's address.
    const std::uint64_t first = image_stamp(VIEW_IMAGE);
    view_render();
    EXPECT_EQ(image_stamp(VIEW_IMAGE), first) << "nothing changed";

    struct Change {
        const char* name;
        void (*apply)();
    } const changes[] = {
        {"filter", [] { filter_brightness(WORK_IMAGE, 9); }},
        {"drawing",
         [] {
             drawing_begin(WORK_IMAGE);
             pixel_write(8, 5, 0x123456);
             drawing_end();
         }},
        {"pixel memory", [] { image_pixels(WORK_IMAGE)[0] ^= 1; }},
        {"reload at the same size", [] { image_copy(PREVIEW_IMAGE, WORK_IMAGE); }},
        {"zoom", [] { zoom_percent = 300.0f; }},
        {"zoom back", [] { zoom_percent = 200.0f; }},
        {"view released", [] { image_free(VIEW_IMAGE); }},
    };
    slot_fill(PREVIEW_IMAGE, 9, 6, random_pixels(random, 9, 6));
    for (const Change& change : changes) {
        const std::uint64_t before = image_stamp(VIEW_IMAGE);
        change.apply();
        view_render();
        EXPECT_NE(image_stamp(VIEW_IMAGE), before) << change.name;
        const int w = image_width(VIEW_IMAGE), h = image_height(VIEW_IMAGE);
        Bytes expected(static_cast<std::size_t>(w) * h * 3);
        resample_raw_reference(slot_bytes(WORK_IMAGE).data(), 9, 6, expected.data(), w, h);
        EXPECT_EQ(slot_bytes(VIEW_IMAGE), expected) << change.name;
        const std::uint64_t after = image_stamp(VIEW_IMAGE);
        view_render();
        EXPECT_EQ(image_stamp(VIEW_IMAGE), after) << "again after " << change.name;
    }
}

// At 100 % the view shows the working image's own memory, with no copy;
// after each operation on the working image and a render, the handle the
// main window shows holds the operation's result, as the reference loops
// compute it on a copy of their own.
TEST_F(ViewTest, AtFullSizeTheViewShowsTheWorkingImageAfterEveryOperation)
{
    struct Operation {
        const char* name;
        void (*fast)(int slot);
        void (*reference)(int slot);
    } const operations[] = {
        {"grey", [](int s) { filter_grey(s); }, [](int s) { filter_grey_reference(s); }},
        {"brightness", [](int s) { filter_brightness(s, -40); },
         [](int s) { filter_brightness_reference(s, -40); }},
        {"contrast", [](int s) { filter_contrast(s, 35); },
         [](int s) { filter_contrast_reference(s, 35); }},
        {"RGB shift", [](int s) { filter_rgb_shift(s, 50, 25, 0); },
         [](int s) { filter_rgb_shift_reference(s, 50, 25, 0); }},
        {"mirror", [](int s) { mirror_rotate(s, MIRROR_LEFT_RIGHT); },
         [](int s) { mirror_rotate_reference(s, MIRROR_LEFT_RIGHT); }},
        {"quarter turn", [](int s) { mirror_rotate(s, ROTATE_CLOCKWISE); },
         [](int s) { mirror_rotate_reference(s, ROTATE_CLOCKWISE); }},
    };
    std::mt19937 random(23);
    slot_fill(WORK_IMAGE, 37, 21, random_pixels(random, 37, 21));
    zoom_percent = 100.0f;
    view_render();
    for (const Operation& operation : operations) {
        ASSERT_EQ(image_copy(WORK_IMAGE, PREVIEW_IMAGE), 1);
        operation.reference(PREVIEW_IMAGE);
        operation.fast(WORK_IMAGE);
        view_render();
        ASSERT_EQ(view_image_exists(), 1) << operation.name;
        GdkPixbuf* shown = image_handle(VIEW_IMAGE);
        EXPECT_EQ(gdk_pixbuf_get_pixels(shown), image_pixels_read(WORK_IMAGE))
            << operation.name << ": the view is a copy";
        ASSERT_EQ(gdk_pixbuf_get_width(shown), image_width(PREVIEW_IMAGE)) << operation.name;
        ASSERT_EQ(gdk_pixbuf_get_height(shown), image_height(PREVIEW_IMAGE)) << operation.name;
        const std::uint8_t* p = gdk_pixbuf_get_pixels(shown);
        EXPECT_EQ(Bytes(p, p + slot_bytes(PREVIEW_IMAGE).size()), slot_bytes(PREVIEW_IMAGE))
            << operation.name << ": the view does not show the result";
    }
}

}  // namespace
