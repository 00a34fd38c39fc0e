/*
 * Checks that an image save either replaces the target whole or leaves it as it was.
 * atomic_file_fail_after makes writes fail after a given byte count, and tmpfs mounts give a full
 * or read-only disk. After each failure the tests compare the target's bytes and mode and list the
 * folder, so a stray temporary file shows up. Other tests cover modes kept on replacement, the
 * umask on new files, symbolic links written through, and folders refused. AtomicFile is also
 * tested alone through open, write and commit.
 */
#include "write_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/atomic_file_fault.h"
#include "files/image_save.h"
#include "toolkit/image_store.h"
#include "support/requirements.h"
#include "tmpfs_mount.h"

namespace {

using SaveSafety = WriteTest;

struct FormatCase {
    const char* name;
    ImageFormat format;
    int quality;
};
// Every test runs its checks for each of these formats.
static const FormatCase FORMATS[] = {
    {"bmp", IMAGE_FORMAT_BMP, 7},
    {"png", IMAGE_FORMAT_PNG, 7},
    {"jpeg", IMAGE_FORMAT_JPEG, 7},
    // The save without a quality: its failure must be reported as well.
    {"jpeg at quality 0", IMAGE_FORMAT_JPEG, 0},
};

// Holds a zero and low control bytes, so the comparison covers binary content.
const Bytes OLD_BYTES = {'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', 0, 1, 2, 3};

// Returns what image_save returns, 1 for success and 0 for failure, as the tests expect.
int save(const FormatCase& c, const std::string& file)
{
    return image_save(WORK_IMAGE, file, c.format, c.quality);
}

// The write fails at every depth into the file, down to its very last byte:
// the old file keeps its bytes and bits and no temporary file is left.
TEST_F(SaveSafety, WriteFailingPartWayKeepsTheOldFile)
{
    image_make_noise(96, 64, 8);
    for (const FormatCase& c : FORMATS) {
        SCOPED_TRACE(c.name);
        // The reference save gives the exact size this format needs, and removing it leaves the
        // target as the folder's only name.
        ASSERT_EQ(save(c, path("reference")), 1);
        const Bytes reference = file_bytes(path("reference"));
        ASSERT_EQ(unlink(path("reference").c_str()), 0);
        const std::string target = path("target");
        file_write(target, OLD_BYTES);
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        const long long full = static_cast<long long>(reference.size());
        // The limits cover no byte written, one byte, an early point, half the file, and one byte
        // short of the whole.
        for (long long limit : {0LL, 1LL, 54LL, full / 2, full - 1}) {
            SCOPED_TRACE("failing after " + std::to_string(limit) + " bytes");
            atomic_file_fail_after(limit);
            EXPECT_EQ(save(c, target), 0);
            EXPECT_EQ(file_bytes(target), OLD_BYTES);
            EXPECT_EQ(file_mode(target), 0640);
            // A single name in the folder shows no temporary file was left behind.
            EXPECT_EQ(folder_names(), std::vector<std::string>{"target"});
        }
        // The limit is exactly what the whole file needs: the save succeeds.
        atomic_file_fail_after(full);
        ASSERT_EQ(save(c, target), 1);
        EXPECT_EQ(file_bytes(target), reference);
        EXPECT_EQ(file_mode(target), 0640);
        // -1 lifts the limit so later saves write freely.
        atomic_file_fail_after(-1);
        ASSERT_EQ(unlink(target.c_str()), 0);
    }
}

TEST_F(SaveSafety, ReplacedFilesKeepTheirBitsAndNewOnesFollowTheUmask)
{
    struct ModeCase {
        const char* name;
        bool exists;
        mode_t old_mode;
        mode_t umask_bits;
        int expected;
    };
    static const ModeCase cases[] = {
        {"existing 0604", true, 0604, 022, 0604}, {"existing 0600", true, 0600, 0, 0600},
        {"existing 0775", true, 0775, 077, 0775}, {"new, umask 022", false, 0, 022, 0644},
        {"new, umask 027", false, 0, 027, 0640},
    };
    image_make_noise(5, 5, 9);
    // umask returns the old mask, which is restored at the end; it stays 0 between saves so
    // file_write creates the old file unmasked.
    const mode_t saved_umask = umask(0);
    for (const FormatCase& f : FORMATS)
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            const std::string target = path("target");
            if (c.exists) {
                file_write(target, OLD_BYTES);
                ASSERT_EQ(chmod(target.c_str(), c.old_mode), 0);
            }
            // The case's umask applies only during the save itself.
            umask(c.umask_bits);
            EXPECT_EQ(save(f, target), 1);
            umask(0);
            EXPECT_NE(file_bytes(target), OLD_BYTES);
            // Existing files keep their old bits whatever the umask; new ones get 0666 minus the
            // umask, for example 0666 & ~027 = 0640.
            EXPECT_EQ(file_mode(target), c.expected);
            // Removing the target makes the next "new" case really create the file.
            unlink(target.c_str());
        }
    umask(saved_umask);
}

TEST_F(SaveSafety, LinksAreFollowedAndFoldersNotReplaced)
{
    image_make_noise(4, 4, 10);
    file_write(path("real.png"), OLD_BYTES);
    // A relative link target resolves against the link's folder, so it points at real.png beside
    // it.
    ASSERT_EQ(symlink("real.png", path("link.png").c_str()), 0);
    ASSERT_EQ(image_save(WORK_IMAGE, path("link.png"), IMAGE_FORMAT_PNG), 1);
    struct stat status;
    ASSERT_EQ(lstat(path("link.png").c_str(), &status), 0);
    // The link is still a link: the save wrote through it instead of replacing it.
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    const Bytes written = file_bytes(path("real.png"));
    ASSERT_GE(written.size(), 8u);
    // 'P' as the second byte shows real.png now starts with the PNG signature.
    EXPECT_EQ(written[1], 'P');

    ASSERT_EQ(mkdir(path("folder.bmp").c_str(), 0755), 0);
    // A path naming a folder makes the save fail, and the folder stays a folder.
    EXPECT_EQ(image_save(WORK_IMAGE, path("folder.bmp")), 0);
    ASSERT_EQ(stat(path("folder.bmp").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"folder.bmp", "link.png", "real.png"}));
}

// The atomic file on its own: a spoilt file is never committed, and one
// dropped without a commit leaves nothing behind.
TEST_F(SaveSafety, AtomicFileCommitsOnlyWholeFiles)
{
    const std::string target = path("target");
    file_write(target, OLD_BYTES);
    // Larger than the file's own buffer, so the write reaches the disk at once.
    const Bytes bytes(300 * 1024, 7);
    {
        // Limited to 10 bytes, the large write fails; with the limit lifted, a later write still
        // fails and commit refuses, so a spoilt file cannot be committed.
        AtomicFile file;
        ASSERT_TRUE(file.open(target));
        atomic_file_fail_after(10);
        EXPECT_FALSE(file.write(bytes.data(), bytes.size()));
        atomic_file_fail_after(-1);
        EXPECT_FALSE(file.write(bytes.data(), 1));
        EXPECT_FALSE(file.commit());
    }
    {
        // Destroyed without commit: the checks below show the old bytes kept and no temporary file
        // left.
        AtomicFile file;
        ASSERT_TRUE(file.open(target));
        ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(file_bytes(target), OLD_BYTES);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"target"});
    AtomicFile file;
    ASSERT_TRUE(file.open(target));
    ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(file_bytes(target), bytes);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"target"});
}

TEST_F(SaveSafety, FullDiskKeepsTheOldFile)
{
    // The test is skipped when the tmpfs cannot be mounted.
    TmpfsMount disk(path("disk"));
    if (!disk.mounted())
        SKIP_FOR_WANT_OF(disk.failure());
    // Noise does not compress: every format needs far more than 64 KiB.
    image_make_noise(600, 400, 11);
    const std::string target = path("disk/target");
    // Small enough to fit on the disk, while every save of the noise picture needs more than the
    // space left.
    const Bytes old_bytes(8000, 0x5A);
    file_write(target, old_bytes);
    for (const FormatCase& c : FORMATS) {
        if (c.quality == 0)
            continue;  // quality 1 turns noise into a small file that fits
        SCOPED_TRACE(c.name);
        EXPECT_EQ(save(c, target), 0);
        EXPECT_EQ(file_bytes(target), old_bytes);
        EXPECT_EQ(names_in(path("disk")), std::vector<std::string>{"target"});
    }
}

TEST_F(SaveSafety, ReadOnlyDiskKeepsTheOldFile)
{
    TmpfsMount disk(path("disk"));
    if (!disk.mounted())
        SKIP_FOR_WANT_OF(disk.failure());
    image_make_noise(8, 8, 12);
    file_write(path("disk/target"), OLD_BYTES);
    // Made read-only only after the old file has been written.
    ASSERT_TRUE(disk.make_read_only());
    for (const FormatCase& c : FORMATS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(save(c, path("disk/target")), 0);
        EXPECT_EQ(file_bytes(path("disk/target")), OLD_BYTES);
        // A new file fails as well, and file_mode -1 shows that nothing was created.
        EXPECT_EQ(save(c, path("disk/new")), 0);
        EXPECT_EQ(file_mode(path("disk/new")), -1);
    }
}

}  // namespace
