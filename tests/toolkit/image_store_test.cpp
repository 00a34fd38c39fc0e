#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "toolkit/image_store.h"

namespace {

class ImageStore : public ::testing::Test {
protected:
    void SetUp() override { image_store_init(); }
    void TearDown() override { image_store_shutdown(); }
};

TEST_F(ImageStore, EmptySlotsAnswerZero)
{
    for (int slot : {0, 3, 15, 16, 1000, -1}) {
        EXPECT_EQ(image_is_valid(slot), 0) << slot;
        EXPECT_EQ(image_width(slot), 0) << slot;
        EXPECT_EQ(image_height(slot), 0) << slot;
        EXPECT_EQ(image_handle(slot), nullptr) << slot;
        EXPECT_EQ(image_pixels(slot), nullptr) << slot;
    }
    EXPECT_EQ(image_copy(WORK_IMAGE, VIEW_IMAGE), 0);
    EXPECT_EQ(image_is_valid(VIEW_IMAGE), 0);
}

TEST_F(ImageStore, RefusesSizesOutsideOneTo32767)
{
    struct SizeCase {
        int width, height;
        bool valid;
    };
    const SizeCase cases[] = {{1, 1, true},      {32767, 1, true},  {1, 32767, true},
                              {0, 5, false},     {5, 0, false},     {-1, 5, false},
                              {32768, 1, false}, {1, 32768, false}, {-32768, -32768, false}};
    for (const SizeCase& c : cases) {
        EXPECT_EQ(image_create(WORK_IMAGE, c.width, c.height), c.valid ? 1 : 0)
            << c.width << " x " << c.height;
        EXPECT_EQ(image_is_valid(WORK_IMAGE), c.valid ? 1 : 0);
        if (c.valid) {
            EXPECT_EQ(image_width(WORK_IMAGE), c.width);
            EXPECT_EQ(image_height(WORK_IMAGE), c.height);
        }
    }
}

TEST_F(ImageStore, PixelsReadBackAndCopiesAreExact)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 3, 2), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixel_write(x, y, 0xFF000000u | colour_rgb(x * 40, y * 90, x + y));
    drawing_end();
    ASSERT_EQ(image_copy(WORK_IMAGE, PREVIEW_IMAGE), 1);
    drawing_begin(PREVIEW_IMAGE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel_read(x, y), colour_rgb(x * 40, y * 90, x + y)) << x << "," << y;
    drawing_end();
    // The pixels are plain RGB rows, red first.
    const std::uint8_t* p = image_pixels(PREVIEW_IMAGE);
    EXPECT_EQ(p[(1 * 3 + 2) * 3 + 0], 80);
    EXPECT_EQ(p[(1 * 3 + 2) * 3 + 1], 90);
    EXPECT_EQ(p[(1 * 3 + 2) * 3 + 2], 3);
}

TEST_F(ImageStore, HandleIsTheSlotsOwnMemoryAndChangesOnRecreation)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 4, 4), 1);
    GdkPixbuf* first = image_handle(WORK_IMAGE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_pixels(first), image_pixels(WORK_IMAGE));
    EXPECT_EQ(gdk_pixbuf_get_rowstride(first), 12);
    // A widget may still hold the old handle: its memory must stay alive.
    g_object_ref(first);
    ASSERT_EQ(image_create(WORK_IMAGE, 5, 5), 1);
    EXPECT_NE(image_handle(WORK_IMAGE), first);
    EXPECT_EQ(gdk_pixbuf_get_width(first), 4);
    gdk_pixbuf_get_pixels(first)[47] = 7;  // still writable under ASan
    g_object_unref(first);
}

TEST_F(ImageStore, FreeingTheDrawingTargetEndsTheDrawing)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 2, 2), 1);
    drawing_begin(WORK_IMAGE);
    image_free(WORK_IMAGE);
    EXPECT_EQ(drawing_target.pixels, nullptr);
    pixel_write(0, 0, 0xFFFFFF);  // must not touch freed memory
    EXPECT_EQ(pixel_read(0, 0), 0u);
}

// A shared slot shows the source's very memory: writing to the target gives
// it a copy first, so the source never changes through it; a change of the
// source shows in the target and gives it a new stamp; freeing the source
// leaves the target's pixels alive (ASan would catch a read of freed memory).
TEST_F(ImageStore, SharedPixelsChangeOnlyThroughTheSource)
{
    const std::uint8_t original[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const auto filled = [&] {
        ASSERT_EQ(image_create(WORK_IMAGE, 3, 2), 1);
        std::memcpy(image_pixels(WORK_IMAGE), original, sizeof original);
        ASSERT_EQ(image_share(WORK_IMAGE, VIEW_IMAGE), 1);
        ASSERT_EQ(image_width(VIEW_IMAGE), 3);
        ASSERT_EQ(image_height(VIEW_IMAGE), 2);
        ASSERT_EQ(image_pixels_read(VIEW_IMAGE), image_pixels_read(WORK_IMAGE));
        ASSERT_EQ(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE));
    };

    filled();
    image_pixels(VIEW_IMAGE)[0] = 99;
    EXPECT_EQ(std::memcmp(image_pixels_read(WORK_IMAGE), original, sizeof original), 0)
        << "writing the view changed the working image";
    EXPECT_EQ(image_pixels_read(VIEW_IMAGE)[0], 99);
    EXPECT_NE(image_handle(VIEW_IMAGE), image_handle(WORK_IMAGE));

    filled();
    drawing_begin(VIEW_IMAGE);
    pixel_write(2, 1, colour_rgb(200, 201, 202));
    drawing_end();
    EXPECT_EQ(std::memcmp(image_pixels_read(WORK_IMAGE), original, sizeof original), 0)
        << "a drawing on the view changed the working image";
    EXPECT_EQ(image_pixels_read(VIEW_IMAGE)[15], 200);

    filled();
    std::uint64_t stamp = image_stamp(VIEW_IMAGE);
    image_pixels(WORK_IMAGE)[0] = 77;
    EXPECT_NE(image_stamp(VIEW_IMAGE), stamp) << "a change of the source, unseen";
    EXPECT_EQ(image_pixels_read(VIEW_IMAGE)[0], 77);

    filled();
    stamp = image_stamp(VIEW_IMAGE);
    drawing_begin(WORK_IMAGE);
    pixel_write(0, 1, colour_rgb(66, 0, 0));
    drawing_end();
    EXPECT_NE(image_stamp(VIEW_IMAGE), stamp) << "a drawing on the source, unseen";
    drawing_begin(VIEW_IMAGE);
    EXPECT_EQ(pixel_read(0, 1), colour_rgb(66, 0, 0));
    drawing_end();

    filled();
    image_free(WORK_IMAGE);
    ASSERT_EQ(image_is_valid(VIEW_IMAGE), 1);
    EXPECT_EQ(std::memcmp(image_pixels_read(VIEW_IMAGE), original, sizeof original), 0);

    EXPECT_EQ(image_share(WORK_IMAGE, VIEW_IMAGE), 0) << "an empty source";
    EXPECT_EQ(image_is_valid(VIEW_IMAGE), 1) << "an empty source leaves the target alone";
}

// A move hands over the very pixels, no copy; what showed the target's old
// image keeps showing it, and the emptied source is an empty slot.
TEST_F(ImageStore, MoveHandsOverThePixelsWithoutACopy)
{
    const std::uint8_t old_pixels[] = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(image_create(WORK_IMAGE, 2, 1), 1);
    std::memcpy(image_pixels(WORK_IMAGE), old_pixels, sizeof old_pixels);
    ASSERT_EQ(image_share(WORK_IMAGE, VIEW_IMAGE), 1);
    ASSERT_EQ(image_create(LOAD_IMAGE, 3, 2), 1);
    const std::uint8_t* moved = image_pixels_read(LOAD_IMAGE);
    GdkPixbuf* handle = image_handle(LOAD_IMAGE);
    const std::uint64_t stamps[] = {image_stamp(WORK_IMAGE), image_stamp(LOAD_IMAGE)};

    ASSERT_EQ(image_move(LOAD_IMAGE, WORK_IMAGE), 1);
    EXPECT_EQ(image_pixels_read(WORK_IMAGE), moved);
    EXPECT_EQ(image_handle(WORK_IMAGE), handle);
    EXPECT_EQ(image_width(WORK_IMAGE), 3);
    EXPECT_EQ(image_height(WORK_IMAGE), 2);
    for (std::uint64_t stamp : stamps)
        EXPECT_NE(image_stamp(WORK_IMAGE), stamp);
    EXPECT_EQ(image_is_valid(LOAD_IMAGE), 0);
    EXPECT_EQ(image_stamp(LOAD_IMAGE), 0u);
    ASSERT_EQ(image_width(VIEW_IMAGE), 2);
    EXPECT_EQ(std::memcmp(image_pixels_read(VIEW_IMAGE), old_pixels, sizeof old_pixels), 0);

    // From an empty slot nothing moves and the target stays as it is.
    EXPECT_EQ(image_move(LOAD_IMAGE, WORK_IMAGE), 0);
    EXPECT_EQ(image_handle(WORK_IMAGE), handle);
    EXPECT_EQ(image_move(WORK_IMAGE, WORK_IMAGE), 1);
    EXPECT_EQ(image_handle(WORK_IMAGE), handle);
    // Into a slot beyond the table.
    ASSERT_EQ(image_move(WORK_IMAGE, 40), 1);
    EXPECT_EQ(image_handle(40), handle);
    EXPECT_EQ(image_is_valid(WORK_IMAGE), 0);
}

// A slot shared from one that itself shares follows its source, not the
// memory both showed at first: when the middle slot is written it gets a
// copy of its own, and the slots shared from it (and from them) show that
// copy; a slot shared from the owner directly keeps the owner's pixels.
// Once the middle slot gets a new image, they no longer follow it.
TEST_F(ImageStore, ASlotSharedFromABorrowerFollowsIt)
{
    const int chained = 5, direct = 6;
    const std::uint8_t original[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(image_create(WORK_IMAGE, 2, 1), 1);
    std::memcpy(image_pixels(WORK_IMAGE), original, sizeof original);
    ASSERT_EQ(image_share(WORK_IMAGE, VIEW_IMAGE), 1);
    ASSERT_EQ(image_share(VIEW_IMAGE, PREVIEW_IMAGE), 1);
    ASSERT_EQ(image_share(PREVIEW_IMAGE, chained), 1);
    ASSERT_EQ(image_share(WORK_IMAGE, direct), 1);
    const std::uint64_t stamp = image_stamp(PREVIEW_IMAGE);

    image_pixels(VIEW_IMAGE)[0] = 99;
    EXPECT_EQ(image_pixels_read(WORK_IMAGE)[0], 1) << "the owner changed through a borrower";
    EXPECT_EQ(image_pixels_read(direct)[0], 1) << "a slot shared from the owner moved";
    for (int slot : {static_cast<int>(PREVIEW_IMAGE), chained}) {
        EXPECT_EQ(image_pixels_read(slot), image_pixels_read(VIEW_IMAGE)) << "slot " << slot;
        EXPECT_EQ(image_handle(slot), image_handle(VIEW_IMAGE)) << "slot " << slot;
    }
    EXPECT_NE(image_stamp(PREVIEW_IMAGE), stamp);

    const std::uint64_t before = image_stamp(chained);
    image_pixels(VIEW_IMAGE)[1] = 98;
    EXPECT_EQ(image_pixels_read(chained)[1], 98);
    EXPECT_NE(image_stamp(chained), before) << "a later change of the source, unseen";

    ASSERT_EQ(image_create(VIEW_IMAGE, 2, 1), 1);
    image_pixels(VIEW_IMAGE)[0] = 7;
    EXPECT_EQ(image_pixels_read(PREVIEW_IMAGE)[0], 99) << "still following a renewed source";
}

TEST_F(ImageStore, SlotsGrowOnDemand)
{
    EXPECT_EQ(image_create(40, 2, 3), 1);
    EXPECT_EQ(image_width(40), 2);
    EXPECT_EQ(image_copy(40, 41), 1);
    EXPECT_EQ(image_height(41), 3);
}

// Large blocks that images give back are kept for the next image of a like
// size. A process that ends without image_store_shutdown, as this one does
// after its last test, must not leak them: LeakSanitizer looks at its end.
TEST(ImageStoreEnd, KeptBlocksGoWithTheProcess)
{
    image_store_init();
    ASSERT_EQ(image_create(WORK_IMAGE, 2048, 1024), 1);  // 6 MiB
    const std::uint8_t* block = image_pixels(WORK_IMAGE);
    image_free(WORK_IMAGE);
    ASSERT_EQ(image_create(VIEW_IMAGE, 2048, 1000), 1);
    EXPECT_EQ(image_pixels(VIEW_IMAGE), block) << "the freed block was not kept";
    image_free(VIEW_IMAGE);
}

}  // namespace
