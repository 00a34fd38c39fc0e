/*
 * Checks image_save by reading back the files it writes. The format argument must pick the writer,
 * judged by each file's leading magic bytes. Bad requests must return 0 and leave the scratch
 * folder empty. A save must not alter the slot's stamp, size or pixels. Each test fills WORK_IMAGE
 * with image_make_noise before saving.
 */
#include "write_test_support.h"

#include "files/image_save.h"
#include "toolkit/image_store.h"

namespace {

using ImageSave = WriteTest;

TEST_F(ImageSave, FormatPicksTheWriter)
{
    struct FormatCase {
        const char* name;
        ImageFormat format;
        Bytes magic;
    };
    static const FormatCase cases[] = {
        {"bmp", IMAGE_FORMAT_BMP, {'B', 'M'}},
        {"jpeg", IMAGE_FORMAT_JPEG, {0xFF, 0xD8, 0xFF}},
        {"png", IMAGE_FORMAT_PNG, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
    };
    // All three formats and the default save below write this same 9 x 4 noise picture, so their
    // outputs can be compared byte for byte.
    image_make_noise(9, 4, 1);
    for (const FormatCase& c : cases) {
        const std::string file = path(c.name);
        ASSERT_EQ(image_save(WORK_IMAGE, file, c.format), 1) << c.name;
        const Bytes bytes = file_bytes(file);
        ASSERT_GE(bytes.size(), c.magic.size()) << c.name;
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin())) << c.name;
    }
    // Without a format the image is saved as BMP.
    ASSERT_EQ(image_save(WORK_IMAGE, path("default")), 1);
    // The "bmp" file written in the loop is the reference, so a default save must give exactly the
    // bytes of an explicit BMP save.
    EXPECT_EQ(file_bytes(path("default")), file_bytes(path("bmp")));
}

TEST_F(ImageSave, RefusesWhatCannotBeSaved)
{
    struct RefusalCase {
        const char* name;
        bool with_image;
        std::string file;
        ImageFormat format;
    };
    const RefusalCase cases[] = {
        {"empty slot", false, path("a.bmp"), IMAGE_FORMAT_BMP},
        {"empty path", true, "", IMAGE_FORMAT_BMP},
        {"unregistered code", true, path("a.tga"),
         static_cast<ImageFormat>(image_format_code('T', 'G', 'A', '\0'))},
        {"folder that does not exist", true, path("missing/a.png"), IMAGE_FORMAT_PNG},
        {"path ending in a slash", true, path("a.bmp/"), IMAGE_FORMAT_BMP},
        {"path with a zero byte", true, path(std::string("a.bmp\0.x", 8)), IMAGE_FORMAT_BMP},
    };
    for (const RefusalCase& c : cases) {
        // Each case starts from a freshly initialised store, so the "empty slot" case has no
        // picture while every other case gets its own noise picture.
        image_store_init();
        if (c.with_image)
            image_make_noise(3, 3, 2);
        EXPECT_EQ(image_save(WORK_IMAGE, c.file, c.format), 0) << c.name;
        // folder_names() must stay empty, so a refused save leaves no file behind, not even a
        // partial one.
        EXPECT_TRUE(folder_names().empty()) << c.name;
    }
}

// Saving neither changes the pixels nor counts as a change of the slot.
TEST_F(ImageSave, LeavesTheImageAlone)
{
    const RgbPicture image = image_make_noise(7, 5, 3);
    const std::uint64_t stamp = image_stamp(WORK_IMAGE);
    for (ImageFormat format : {IMAGE_FORMAT_BMP, IMAGE_FORMAT_JPEG, IMAGE_FORMAT_PNG}) {
        // All three saves reuse the path "out", so each overwrites the last; the trailing 3 is the
        // quality argument, passed to every writer alike.
        ASSERT_EQ(image_save(WORK_IMAGE, path("out"), format, 3), 1);
        EXPECT_EQ(image_stamp(WORK_IMAGE), stamp);
        ASSERT_EQ(image_width(WORK_IMAGE), 7);
        ASSERT_EQ(image_height(WORK_IMAGE), 5);
        // The reference is the picture image_make_noise returned, 7 x 5 pixels of three bytes
        // each.
        EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), image_pixels_read(WORK_IMAGE)));
    }
}

}  // namespace
