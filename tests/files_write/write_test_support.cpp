/*
 * Prepares and cleans up each writer test, and makes test pictures in WORK_IMAGE. SetUp registers
 * the encoders and creates a fresh scratch folder, and TearDown undoes all of it. image_make draws
 * each pixel through the toolkit and records the same bytes, so tests can compare decoded files
 * with known pixels. picture_from_command decodes through an outside command into reference.pnm in
 * the scratch folder.
 */
#include "write_test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "files/atomic_file_fault.h"
#include "files/image_metadata.h"
#include "files/jpeg_encoder.h"
#include "files/png_encoder.h"
#include "toolkit/image_store.h"

void WriteTest::SetUp()
{
    image_store_init();
    jpeg_encoder_register();
    png_encoder_register();
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array; a null result
    // stops the test before folder is set.
    char name[] = "/tmp/brivane-write-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
}

void WriteTest::TearDown()
{
    // Clears any fault a test injected, so it cannot fire in the next test.
    atomic_file_fail_after(-1);
    // What a test loaded must not travel with the pictures the next one
    // makes in the same slots.
    for (int slot = WORK_IMAGE; slot <= LOAD_IMAGE; ++slot)
        image_metadata_drop(slot);
    image_store_shutdown();
    std::error_code ignored;
    // The error_code form keeps a missing or half-removed folder from throwing out of TearDown.
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> WriteTest::folder_names() const
{
    return names_in(folder);
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no order, so the names are sorted to compare equal across runs.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

RgbPicture image_make(int width, int height, std::uint8_t (*channel)(int x, int y, int c, unsigned),
                  unsigned seed)
{
    RgbPicture image;
    image.width = width;
    image.height = height;
    EXPECT_EQ(image_create(WORK_IMAGE, width, height), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t r = channel(x, y, 0, seed);
            const std::uint8_t g = channel(x, y, 1, seed);
            const std::uint8_t b = channel(x, y, 2, seed);
            pixel_write(x, y, colour_rgb(r, g, b));
            // Rows top to bottom, three bytes per pixel in r, g, b order.
            image.pixels.insert(image.pixels.end(), {r, g, b});
        }
    drawing_end();
    return image;
}

std::uint8_t noise_channel(int x, int y, int c, unsigned seed)
{
    // The same seed, x, y and c always give the same byte.
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE35u ^ static_cast<std::uint32_t>(c);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h >> 8);
}

std::uint8_t smooth_channel(int x, int y, int c, unsigned)
{
    // For x=10, y=20: red 40, green 90, blue 70; values above 245 are capped at 255.
    const int values[3] = {x * 3, y * 4, (x + y) * 2};
    return static_cast<std::uint8_t>(std::min(255, values[c] + 10));
}

}  // namespace

RgbPicture image_make_noise(int width, int height, unsigned seed)
{
    return image_make(width, height, noise_channel, seed);
}

RgbPicture image_make_smooth(int width, int height)
{
    return image_make(width, height, smooth_channel, 0);
}

int file_mode(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return -1;
    // Keeps permission, setuid, setgid and sticky bits and drops the file type, so 0100644 gives
    // 0644.
    return static_cast<int>(status.st_mode & 07777);
}

bool WriteTest::picture_from_command(const std::string& command, RgbPicture& out) const
{
    const std::string reference = path("reference.pnm");
    // Removed first so that a stale file from an earlier call is never read when the command
    // writes nothing.
    std::filesystem::remove(reference);
    return command_run(printed_to(command, reference)) == 0 && reference_read(reference, out);
}
