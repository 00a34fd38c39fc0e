#include "image_fixture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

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

// The rectangle of a whole resample, rows of stride bytes; the bytes past
// each row's pixels are left as PADDING.
const std::uint8_t PADDING = 0xA5;

Bytes rectangle_of(const Bytes& whole, int whole_width, RawRect rect, std::size_t stride)
{
    Bytes part(stride * rect.height, PADDING);
    for (int i = 0; i < rect.height; ++i)
        std::memcpy(part.data() + stride * i,
                    whole.data() + (static_cast<std::size_t>(rect.y + i) * whole_width + rect.x) * 3,
                    static_cast<std::size_t>(rect.width) * 3);
    return part;
}

// The whole picture the view paints, as one buffer.
Bytes painted_picture()
{
    const ViewSize shown = view_shown_size();
    Bytes picture(static_cast<std::size_t>(shown.width) * shown.height * 3);
    EXPECT_TRUE(view_paint(nullptr, 0, 0, shown.width, shown.height, picture.data(),
                           static_cast<std::size_t>(shown.width) * 3));
    return picture;
}

Bytes reference_view(const Bytes& work, int width, int height, ViewSize shown)
{
    Bytes expected(static_cast<std::size_t>(shown.width) * shown.height * 3);
    resample_raw_reference(work.data(), width, height, expected.data(), shown.width, shown.height);
    return expected;
}

TEST_F(ViewTest, SizeFollowsTheZoom)
{
    std::mt19937 random(11);
    for (const ZoomCase& c : zoom_cases) {
        const Bytes work = random_pixels(random, c.width, c.height);
        slot_fill(WORK_IMAGE, c.width, c.height, work);
        zoom_percent = c.zoom;
        view_render();
        ASSERT_EQ(view_image_exists(), 1);
        const ViewSize shown = view_shown_size();
        EXPECT_EQ(shown.width, c.view_width) << "zoom " << c.zoom;
        EXPECT_EQ(shown.height, c.view_height) << "zoom " << c.zoom;
        EXPECT_EQ(view_is_unscaled(), c.view_width == c.width && c.view_height == c.height)
            << "zoom " << c.zoom;
        // No zoomed copy: the view shows the working image's own pixels.
        EXPECT_EQ(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE)) << "zoom " << c.zoom;
        EXPECT_EQ(painted_picture(), reference_view(work, c.width, c.height, shown))
            << "zoom " << c.zoom;
    }
}

// Every rectangle painted, at every vector level, is exactly that part of
// the whole raw resample: rectangles at each edge and corner, single
// pixels, rows and columns, into rows with room to spare that stay untouched.
TEST_F(ViewTest, PaintedRectanglesArePartsOfTheWholeResample)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {61, 37}, {200, 9}, {33, 150}};
    const float zooms[] = {25, 37, 50, 59, 75, 99, 100, 101, 125, 137, 150, 175, 200};
    std::mt19937 random(29);
    for (int level : simd_levels()) {
        simd_level_limit(level);
        for (const Size size : sizes) {
            const Bytes source = random_pixels(random, size.width, size.height);
            for (const float zoom : zooms) {
                const ViewSize to = view_size_at(size.width, size.height, zoom);
                const Bytes whole = reference_view(source, size.width, size.height, to);
                const int w = to.width, h = to.height;
                const RawRect rects[] = {
                    {0, 0, w, h},
                    {0, 0, 1, 1},
                    {w - 1, h - 1, 1, 1},
                    {w - 1, 0, 1, h},
                    {0, h - 1, w, 1},
                    {w / 3, h / 3, (w + 1) / 2, (h + 1) / 2},
                    {w / 2, h / 2, w - w / 2, h - h / 2},
                    {1 % w, 1 % h, w - 1 % w, h - 1 % h},
                };
                for (const RawRect rect : rects) {
                    const std::size_t stride = static_cast<std::size_t>(rect.width) * 3 + 5;
                    Bytes painted(stride * rect.height, PADDING);
                    resample_raw_rect(source.data(), size.width, size.height, w, h, rect,
                                      painted.data(), stride);
                    EXPECT_EQ(painted, rectangle_of(whole, w, rect, stride))
                        << size_name(size.width, size.height) << " at " << zoom << " %, rectangle ("
                        << rect.x << ", " << rect.y << ") " << size_name(rect.width, rect.height)
                        << ", level " << level;
                }
            }
        }
    }
}

TEST_F(ViewTest, NoImageNoView)
{
    view_render();
    EXPECT_EQ(view_image_exists(), 0);
    std::uint8_t pixel[3] = {};
    EXPECT_FALSE(view_paint(nullptr, 0, 0, 1, 1, pixel, 3));
}

// After any change of the working image's pixels, of the image itself or of
// the zoom, and the render that follows, the view paints the new picture.
// Once the working image is gone (a failed open), the view still paints
// what it showed.
TEST_F(ViewTest, PaintsWhatTheLastRenderShows)
{
    std::mt19937 random(5);
    slot_fill(WORK_IMAGE, 9, 6, random_pixels(random, 9, 6));
    zoom_percent = 200.0f;
    view_render();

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
        {"quarter turn", [] { mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE); }},
        {"zoom", [] { zoom_percent = 37.0f; }},
        {"zoom back", [] { zoom_percent = 200.0f; }},
        {"view released", [] { image_free(VIEW_IMAGE); }},
    };
    slot_fill(PREVIEW_IMAGE, 9, 6, random_pixels(random, 9, 6));
    for (const Change& change : changes) {
        change.apply();
        view_render();
        const int w = image_width(WORK_IMAGE), h = image_height(WORK_IMAGE);
        const ViewSize shown = view_shown_size();
        const ViewSize expected_size = view_size_at(w, h, zoom_percent);
        EXPECT_EQ(shown.width, expected_size.width) << change.name;
        EXPECT_EQ(shown.height, expected_size.height) << change.name;
        EXPECT_EQ(painted_picture(), reference_view(slot_bytes(WORK_IMAGE), w, h, shown))
            << change.name;
    }

    const Bytes last = slot_bytes(WORK_IMAGE);
    const int w = image_width(WORK_IMAGE), h = image_height(WORK_IMAGE);
    image_free(WORK_IMAGE);
    view_render();
    EXPECT_EQ(painted_picture(), reference_view(last, w, h, view_shown_size())) << "failed open";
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
