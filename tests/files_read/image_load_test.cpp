#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "files/decoder_list.h"
#include "files/image_load.h"
#include "files/load_memory.h"
#include "read_test_support.h"
#include "toolkit/image_store.h"

namespace {

class ImageLoad : public ::testing::Test {
protected:
    void SetUp() override { readers_set_up(); }
};

std::vector<std::uint8_t> small_bmp()
{
    BmpFields fields;
    fields.width = 2;
    fields.height = 1;
    fields.rows = {{0x30, 0x20, 0x10, 0x60, 0x50, 0x40}};
    return bmp_build(fields);
}

TEST_F(ImageLoad, NamesAreTheFileSystemsOwnBytes)
{
    // UTF-8 with characters outside Latin-1, and a Latin-1 byte that is
    // not valid UTF-8: both name files that must open.
    for (const std::string name : {"Bild \xc3\xa4 \xe6\x97\xa5\xe6\x9c\xac.bmp", "caf\xe9.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch_folder() + "/" + name;
        file_write(path, small_bmp());
        RgbPicture picture;
        ASSERT_TRUE(picture_load_file(path, picture));
        EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    }
}

TEST_F(ImageLoad, BytesNotTheNameChooseTheReader)
{
    const std::string path = scratch_folder() + "/really-a-bmp.png";
    file_write(path, small_bmp());
    RgbPicture picture;
    EXPECT_TRUE(picture_load_file(path, picture));
}

TEST_F(ImageLoad, EveryFailureEmptiesTheSlot)
{
    const std::string folder = scratch_folder();
    file_write(folder + "/empty", {});
    file_write(folder + "/text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    for (const std::string& path : {folder + "/missing.bmp", folder, folder + "/empty", folder + "/text",
                                   std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(image_load_bytes(WORK_IMAGE, small_bmp().data(), small_bmp().size()));
        EXPECT_EQ(image_load(WORK_IMAGE, path), 0);
        EXPECT_EQ(image_is_valid(WORK_IMAGE), 0);
    }
}

TEST_F(ImageLoad, EachDecoderRegistersOnce)
{
    const std::size_t count = decoder_count();
    EXPECT_EQ(count, 5u);
    jpeg_decoder_register();
    j2k_decoder_register();
    png_decoder_register();
    tga_decoder_register();
    tiff_decoder_register();
    EXPECT_EQ(decoder_count(), count);
    EXPECT_EQ(decoder_at(count), nullptr);
}

TEST_F(ImageLoad, PixelLimitRefusesBeforeDecoding)
{
    decoder_pixel_limit_set(1);
    EXPECT_EQ(image_load_bytes(WORK_IMAGE, small_bmp().data(), small_bmp().size()), 0);
    decoder_pixel_limit_set(2);
    EXPECT_NE(image_load_bytes(WORK_IMAGE, small_bmp().data(), small_bmp().size()), 0);
    decoder_pixel_limit_set(static_cast<long long>(IMAGE_MAX_SIDE) * IMAGE_MAX_SIDE);
}

// The address space limit counts: with a soft RLIMIT_AS 256 MB above what
// is in use, about that much is what a load may take, however much the
// machine has free.
TEST_F(ImageLoad, AddressSpaceLimitBoundsTheMemoryALoadMayTake)
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    ASSERT_TRUE(statm >> pages);
    const std::uint64_t headroom = 256ull << 20;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    struct rlimit lowered = saved;
    lowered.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < lowered.rlim_cur)
        GTEST_SKIP() << "the hard address space limit is below what the test sets";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const std::uint64_t obtainable = memory_obtainable();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LE(obtainable, headroom);
    EXPECT_GT(obtainable, headroom / 2);
}

}  // namespace
