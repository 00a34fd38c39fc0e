// The public test suites, read where they lie: every good file must load
// with the pixels an independent decoder gives, every broken one must be
// refused or load partly, never fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "read_test_support.h"
#include "support/corpora.h"

namespace {

// The Debian package's program, named in full so no other convert is taken.
const std::string IMAGEMAGICK = "/usr/bin/convert";

class Corpora : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_CORPORA();
        readers_set_up();
    }
};

std::vector<std::string> folder_files(const std::string& folder, const std::set<std::string>& extensions)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpora_path(folder))) {
        if (extensions.count(entry.path().extension().string()))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string file_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

template <std::size_t N>
bool name_is_in(const std::string& path, const char* const (&names)[N])
{
    const std::string name = file_name(path);
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// BMP 16-bit channels are read as their high bits shifted into place; the
// reference spreads them over the low bits as well, which are cleared here.
struct ReducedChannels {
    const char* file;
    int bits[3];
};
static const ReducedChannels BMP_REDUCED_CHANNELS[] = {
    {"rgb16.bmp", {5, 5, 5}},
    {"rgb16bfdef.bmp", {5, 5, 5}},
    {"rgb16-565.bmp", {5, 6, 5}},
    {"rgb16-565pal.bmp", {5, 6, 5}},
};

void channels_reduce(RgbPicture& picture, const int (&bits)[3])
{
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] &= static_cast<std::uint8_t>(0xFF << (8 - bits[i % 3]));
}

TEST_F(Corpora, BmpSuiteGoodFilesMatchImageMagick)
{
    const std::vector<std::string> files = folder_files("bmpsuite/g", {".bmp"});
    ASSERT_GE(files.size(), 20u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RgbPicture ours;
        ASSERT_TRUE(picture_load_file(path, ours));
        PnmPicture pnm;
        ASSERT_TRUE(pnm_from_command(IMAGEMAGICK + " " + shell_quote(path) + " -depth 8 ppm:-", pnm));
        RgbPicture reference = pnm_to_rgb(pnm);
        for (const ReducedChannels& reduced : BMP_REDUCED_CHANNELS) {
            if (file_name(path) == reduced.file)
                channels_reduce(reference, reduced.bits);
        }
        EXPECT_EQ(picture_difference(ours, reference), 0);
    }
}

// Unknown depths and headers, sizes past the store's and compressed rows
// stored top first are refused; the other broken files may load partly.
static const char* const BMP_REFUSED[] = {
    "badbitcount.bmp", "badheadersize.bmp", "badwidth.bmp", "reallybig.bmp", "rletopdown.bmp",
};

TEST_F(Corpora, BmpSuiteBadAndQuestionableFilesNeverFault)
{
    std::vector<std::string> files = folder_files("bmpsuite/b", {".bmp"});
    const std::vector<std::string> questionable = folder_files("bmpsuite/q", {".bmp"});
    ASSERT_GE(files.size(), 10u);
    ASSERT_GE(questionable.size(), 10u);
    files.insert(files.end(), questionable.begin(), questionable.end());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RgbPicture ours;
        const bool loaded = picture_load_file(path, ours);
        if (name_is_in(path, BMP_REFUSED)) {
            EXPECT_FALSE(loaded);
        }
    }
}

TEST_F(Corpora, PngSuiteMatchesNetpbm)
{
    const std::vector<std::string> files = folder_files("pngsuite", {".png"});
    ASSERT_GE(files.size(), 150u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RgbPicture ours;
        const bool loaded = picture_load_file(path, ours);
        // Files starting with x are corrupt: refused, or loaded as far as they go.
        if (file_name(path)[0] == 'x')
            continue;
        ASSERT_TRUE(loaded);
        PnmPicture pnm;
        ASSERT_TRUE(pnm_from_command("pngtopnm " + shell_quote(path) + " 2>/dev/null", pnm));
        // 16-bit samples keep their high byte. pngtopnm writes a file with
        // fewer significant bits at that depth, which rounds differently.
        const bool exact = pnm.maxval == 255 || pnm.maxval == 65535;
        const int difference = picture_difference(ours, pnm_to_rgb(pnm, true));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, exact ? 0 : 1);
    }
}

// Old-style JPEG is refused by rule; libtiff's RGBA reader has no way to
// show 64-bit floating-point samples.
static const char* const TIFF_REFUSED[] = {
    "ojpeg_chewey_subsamp21_multi_strip.tiff",
    "ojpeg_single_strip_no_rowsperstrip.tiff",
    "ojpeg_zackthecat_subsamp22_single_strip.tiff",
    "test_float64_predictor2_be_lzw.tif",
    "test_float64_predictor2_le_lzw.tif",
};

// The reference: the picture shipped beside the TIFF, else tifftopnm's,
// when that program can read the file at all.
bool tiff_reference(const std::string& path, PnmPicture& pnm)
{
    for (const char* extension : {".ppm", ".pgm", ".pbm"}) {
        const std::string shipped = std::filesystem::path(path).replace_extension(extension).string();
        if (std::filesystem::exists(shipped))
            return pnm_from_file(shipped, pnm);
    }
    return pnm_from_command("tifftopnm " + shell_quote(path) + " 2>/dev/null", pnm);
}

TEST_F(Corpora, LibtiffImagesLoadOrAreRefusedByRule)
{
    const std::vector<std::string> files = folder_files("libtiff", {".tif", ".tiff"});
    ASSERT_GE(files.size(), 25u);
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RgbPicture ours;
        const bool loaded = picture_load_file(path, ours);
        if (name_is_in(path, TIFF_REFUSED)) {
            EXPECT_FALSE(loaded);
            continue;
        }
        ASSERT_TRUE(loaded);
        PnmPicture pnm;
        if (!tiff_reference(path, pnm))
            continue;
        EXPECT_EQ(picture_difference(ours, pnm_to_rgb(pnm)), 0);
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

// opj_decompress leaves black the columns and rows in front of a
// subsampled component's first sample; the reader repeats that sample
// there. Those bands, up to the subsampling step wide, are not compared.
struct OffsetBand {
    const char* file;
    int band;
};
static const OffsetBand J2K_OFFSET_BANDS[] = {{"b2_mono.j2c", 5}, {"e2_colr.j2c", 4}, {"p1_01.j2k", 2}};

void band_clear(RgbPicture& picture, int band)
{
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (x < band || y < band)
                std::fill_n(&picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3], 3, 0);
        }
    }
}

TEST_F(Corpora, Jpeg2000CodestreamsMatchOpenJpeg)
{
    const std::vector<std::string> files = folder_files("openjpeg", {".j2k", ".j2c"});
    ASSERT_GE(files.size(), 40u);
    const std::string reference_path = scratch_folder() + "/reference.pnm";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        RgbPicture ours;
        ASSERT_TRUE(picture_load_file(path, ours));
        std::filesystem::remove(reference_path);
        ASSERT_EQ(command_run("opj_decompress -upsample -i " + shell_quote(path) + " -o " +
                              shell_quote(reference_path) + " >/dev/null 2>&1"),
                  0);
        PnmPicture pnm;
        ASSERT_TRUE(pnm_from_file(reference_path, pnm));
        RgbPicture reference = pnm_to_rgb(pnm);
        for (const OffsetBand& offset : J2K_OFFSET_BANDS) {
            if (file_name(path) == offset.file) {
                band_clear(ours, offset.band);
                band_clear(reference, offset.band);
            }
        }
        EXPECT_EQ(picture_difference(ours, reference), 0);
    }
}

}  // namespace
