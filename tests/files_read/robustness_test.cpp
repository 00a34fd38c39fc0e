// Damaged copies of small files of the library-driven formats: cut at
// every length and with random bytes changed, each must load or be refused
// without a fault (the sanitizer build turns any stray access into one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_test_support.h"

namespace {

const std::string IMAGEMAGICK = "/usr/bin/convert";

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override { readers_set_up(); }
};

// PNG rows are whole or untouched, so a cut PNG keeps what it shows; JPEG,
// JPEG 2000 and TIFF fill in what they lost with the library's guesses.
struct SmallFile {
    const char* name;
    const char* encode;  // {in}: 13 x 7 pattern (PPM); {out}: the file
    bool pixels_kept;
};

static const SmallFile SMALL_FILES[] = {
    {"JPEG baseline", "cjpeg {in} > {out}", false},
    {"JPEG progressive", "cjpeg -progressive {in} > {out}", false},
    {"JPEG CMYK", "@IM {in} -colorspace CMYK JPG:{out}", false},
    {"PNG", "pnmtopng {in} > {out}", true},
    {"PNG interlaced palette", "pnmquant 7 {in} 2>/dev/null | pnmtopng -interlace > {out}", true},
    {"TIFF LZW", "pnmtotiff -lzw {in} > {out}", false},
    {"TIFF tiled with alpha", "@IM {in} -alpha set -define tiff:tile-geometry=8x8 TIFF:{out}", false},
    {"JPEG 2000 lossless", "opj_compress -n 2 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}", false},
    {"JPEG 2000 lossy, subsampled",
     "opj_compress -n 2 -r 10 -s 2,1 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}", false},
};

std::string expanded(std::string command, const std::string& in, const std::string& out)
{
    return placeholders_filled(std::move(command),
                               {{"@IM", IMAGEMAGICK}, {"{in}", shell_quote(in)}, {"{out}", shell_quote(out)}});
}

TEST_F(DamagedFiles, LibraryFormatsLoadOrAreRefusedCleanly)
{
    const std::string folder = scratch_folder();
    const std::string in = folder + "/small.ppm";
    std::string header = "P6\n13 7\n255\n";
    std::vector<std::uint8_t> pattern(header.begin(), header.end());
    for (int i = 0; i < 13 * 7; ++i) {
        pattern.push_back(static_cast<std::uint8_t>(i * 37));
        pattern.push_back(static_cast<std::uint8_t>(i * 11 + 40));
        pattern.push_back(static_cast<std::uint8_t>(255 - i * 3));
    }
    file_write(in, pattern);
    unsigned seed = 100;
    for (const SmallFile& file : SMALL_FILES) {
        SCOPED_TRACE(file.name);
        const std::string out = folder + "/small-" + std::to_string(seed);
        ASSERT_EQ(command_run(expanded(file.encode, in, out)), 0);
        damaged_copies_check(file_bytes(out), file.pixels_kept ? 0 : PIXELS_NOT_KEPT, seed++);
    }
}

}  // namespace
