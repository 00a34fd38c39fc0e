// Rules of the library-driven decoders that the public suites do not show:
// cut JPEGs, hostile scan counts, JPEG 2000 without data or in boxes, and
// the TIFF compressions refused by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "read_test_support.h"

namespace {

class LibraryDecoders : public ::testing::Test {
protected:
    void SetUp() override
    {
        readers_set_up();
        folder_ = scratch_folder();
        pattern_ = folder_ + "/library-pattern.ppm";
        std::string header = "P6\n64 48\n255\n";
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                bytes.push_back(static_cast<std::uint8_t>(x * 4));
                bytes.push_back(static_cast<std::uint8_t>(y * 5));
                bytes.push_back(static_cast<std::uint8_t>((x ^ y) * 4));
            }
        }
        file_write(pattern_, bytes);
    }

    // Runs an encoder command with {in} and {out} filled in; the bytes written.
    std::vector<std::uint8_t> encoded(const std::string& command, const std::string& name)
    {
        const std::string out = folder_ + "/" + name;
        std::string expanded = command;
        for (const auto& field : {std::make_pair(std::string("{in}"), pattern_), std::make_pair(std::string("{out}"), out)}) {
            for (std::size_t at = expanded.find(field.first); at != std::string::npos; at = expanded.find(field.first, at))
                expanded.replace(at, field.first.size(), shell_quote(field.second));
        }
        EXPECT_EQ(command_run(expanded), 0) << expanded;
        return file_bytes(out);
    }

    std::string folder_;
    std::string pattern_;
};

// The position of the first marker FF second at or after from, or the size.
std::size_t marker_find(const std::vector<std::uint8_t>& bytes, std::uint8_t second, std::size_t from = 0)
{
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == second)
            return i;
    }
    return bytes.size();
}

TEST_F(LibraryDecoders, CutJpegLoadsWhatItHolds)
{
    const std::vector<std::uint8_t> full = encoded("cjpeg -quality 95 {in} > {out}", "full.jpg");
    RgbPicture whole, cut;
    ASSERT_TRUE(picture_load_bytes(full, whole));
    // Past the headers and the first rows' data: the end-of-image marker put
    // in for the missing rest lets it load, with its first row of blocks
    // (8 pixel rows) decoded as in the whole file.
    const std::size_t data_start = marker_find(full, 0xDA);
    std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(data_start + (full.size() - data_start) / 2));
    ASSERT_TRUE(picture_load_bytes(bytes, cut));
    ASSERT_EQ(cut.width, 64);
    ASSERT_EQ(cut.height, 48);
    const std::size_t first_rows = 8 * 64 * 3;
    EXPECT_TRUE(std::equal(cut.pixels.begin(), cut.pixels.begin() + first_rows, whole.pixels.begin()));
    EXPECT_FALSE(std::equal(cut.pixels.begin(), cut.pixels.end(), whole.pixels.begin()));
}

// The last scan of a progressive file repeated: libjpeg only warns about
// a repeated refinement, so each copy is one more pass for the decoder.
std::vector<std::uint8_t> last_scan_repeated(const std::vector<std::uint8_t>& jpeg, int times)
{
    std::size_t last_scan = 0;
    for (std::size_t at = marker_find(jpeg, 0xDA); at < jpeg.size(); at = marker_find(jpeg, 0xDA, at + 2))
        last_scan = at;
    const std::size_t end = jpeg.size() - 2;  // the end-of-image marker
    std::vector<std::uint8_t> repeated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < times; ++i)
        repeated.insert(repeated.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last_scan),
                        jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    repeated.push_back(0xFF);
    repeated.push_back(0xD9);
    return repeated;
}

TEST_F(LibraryDecoders, JpegWithAbsurdlyManyScansIsRefused)
{
    const std::vector<std::uint8_t> progressive = encoded("cjpeg -progressive {in} > {out}", "progressive.jpg");
    ASSERT_EQ(progressive[progressive.size() - 1], 0xD9);
    RgbPicture picture;
    const StderrSilenced quiet;
    EXPECT_TRUE(picture_load_bytes(last_scan_repeated(progressive, 100), picture));
    EXPECT_FALSE(picture_load_bytes(last_scan_repeated(progressive, 600), picture));
}

TEST_F(LibraryDecoders, Jpeg2000WithoutTileDataOrInBoxesIsRefused)
{
    const std::vector<std::uint8_t> codestream =
        encoded("opj_compress -n 3 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}", "stream.j2k");
    const std::vector<std::uint8_t> boxed =
        encoded("opj_compress -n 3 -i {in} -o {out}.jp2 >/dev/null && mv {out}.jp2 {out}", "boxed.jp2");
    RgbPicture picture;
    ASSERT_TRUE(picture_load_bytes(codestream, picture));
    EXPECT_FALSE(picture_load_bytes(boxed, picture));
    // The main header alone, then with an end-of-codestream marker: a size
    // but no pixels.
    std::vector<std::uint8_t> header_only(codestream.begin(),
                                          codestream.begin() + static_cast<std::ptrdiff_t>(marker_find(codestream, 0x90)));
    EXPECT_FALSE(picture_load_bytes(header_only, picture));
    header_only.push_back(0xFF);
    header_only.push_back(0xD9);
    EXPECT_FALSE(picture_load_bytes(header_only, picture));
}

// Rewrites the Compression field (tag 259) of a little-endian TIFF's first
// directory.
bool tiff_compression_set(std::vector<std::uint8_t>& tiff, std::uint16_t compression)
{
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(tiff[at] | (tiff[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (tiff.size() < 8 || tiff[0] != 'I')
        return false;
    const std::size_t directory = u32(4);
    const std::size_t count = u16(directory);
    for (std::size_t entry = directory + 2; entry < directory + 2 + 12 * count; entry += 12) {
        if (u16(entry) == 259) {
            tiff[entry + 8] = static_cast<std::uint8_t>(compression);
            tiff[entry + 9] = static_cast<std::uint8_t>(compression >> 8);
            return true;
        }
    }
    return false;
}

TEST_F(LibraryDecoders, TiffDeflateLoadsUnderItsNumberNotUnderTheOldOne)
{
    std::vector<std::uint8_t> tiff = encoded("pnmtotiff {in} > {out}.base && tiffcp -c zip {out}.base {out}", "deflate.tif");
    RgbPicture deflate, old_deflate;
    ASSERT_TRUE(picture_load_bytes(tiff, deflate));
    // libtiff reads both numbers as the same Deflate data.
    ASSERT_TRUE(tiff_compression_set(tiff, 32946));
    EXPECT_FALSE(picture_load_bytes(tiff, old_deflate));
}

}  // namespace
