/*
 * Lists the test files whose reading may differ from a plain exact comparison with an independent
 * decoder, and applies that list during the checks. Each entry names one file, or with a trailing
 * '*' every file sharing that prefix, and carries a kind plus only the data that kind uses.
 * intended_difference finds the first entry naming a file. reference_command uses that entry to
 * swap in a different reference command, and reading_check judges our picture against the
 * reference by the entry's kind, comparing unlisted files exactly. intended_differences_under
 * hands out the entries whose file starts with a given prefix.
 */
#include "intended_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "support/corpora.h"

namespace {

// Reference for the unassociated-alpha TIFFs: -alpha off drops the alpha channel so ImageMagick
// writes the colours as stored, as a 16-bit PPM on standard output.
const char* const UNASSOCIATED_REFERENCE = "/usr/bin/convert {file} -alpha off -depth 16 ppm:-";
// Reference for the orientation entries: -auto-orient stands the picture upright before it is
// written as a 16-bit PPM on standard output.
const char* const ORIENTED_REFERENCE = "/usr/bin/convert {file} -auto-orient -depth 16 ppm:-";

// The kinds of entry, each with what it uses.
constexpr IntendedDifference refused(const char* file, const char* reason)
{
    // Entries whose kind does not use bits, command or size fill them with 8 bits per channel, a
    // null command and a 0 x 0 size, so those fields stay harmless defaults.
    return {file, Intended::REFUSED, reason, {8, 8, 8}, nullptr, 0, 0};
}
constexpr IntendedDifference channel_bits(const char* file, int red, int green, int blue, const char* reason)
{
    // The three bit counts go to channels_reduce in reading_check, which brings the reference down
    // to these depths before the exact comparison; for example, {5, 6, 5} for a 5-6-5 file.
    return {file, Intended::CHANNEL_BITS, reason, {red, green, blue}, nullptr, 0, 0};
}
constexpr IntendedDifference reference(const char* file, const char* command, const char* reason)
{
    // The command replaces the suite's reference command; {file} and {corpora} in it are filled
    // with quoted paths by placeholders_fill.
    return {file, Intended::REFERENCE, reason, {8, 8, 8}, command, 0, 0};
}
// command null: the suite's own decoder.
constexpr IntendedDifference partial(const char* file, const char* command, const char* reason)
{
    return {file, Intended::PARTIAL, reason, {8, 8, 8}, command, 0, 0};
}
constexpr IntendedDifference damaged(const char* file, int width, int height, const char* reason)
{
    // This kind uses no reference picture: reading_check checks only this width and height, and
    // that the picture is not entirely black.
    return {file, Intended::DAMAGED, reason, {8, 8, 8}, nullptr, width, height};
}
constexpr IntendedDifference black(const char* file, const char* reason)
{
    // reading_check expects both the reference and our picture to be entirely black and to have
    // equal bytes.
    return {file, Intended::BLACK, reason, {8, 8, 8}, nullptr, 0, 0};
}

// Lookups take the first entry that names a file, so an entry ending in '*' shadows any later
// entry its prefix covers; the order of the wildcard entries below is part of the table's meaning.
static const IntendedDifference INTENDED_DIFFERENCES[] = {
    // BMP Suite.
    channel_bits("bmpsuite/g/rgb16.bmp", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("bmpsuite/g/rgb16bfdef.bmp", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("bmpsuite/g/rgb16-565.bmp", 5, 6, 5, "5-6-5 channels shifted into place"),
    channel_bits("bmpsuite/g/rgb16-565pal.bmp", 5, 6, 5, "5-6-5 channels shifted into place"),
    channel_bits("bmpsuite/q/rgb16faketrns.bmp", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("bmpsuite/q/rgba16-5551.bmp", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    refused("bmpsuite/q/pal1huffmsb.bmp", "Huffman 1D compression is not read"),
    refused("bmpsuite/q/pal2.bmp", "2 bits per pixel is not a Windows depth"),
    refused("bmpsuite/q/pal2color.bmp", "2 bits per pixel is not a Windows depth"),
    refused("bmpsuite/q/pal8os2-hs.bmp", "a BMP's reserved fields must be 0; these hold a hot spot"),
    refused("bmpsuite/q/pal8os2v2.bmp", "OS/2 2.x headers are not read"),
    refused("bmpsuite/q/pal8os2v2-16.bmp", "OS/2 2.x headers are not read"),
    refused("bmpsuite/q/pal8os2v2-sz.bmp", "OS/2 2.x headers are not read"),
    refused("bmpsuite/q/rgb24jpeg.bmp", "embedded JPEG data is not read"),
    refused("bmpsuite/q/rgb24png.bmp", "embedded PNG data is not read"),
    refused("bmpsuite/q/rgb24rle24.bmp", "OS/2 RLE24 is not read"),
    refused("bmpsuite/q/rgba64.bmp", "64 bits per pixel is not read"),
    refused("bmpsuite/b/badbitcount.bmp", "unknown depth"),
    refused("bmpsuite/b/badheadersize.bmp", "unknown header size"),
    refused("bmpsuite/b/badwidth.bmp", "negative width"),
    refused("bmpsuite/b/reallybig.bmp", "larger than the image store takes"),
    refused("bmpsuite/b/rletopdown.bmp", "run-length rows cannot be stored top first"),
    reference("bmpsuite/q/pal8os2-sz.bmp", "bmptopnm {file}",
              "the file size field is not checked (ImageMagick refuses it)"),
    reference("bmpsuite/q/pal8os2v2-40sz.bmp", "bmptopnm {file}",
              "the file size field is not checked (ImageMagick refuses it)"),
    reference("bmpsuite/b/badfilesize.bmp", "bmptopnm {file}",
              "the file size field is not checked (ImageMagick refuses it)"),
    reference("bmpsuite/b/badplanes.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal1.bmp -depth 16 ppm:-",
              "the planes field is not read; the picture is pal1.bmp's"),
    reference("bmpsuite/q/pal8oversizepal.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal8.bmp -depth 16 ppm:-",
              "a palette past 256 entries is cut at 256; the picture is pal8.bmp's"),
    reference("bmpsuite/b/badpalettesize.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal8.bmp -depth 16 ppm:-",
              "a palette past 256 entries is cut at 256; the picture is pal8.bmp's"),
    reference("bmpsuite/q/rgba32abf.bmp",
              "/usr/bin/convert {corpora}/bmpsuite/q/rgba32-1.bmp -alpha off -depth 16 ppm:-",
              "alpha bit fields are read (ImageMagick and netpbm refuse them); the picture is rgba32-1.bmp's"),
    partial("bmpsuite/q/pal4rletrns.bmp", nullptr, "pixels that run-length deltas skip stay black"),
    partial("bmpsuite/q/pal8rletrns.bmp", nullptr, "pixels that run-length deltas skip stay black"),
    partial("bmpsuite/q/pal4rlecut.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal4rle.bmp -depth 16 ppm:-",
            "pixels that the run-length data does not reach stay black; the picture is pal4rle.bmp's"),
    partial("bmpsuite/q/pal8rlecut.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal8rle.bmp -depth 16 ppm:-",
            "pixels that the run-length data does not reach stay black; the picture is pal8rle.bmp's"),
    partial("bmpsuite/b/shortfile.bmp", "/usr/bin/convert {corpora}/bmpsuite/g/pal1.bmp -depth 16 ppm:-",
            "rows past the end of the file stay black; the picture is pal1.bmp's"),
    partial("bmpsuite/b/badrle.bmp", nullptr, "run-length data read up to its first fault"),
    partial("bmpsuite/b/badrlebis.bmp", nullptr, "run-length data read up to its first fault"),
    partial("bmpsuite/b/badrle4.bmp", nullptr, "run-length data read up to its first fault"),
    partial("bmpsuite/b/badrle4bis.bmp", nullptr, "run-length data read up to its first fault"),
    damaged("bmpsuite/b/badrleter.bmp", 127, 64, "runs past a row's end are cut there, where ImageMagick wraps them"),
    damaged("bmpsuite/b/badrle4ter.bmp", 127, 64, "runs past a row's end are cut there, where ImageMagick wraps them"),
    damaged("bmpsuite/b/pal8badindex.bmp", 127, 64,
            "indices past the palette show its first entry; ImageMagick and netpbm refuse the file"),

    // PngSuite: files starting with x are corrupt.
    refused("pngsuite/xc1n0g08.png", "unknown colour type"),
    refused("pngsuite/xc9n2c08.png", "unknown colour type"),
    refused("pngsuite/xcrn0g04.png", "signature damaged by line-end conversion"),
    refused("pngsuite/xd0n2c08.png", "bit depth 0"),
    refused("pngsuite/xd3n2c08.png", "bit depth 3"),
    refused("pngsuite/xd9n2c08.png", "bit depth 99"),
    refused("pngsuite/xdtn0g01.png", "no image data"),
    refused("pngsuite/xhdn0g08.png", "header checksum wrong"),
    refused("pngsuite/xlfn0g04.png", "signature damaged by line-end conversion"),
    refused("pngsuite/xs1n0g01.png", "signature byte 1 wrong"),
    refused("pngsuite/xs2n0g01.png", "signature byte 2 wrong"),
    refused("pngsuite/xs4n0g01.png", "signature byte 4 wrong"),
    refused("pngsuite/xs7n0g01.png", "signature byte 7 wrong"),
    reference("pngsuite/xcsn0g01.png", "pngtopnm {corpora}/pngsuite/basn0g01.png",
              "only the image data's checksum is wrong, which libpng lets pass; the picture is basn0g01.png's"),

    // libtiff's images.
    refused("libtiff/ojpeg_chewey_subsamp21_multi_strip.tiff", "old-style JPEG (compression 6) is refused"),
    refused("libtiff/ojpeg_single_strip_no_rowsperstrip.tiff", "old-style JPEG (compression 6) is refused"),
    refused("libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff", "old-style JPEG (compression 6) is refused"),
    refused("libtiff/test_float64_predictor2_be_lzw.tif",
            "libtiff's RGBA reader cannot show 64-bit floating-point samples"),
    refused("libtiff/test_float64_predictor2_le_lzw.tif",
            "libtiff's RGBA reader cannot show 64-bit floating-point samples"),
    black("libtiff/logluv-3c-16b.tiff", "one black pixel"),

    // Files written at test time. BMP and TGA channels of 4 or 5 bits.
    channel_bits("bmp/imagemagick-565", 5, 6, 5, "5-6-5 channels shifted into place"),
    channel_bits("bmp/top-down-imagemagick-565", 5, 6, 5, "5-6-5 channels shifted into place"),
    channel_bits("bmp/imagemagick-555", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("bmp/imagemagick-1555", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("tga/imagemagick-16*", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    channel_bits("tga/16-top-first", 5, 5, 5, "5-5-5 channels shifted left by 3"),
    // Only true-colour TGAs are read.
    refused("tga/grey*", "grey TGAs are not read"),
    refused("tga/colour-mapped*", "colour-mapped TGAs are not read"),

    refused("tiff/rgb8-deflate-32946", "Deflate under its old code 32946 is refused"),
    // libtiff's RGBA reader multiplies unassociated alpha into the colours;
    // the editor keeps the stored colours, as ImageMagick reads them.
    reference("tiff/rgba8-unassociated-*", UNASSOCIATED_REFERENCE, "unassociated alpha keeps the stored colours"),
    // libtiff's RGBA reader mirrors the orientations whose rows run down
    // the picture but does not swap rows and columns; the editor stands the
    // picture upright, as ImageMagick's -auto-orient does.
    reference("tiff/rgb8-orientation-5", ORIENTED_REFERENCE, "rows and columns swapped as the orientation says"),
    reference("tiff/rgb8-orientation-8", ORIENTED_REFERENCE, "rows and columns swapped as the orientation says"),
};

}  // namespace

// Matches an entry against a file name: a trailing '*' makes the rest of the entry a prefix,
// anything else must equal the name exactly. For example, "tga/grey*" compares the first 8
// characters, "tga/grey", so it matches "tga/grey-8" but not the shorter "tga/gre".
bool entry_names(const IntendedDifference& entry, const std::string& name)
{
    // Copied into a std::string so the last character can be inspected and the prefix compared by
    // length.
    const std::string file = entry.file;
    // The '*' test needs a non-empty entry; an entry of "*" alone has an empty prefix and so
    // matches every name.
    if (!file.empty() && file.back() == '*')
        return name.compare(0, file.size() - 1, file, 0, file.size() - 1) == 0;
    return name == file;
}

// Linear scan of the table in order; returns a pointer into the static table, or null when the
// file is unlisted.
const IntendedDifference* intended_difference(const std::string& name)
{
    for (const IntendedDifference& entry : INTENDED_DIFFERENCES) {
        if (entry_names(entry, name))
            return &entry;
    }
    return nullptr;
}

namespace {

// Both substitutions are shell-quoted, so paths with spaces or quotes stay a single argument in
// the command.
std::string placeholders_fill(std::string command, const std::string& file)
{
    return placeholders_filled(std::move(command),
                               {{"{file}", shell_quote(file)}, {"{corpora}", shell_quote(corpora_folder())}});
}

// Checks every byte, so all three channels of each pixel must be 0; an empty picture counts as all
// black.
bool all_black(const RgbPicture& picture)
{
    return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t v) { return v == 0; });
}

// Every pixel of ours is the reference's or black.
::testing::AssertionResult reference_or_black(const RgbPicture& ours, const RgbPicture& reference)
{
    // Sizes must agree first, so that the same byte offset refers to the same pixel in both
    // pictures inside the loop.
    if (ours.width != reference.width || ours.height != reference.height)
        return ::testing::AssertionFailure() << "ours is " << ours.width << " x " << ours.height
                                             << ", the reference " << reference.width << " x "
                                             << reference.height;
    // Rejects a picture that is entirely black, which would otherwise pass trivially, as every
    // black pixel is allowed.
    if (all_black(ours))
        return ::testing::AssertionFailure() << "every pixel is black";
    // Steps over pixels as RGB byte triples; a pixel passes when it equals the reference's triple
    // or is 0,0,0. For a failure report with width 4 and i = 27, the pixel index is 9, printed as
    // (1, 2).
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

// Picks the command that produces the reference picture for a file: the entry's own command with
// placeholders filled, or the suite's command otherwise.
std::string reference_command(const std::string& name, const std::string& file, const std::string& reference,
                              const std::string& suite_command)
{
    const IntendedDifference* entry = intended_difference(name);
    // Unlisted files and entries with a null command, such as the partial entries passing nullptr,
    // keep the suite's command unchanged.
    if (!entry || !entry->reference)
        return suite_command;
    // The filled command and the reference argument are passed together to printed_to.
    return printed_to(placeholders_fill(entry->reference, file), reference);
}

// Judges one file's reading. The reference is taken by value because a channel-bits entry reduces
// it in place before the comparison.
void reading_check(const std::string& name, bool loaded, const RgbPicture& ours, bool referenced,
                   RgbPicture reference)
{
    const IntendedDifference* entry = intended_difference(name);
    // An unlisted file is treated as a reference entry, which ends in the exact comparison at the
    // bottom.
    const Intended kind = entry ? entry->kind : Intended::REFERENCE;
    // Attaches the entry's reason to any failure reported below, so a failure shows which
    // allowance was being applied.
    SCOPED_TRACE(entry ? entry->reason : "compared exactly");
    // A refused file must fail to load; its pictures are not looked at at all.
    if (kind == Intended::REFUSED) {
        EXPECT_FALSE(loaded) << "listed as refused, but it loads";
        return;
    }
    // For every other kind, a failure to load is itself a test failure.
    if (!loaded) {
        ADD_FAILURE() << "the file does not load";
        return;
    }
    // Damaged files are checked before the reference is consulted, so they pass even when the
    // independent decoder refuses them.
    if (kind == Intended::DAMAGED) {
        EXPECT_EQ(ours.width, entry->width);
        EXPECT_EQ(ours.height, entry->height);
        EXPECT_FALSE(all_black(ours)) << "every pixel is black";
        return;
    }
    // All remaining kinds need a reference picture to compare against.
    if (!referenced) {
        ADD_FAILURE() << "the independent decoder cannot read the file";
        return;
    }
    // Reduces the reference's channels to the entry's bit counts so that it can be compared
    // exactly with our shifted channels.
    if (kind == Intended::CHANNEL_BITS)
        channels_reduce(reference, entry->bits);
    // Partial entries allow black pixels in place of the reference's. Black entries need an
    // all-black reference with identical bytes and width. Reference and channel-bits entries, and
    // unlisted files, must equal the reference exactly under pictures_equal.
    if (kind == Intended::PARTIAL)
        EXPECT_TRUE(reference_or_black(ours, reference));
    else if (kind == Intended::BLACK)
        EXPECT_TRUE(all_black(reference) && ours.pixels == reference.pixels && ours.width == reference.width);
    else
        EXPECT_TRUE(pictures_equal(ours, reference));
}

// Compares the prefix with the stored entry text, including any trailing '*', rather than with
// real file names; an empty prefix returns every entry, in table order.
std::vector<const IntendedDifference*> intended_differences_under(const std::string& prefix)
{
    std::vector<const IntendedDifference*> entries;
    for (const IntendedDifference& entry : INTENDED_DIFFERENCES) {
        if (std::string(entry.file).compare(0, prefix.size(), prefix) == 0)
            entries.push_back(&entry);
    }
    return entries;
}
