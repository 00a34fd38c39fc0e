#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "files/decoder_list.h"
#include "files/image_load.h"
#include "files/load_memory.h"
#include "read_test_support.h"
#include "support/resident_memory.h"
#include "toolkit/image_store.h"
#include "support/requirements.h"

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

// A large file is read whole only when its first bytes are some reader's
// and it fits: a video or a disk image chosen by mistake costs nothing, and
// a file beyond the memory left is refused before it is read. Both files
// are sparse, so only reading them would take memory.
TEST_F(ImageLoad, LargeFilesAreReadOnlyWhenAReaderKnowsTheirStartAndTheyFit)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> start;
        std::uint64_t size;
        std::uint64_t limit;  // 0: what the machine has
    };
    const Case cases[] = {
        {"1 GB that no reader knows", {0x00, 0x00, 0x01, 0xBA}, 1ull << 30, 0},
        {"a JPEG start on 256 MB, with 64 MB left", {0xFF, 0xD8, 0xFF, 0xE0}, 256ull << 20, 64ull << 20},
    };
    for (const Case& file : cases) {
        SCOPED_TRACE(file.name);
        const std::string path = scratch_folder() + "/large";
        file_write(path, file.start);
        std::filesystem::resize_file(path, file.size);
        load_memory_limit_set(file.limit);
        resident_peak_reset();
        const std::uint64_t before = resident_peak();
        EXPECT_EQ(image_load(WORK_IMAGE, path), 0);
        EXPECT_LT(resident_peak() - before, 32ull << 20);
        load_memory_limit_set(0);
        std::filesystem::remove(path);
    }
    // What is known and fits is read: a BMP, whose pixels start far in.
    BmpFields fields;
    fields.width = 2000;
    fields.height = 1500;
    fields.rows.assign(1500, std::vector<std::uint8_t>(2000 * 3, 0x33));
    const std::string path = scratch_folder() + "/large.bmp";
    file_write(path, bmp_build(fields));
    RgbPicture picture;
    ASSERT_TRUE(picture_load_file(path, picture));
    EXPECT_EQ(picture.pixels[picture.pixels.size() - 1], 0x33);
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
        SKIP_FOR_WANT_OF("the hard address space limit is below what the test sets");
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const std::uint64_t obtainable = memory_obtainable();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LE(obtainable, headroom);
    EXPECT_GT(obtainable, headroom / 2);
}

// Control groups, as /proc and /sys show them, laid out in a folder: the
// least that any group's limit leaves, from the process's own group up to
// the mount point, and what the machine has available with its free swap,
// bound the memory. A group's usage counts its clean file cache, active or
// inactive, which the kernel drops as soon as memory is wanted: a group at
// its limit with most of it cache still has room, and a 1200 x 800 picture
// opens in it; memory that a process really holds leaves none.
TEST_F(ImageLoad, ControlGroupLimitsBoundTheMemoryALoadMayTake)
{
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY)
        SKIP_FOR_WANT_OF("an address space limit is set");
    const std::string meminfo = "MemTotal:       16000000 kB\nMemFree: 100 kB\nMemAvailable:    8000000 kB\n";
    const std::string v1_mount = "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    const std::string v2_mount = "42 32 0:39 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
    const std::string cpu_mount = "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";
    // A version 1 group "/box" whose files are copies of a real group's.
    const auto real_group = [&](const std::string& name, const std::string& mount) {
        std::vector<std::pair<std::string, std::string>> files = {
            {"/proc/meminfo", meminfo}, {"/proc/self/mountinfo", mount}, {"/proc/self/cgroup", "4:memory:/box\n"}};
        for (const char* file : {"memory.limit_in_bytes", "memory.usage_in_bytes", "memory.stat"}) {
            const std::vector<std::uint8_t> text =
                file_bytes(std::string(BRIVANE_SOURCE_DIR) + "/tests/files_read/control_groups/" + name + "/" + file);
            files.emplace_back(std::string("/sys/fs/cgroup/memory/box/") + file, std::string(text.begin(), text.end()));
        }
        return files;
    };
    struct Tree {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // path under the root, text
        std::uint64_t obtainable;
        bool picture_opens = false;
        std::optional<bool> photo_fits = std::nullopt;  // a 6000 x 4000 picture
    };
    const Tree trees[] = {
        {"no control groups", {{"/proc/meminfo", meminfo}}, 8000000ull * 1024},
        {"version 2: the parent's limit leaves least",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", cpu_mount + v2_mount},
          {"/proc/self/cgroup", "0::/user.slice/app\n"},
          {"/sys/fs/cgroup/user.slice/app/memory.max", "max\n"},
          {"/sys/fs/cgroup/user.slice/app/memory.current", "5000\n"},
          {"/sys/fs/cgroup/user.slice/memory.max", "3000000000\n"},
          {"/sys/fs/cgroup/user.slice/memory.current", "1000000000\n"}},
         2000000000},
        {"version 1: the group's own limit, the parent unlimited",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", cpu_mount + v1_mount},
          {"/proc/self/cgroup", "5:cpu:/elsewhere\n4:memory:/box/inner\n0::/\n"},
          {"/sys/fs/cgroup/memory/box/inner/memory.limit_in_bytes", "600000000\n"},
          {"/sys/fs/cgroup/memory/box/inner/memory.usage_in_bytes", "100000000\n"},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "100000000\n"},
          {"/sys/fs/cgroup/cpu/elsewhere/memory.limit_in_bytes", "1\n"}},
         500000000},
        {"version 1 mounted from the group's own folder, over its limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", "36 32 0:33 /box /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
          {"/proc/self/cgroup", "4:memory:/box/inner\n"},
          {"/sys/fs/cgroup/memory/inner/memory.limit_in_bytes", "700000000\n"},
          {"/sys/fs/cgroup/memory/inner/memory.usage_in_bytes", "800000000\n"}},
         0},
        {"version 2 at its limit, most of its usage clean file cache",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v2_mount},
          {"/proc/self/cgroup", "0::/user.slice/session\n"},
          {"/sys/fs/cgroup/user.slice/session/memory.max", "536870912\n"},
          {"/sys/fs/cgroup/user.slice/session/memory.current", "536000000\n"},
          {"/sys/fs/cgroup/user.slice/session/memory.stat",
           "anon 300000\nfile 520000000\nactive_file 24000000\ninactive_file 496000000\nfile_dirty 0\n"}},
         536870912 - (536000000 - 520000000), true},
        {"version 1 at its limit, most of its usage clean file cache, some of it dirty",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v1_mount},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "600000000\n"},
          {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "599000000\n"},
          {"/sys/fs/cgroup/memory/box/memory.stat",
           "cache 590000000\nrss 9000000\ninactive_file 1\ntotal_cache 590000000\ntotal_dirty 30000000\n"
           "total_writeback 10000000\ntotal_inactive_file 550000000\ntotal_active_file 40000000\n"}},
         600000000 - (599000000 - (550000000 + 40000000 - 30000000 - 10000000)), true},
        // Copies of a real group of 300 MB, after the same photos were read
        // in it four times: at 243 MB of usage, 242 MB of it active cache.
        // 313,368,576 bytes are left (the limit less the 1,204,224 bytes
        // that are not clean cache), and a 6000 x 4000 photo fits, as it
        // did when opened in that group 50 times over.
        {"version 1, a real group that read the same files again",
         real_group("v1-read-again", v1_mount), 313368576, true, true},
        // The same group with 257 MB taken by a process: 44,027,904 bytes
        // left, and the photo was refused there.
        {"version 1, a real group whose memory is taken", real_group("v1-taken", v1_mount), 44027904, true, false},
        {"version 2 nested, each level with its cache: the child leaves least",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v2_mount},
          {"/proc/self/cgroup", "0::/outer/inner\n"},
          {"/sys/fs/cgroup/outer/inner/memory.max", "1000000000\n"},
          {"/sys/fs/cgroup/outer/inner/memory.current", "900000000\n"},
          {"/sys/fs/cgroup/outer/inner/memory.stat", "inactive_file 800000000\n"},
          {"/sys/fs/cgroup/outer/memory.max", "2000000000\n"},
          {"/sys/fs/cgroup/outer/memory.current", "1900000000\n"},
          {"/sys/fs/cgroup/outer/memory.stat", "inactive_file 1500000000\n"}},
         900000000},
        {"free swap counts beside the available memory",
         {{"/proc/meminfo", "MemTotal: 2000000 kB\nMemAvailable: 100000 kB\nSwapTotal: 4000000 kB\nSwapFree: 3000000 kB\n"}},
         3100000ull * 1024, true},
        {"a mount point with a blank, written as \\040",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", "42 32 0:39 / /sys/fs/cgroup/my\\040groups rw,relatime - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/app\n"},
          {"/sys/fs/cgroup/my groups/app/memory.max", "700000000\n"},
          {"/sys/fs/cgroup/my groups/app/memory.current", "200000000\n"}},
         500000000},
    };
    BmpFields picture_fields;
    picture_fields.width = 1200;
    picture_fields.height = 800;
    picture_fields.rows.assign(800, std::vector<std::uint8_t>(1200 * 3, 0x5A));
    const std::vector<std::uint8_t> picture = bmp_build(picture_fields);
    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.name);
        const std::string root = scratch_folder() + "/root";
        std::filesystem::remove_all(root);
        for (const auto& [path, text] : tree.files) {
            std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
            file_write(root + path, std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        const std::uint64_t obtainable = memory_obtainable_under(root);
        EXPECT_EQ(obtainable, tree.obtainable);
        if (tree.picture_opens) {
            load_memory_limit_set(obtainable);
            EXPECT_NE(image_load_bytes(WORK_IMAGE, picture.data(), picture.size()), 0);
            load_memory_limit_set(0);
        }
        if (tree.photo_fits) {
            load_memory_limit_set(obtainable);
            EXPECT_EQ(load_memory_fits(6000, 4000, PROBE_RGB24, 0), *tree.photo_fits);
            load_memory_limit_set(0);
        }
    }
}

}  // namespace
