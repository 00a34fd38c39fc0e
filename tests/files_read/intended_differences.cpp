#include "intended_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "support/corpora.h"

namespace {

// One entry per file; the bits, the reference and the size only where its
// kind uses them.
const char* const UNASSOCIATED_REFERENCE = "/usr/bin/convert {file} -alpha off -depth 16 ppm:-";

static const IntendedDifference INTENDED_DIFFERENCES[] = {
    // BMP Suite.
    {"bmpsuite/g/rgb16.bmp", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmpsuite/g/rgb16bfdef.bmp", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmpsuite/g/rgb16-565.bmp", Intended::CHANNEL_BITS, "5-6-5 channels shifted into place", {5, 6, 5}, nullptr, 0, 0},
    {"bmpsuite/g/rgb16-565pal.bmp", Intended::CHANNEL_BITS, "5-6-5 channels shifted into place", {5, 6, 5}, nullptr, 0, 0},
    {"bmpsuite/q/rgb16faketrns.bmp", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmpsuite/q/rgba16-5551.bmp", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmpsuite/q/pal1huffmsb.bmp", Intended::REFUSED, "Huffman 1D compression is not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal2.bmp", Intended::REFUSED, "2 bits per pixel is not a Windows depth", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal2color.bmp", Intended::REFUSED, "2 bits per pixel is not a Windows depth", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8os2-hs.bmp", Intended::REFUSED, "a BMP's reserved fields must be 0; these hold a hot spot", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8os2v2.bmp", Intended::REFUSED, "OS/2 2.x headers are not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8os2v2-16.bmp", Intended::REFUSED, "OS/2 2.x headers are not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8os2v2-sz.bmp", Intended::REFUSED, "OS/2 2.x headers are not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/rgb24jpeg.bmp", Intended::REFUSED, "embedded JPEG data is not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/rgb24png.bmp", Intended::REFUSED, "embedded PNG data is not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/rgb24rle24.bmp", Intended::REFUSED, "OS/2 RLE24 is not read", {}, nullptr, 0, 0},
    {"bmpsuite/q/rgba64.bmp", Intended::REFUSED, "64 bits per pixel is not read", {}, nullptr, 0, 0},
    {"bmpsuite/b/badbitcount.bmp", Intended::REFUSED, "unknown depth", {}, nullptr, 0, 0},
    {"bmpsuite/b/badheadersize.bmp", Intended::REFUSED, "unknown header size", {}, nullptr, 0, 0},
    {"bmpsuite/b/badwidth.bmp", Intended::REFUSED, "negative width", {}, nullptr, 0, 0},
    {"bmpsuite/b/reallybig.bmp", Intended::REFUSED, "larger than the image store takes", {}, nullptr, 0, 0},
    {"bmpsuite/b/rletopdown.bmp", Intended::REFUSED, "run-length rows cannot be stored top first", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8os2-sz.bmp", Intended::REFERENCE, "the file size field is not checked (ImageMagick refuses it)", {}, "bmptopnm {file}", 0, 0},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", Intended::REFERENCE, "the file size field is not checked (ImageMagick refuses it)", {}, "bmptopnm {file}", 0, 0},
    {"bmpsuite/b/badfilesize.bmp", Intended::REFERENCE, "the file size field is not checked (ImageMagick refuses it)", {}, "bmptopnm {file}", 0, 0},
    {"bmpsuite/b/badplanes.bmp", Intended::REFERENCE, "the planes field is not read; the picture is pal1.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal1.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/q/pal8oversizepal.bmp", Intended::REFERENCE, "a palette past 256 entries is cut at 256; the picture is pal8.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal8.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/b/badpalettesize.bmp", Intended::REFERENCE, "a palette past 256 entries is cut at 256; the picture is pal8.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal8.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/q/rgba32abf.bmp", Intended::REFERENCE, "alpha bit fields are read (ImageMagick and netpbm refuse them); the picture is rgba32-1.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/q/rgba32-1.bmp -alpha off -depth 16 ppm:-", 0, 0},
    {"bmpsuite/q/pal4rletrns.bmp", Intended::PARTIAL, "pixels that run-length deltas skip stay black", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal8rletrns.bmp", Intended::PARTIAL, "pixels that run-length deltas skip stay black", {}, nullptr, 0, 0},
    {"bmpsuite/q/pal4rlecut.bmp", Intended::PARTIAL, "pixels that the run-length data does not reach stay black; the picture is pal4rle.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal4rle.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/q/pal8rlecut.bmp", Intended::PARTIAL, "pixels that the run-length data does not reach stay black; the picture is pal8rle.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal8rle.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/b/shortfile.bmp", Intended::PARTIAL, "rows past the end of the file stay black; the picture is pal1.bmp's", {}, "/usr/bin/convert {corpora}/bmpsuite/g/pal1.bmp -depth 16 ppm:-", 0, 0},
    {"bmpsuite/b/badrle.bmp", Intended::PARTIAL, "run-length data read up to its first fault", {}, nullptr, 0, 0},
    {"bmpsuite/b/badrlebis.bmp", Intended::PARTIAL, "run-length data read up to its first fault", {}, nullptr, 0, 0},
    {"bmpsuite/b/badrle4.bmp", Intended::PARTIAL, "run-length data read up to its first fault", {}, nullptr, 0, 0},
    {"bmpsuite/b/badrle4bis.bmp", Intended::PARTIAL, "run-length data read up to its first fault", {}, nullptr, 0, 0},
    {"bmpsuite/b/badrleter.bmp", Intended::DAMAGED, "runs past a row's end are cut there, where ImageMagick wraps them", {}, nullptr, 127, 64},
    {"bmpsuite/b/badrle4ter.bmp", Intended::DAMAGED, "runs past a row's end are cut there, where ImageMagick wraps them", {}, nullptr, 127, 64},
    {"bmpsuite/b/pal8badindex.bmp", Intended::DAMAGED, "indices past the palette show its first entry; ImageMagick and netpbm refuse the file", {}, nullptr, 127, 64},

    // PngSuite: files starting with x are corrupt.
    {"pngsuite/xc1n0g08.png", Intended::REFUSED, "unknown colour type", {}, nullptr, 0, 0},
    {"pngsuite/xc9n2c08.png", Intended::REFUSED, "unknown colour type", {}, nullptr, 0, 0},
    {"pngsuite/xcrn0g04.png", Intended::REFUSED, "signature damaged by line-end conversion", {}, nullptr, 0, 0},
    {"pngsuite/xd0n2c08.png", Intended::REFUSED, "bit depth 0", {}, nullptr, 0, 0},
    {"pngsuite/xd3n2c08.png", Intended::REFUSED, "bit depth 3", {}, nullptr, 0, 0},
    {"pngsuite/xd9n2c08.png", Intended::REFUSED, "bit depth 99", {}, nullptr, 0, 0},
    {"pngsuite/xdtn0g01.png", Intended::REFUSED, "no image data", {}, nullptr, 0, 0},
    {"pngsuite/xhdn0g08.png", Intended::REFUSED, "header checksum wrong", {}, nullptr, 0, 0},
    {"pngsuite/xlfn0g04.png", Intended::REFUSED, "signature damaged by line-end conversion", {}, nullptr, 0, 0},
    {"pngsuite/xs1n0g01.png", Intended::REFUSED, "signature byte 1 wrong", {}, nullptr, 0, 0},
    {"pngsuite/xs2n0g01.png", Intended::REFUSED, "signature byte 2 wrong", {}, nullptr, 0, 0},
    {"pngsuite/xs4n0g01.png", Intended::REFUSED, "signature byte 4 wrong", {}, nullptr, 0, 0},
    {"pngsuite/xs7n0g01.png", Intended::REFUSED, "signature byte 7 wrong", {}, nullptr, 0, 0},
    {"pngsuite/xcsn0g01.png", Intended::REFERENCE, "only the image data's checksum is wrong, which libpng lets pass; the picture is basn0g01.png's", {}, "pngtopnm {corpora}/pngsuite/basn0g01.png", 0, 0},

    // libtiff's images.
    {"libtiff/ojpeg_chewey_subsamp21_multi_strip.tiff", Intended::REFUSED, "old-style JPEG (compression 6) is refused", {}, nullptr, 0, 0},
    {"libtiff/ojpeg_single_strip_no_rowsperstrip.tiff", Intended::REFUSED, "old-style JPEG (compression 6) is refused", {}, nullptr, 0, 0},
    {"libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff", Intended::REFUSED, "old-style JPEG (compression 6) is refused", {}, nullptr, 0, 0},
    {"libtiff/test_float64_predictor2_be_lzw.tif", Intended::REFUSED, "libtiff's RGBA reader cannot show 64-bit floating-point samples", {}, nullptr, 0, 0},
    {"libtiff/test_float64_predictor2_le_lzw.tif", Intended::REFUSED, "libtiff's RGBA reader cannot show 64-bit floating-point samples", {}, nullptr, 0, 0},
    {"libtiff/logluv-3c-16b.tiff", Intended::BLACK, "one black pixel", {}, nullptr, 0, 0},

    // Files written at test time. BMP and TGA channels of 4 or 5 bits.
    {"bmp/imagemagick-565", Intended::CHANNEL_BITS, "5-6-5 channels shifted into place", {5, 6, 5}, nullptr, 0, 0},
    {"bmp/top-down-imagemagick-565", Intended::CHANNEL_BITS, "5-6-5 channels shifted into place", {5, 6, 5}, nullptr, 0, 0},
    {"bmp/imagemagick-555", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmp/imagemagick-1555", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"bmp/imagemagick-4444", Intended::CHANNEL_BITS, "4-4-4 channels shifted left by 4", {4, 4, 4}, nullptr, 0, 0},
    {"tga/imagemagick-16*", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    {"tga/16-top-first", Intended::CHANNEL_BITS, "5-5-5 channels shifted left by 3", {5, 5, 5}, nullptr, 0, 0},
    // Only true-colour TGAs are read.
    {"tga/grey*", Intended::REFUSED, "grey TGAs are not read", {}, nullptr, 0, 0},
    {"tga/colour-mapped*", Intended::REFUSED, "colour-mapped TGAs are not read", {}, nullptr, 0, 0},

    // TIFFs written at test time: libtiff's RGBA reader multiplies
    // unassociated alpha into the colours, the editor keeps the stored
    // colours as ImageMagick reads them.
    {"tiff/rgba8-unassociated-*", Intended::REFERENCE, "unassociated alpha keeps the stored colours", {}, UNASSOCIATED_REFERENCE, 0, 0},
};

}  // namespace

bool entry_names(const IntendedDifference& entry, const std::string& name)
{
    const std::string file = entry.file;
    if (!file.empty() && file.back() == '*')
        return name.compare(0, file.size() - 1, file, 0, file.size() - 1) == 0;
    return name == file;
}

const IntendedDifference* intended_difference(const std::string& name)
{
    for (const IntendedDifference& entry : INTENDED_DIFFERENCES) {
        if (entry_names(entry, name))
            return &entry;
    }
    return nullptr;
}

namespace {

std::string placeholders_fill(std::string command, const std::string& file)
{
    const std::pair<std::string, std::string> fields[] = {
        {"{file}", shell_quote(file)},
        {"{corpora}", shell_quote(corpora_folder())},
    };
    for (const auto& field : fields) {
        for (std::size_t at = command.find(field.first); at != std::string::npos; at = command.find(field.first, at))
            command.replace(at, field.first.size(), field.second);
    }
    return command;
}

bool all_black(const RgbPicture& picture)
{
    return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t v) { return v == 0; });
}

// Every pixel of ours is the reference's or black.
::testing::AssertionResult reference_or_black(const RgbPicture& ours, const RgbPicture& reference)
{
    if (ours.width != reference.width || ours.height != reference.height)
        return ::testing::AssertionFailure() << "ours is " << ours.width << " x " << ours.height
                                             << ", the reference " << reference.width << " x "
                                             << reference.height;
    if (all_black(ours))
        return ::testing::AssertionFailure() << "every pixel is black";
    for (std::size_t i = 0; i < ours.pixels.size(); i += 3) {
        const std::uint8_t* a = &ours.pixels[i];
        if (!std::equal(a, a + 3, &reference.pixels[i]) && (a[0] | a[1] | a[2]) != 0)
            return ::testing::AssertionFailure() << "pixel (" << i / 3 % static_cast<std::size_t>(ours.width)
                                                 << ", " << i / 3 / static_cast<std::size_t>(ours.width)
                                                 << ") is neither the reference's nor black";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

std::string reference_command(const std::string& name, const std::string& file, const std::string& reference,
                              const std::string& suite_command)
{
    const IntendedDifference* entry = intended_difference(name);
    if (!entry || !entry->reference)
        return suite_command;
    return printed_to(placeholders_fill(entry->reference, file), reference);
}

void reading_check(const std::string& name, bool loaded, const RgbPicture& ours, bool referenced,
                   RgbPicture reference)
{
    const IntendedDifference* entry = intended_difference(name);
    const Intended kind = entry ? entry->kind : Intended::REFERENCE;
    SCOPED_TRACE(entry ? entry->reason : "compared exactly");
    if (kind == Intended::REFUSED) {
        EXPECT_FALSE(loaded) << "listed as refused, but it loads";
        return;
    }
    if (!loaded) {
        ADD_FAILURE() << "the file does not load";
        return;
    }
    if (kind == Intended::DAMAGED) {
        EXPECT_EQ(ours.width, entry->width);
        EXPECT_EQ(ours.height, entry->height);
        EXPECT_FALSE(all_black(ours)) << "every pixel is black";
        return;
    }
    if (!referenced) {
        ADD_FAILURE() << "the independent decoder cannot read the file";
        return;
    }
    if (kind == Intended::CHANNEL_BITS)
        channels_reduce(reference, entry->bits);
    if (kind == Intended::PARTIAL)
        EXPECT_TRUE(reference_or_black(ours, reference));
    else if (kind == Intended::BLACK)
        EXPECT_TRUE(all_black(reference) && ours.pixels == reference.pixels && ours.width == reference.width);
    else
        EXPECT_TRUE(pictures_equal(ours, reference));
}

std::vector<const IntendedDifference*> intended_differences_under(const std::string& prefix)
{
    std::vector<const IntendedDifference*> entries;
    for (const IntendedDifference& entry : INTENDED_DIFFERENCES) {
        if (std::string(entry.file).compare(0, prefix.size(), prefix) == 0)
            entries.push_back(&entry);
    }
    return entries;
}
