// Pictures stand upright when opened: a JPEG's (or PNG's) Exif Orientation
// and a TIFF's Orientation, every one of the eight, against ImageMagick's
// -auto-orient of the same file. A damaged or hostile Exif block opens the
// picture as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/image_metadata.h"
#include "files/load_memory.h"
#include "read_test_support.h"
#include "toolkit/image_store.h"

namespace {

// ImageMagick's names of the orientations, by number.
const char* const ORIENTATION_NAMES[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

struct OrientedCase {
    const char* name;
    const char* format;  // jpg, png, tif
    int orientation;
    // How the file gets its orientation, {file} in it; {n} is the number,
    // {name} ImageMagick's name of it.
    const char* mark;
    // The reference picture printed as netpbm, {file} in it.
    const char* reference;
};

const char* const EXIFTOOL_MARK = "exiftool -q -overwrite_original -Orientation#={n} {file}";
const char* const AUTO_ORIENT = "convert {file} -auto-orient ppm:-";
// ImageMagick does not read a PNG's eXIf: it is told the orientation.
const char* const PNG_REFERENCE = "convert {file} -orient {name} -auto-orient ppm:-";
const char* const TIFFSET_MARK = "tiffset -s 274 {n} {file}";

const OrientedCase ORIENTED_CASES[] = {
    {"jpeg1", "jpg", 1, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg2", "jpg", 2, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg3", "jpg", 3, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg4", "jpg", 4, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg5", "jpg", 5, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg6", "jpg", 6, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg7", "jpg", 7, EXIFTOOL_MARK, AUTO_ORIENT},
    {"jpeg8", "jpg", 8, EXIFTOOL_MARK, AUTO_ORIENT},
    {"png6", "png", 6, EXIFTOOL_MARK, PNG_REFERENCE},
    {"png7", "png", 7, EXIFTOOL_MARK, PNG_REFERENCE},
    {"tiff2", "tif", 2, TIFFSET_MARK, AUTO_ORIENT},
    {"tiff3", "tif", 3, TIFFSET_MARK, AUTO_ORIENT},
    {"tiff5", "tif", 5, TIFFSET_MARK, AUTO_ORIENT},
    {"tiff6", "tif", 6, TIFFSET_MARK, AUTO_ORIENT},
    {"tiff7", "tif", 7, TIFFSET_MARK, AUTO_ORIENT},
    {"tiff8", "tif", 8, TIFFSET_MARK, AUTO_ORIENT},
    {"tiled-tiff5", "tiled.tif", 5, TIFFSET_MARK, AUTO_ORIENT},
    {"tiled-tiff6", "tiled.tif", 6, TIFFSET_MARK, AUTO_ORIENT},
};

std::string filled(std::string text, const std::string& file, int orientation)
{
    return placeholders_filled(std::move(text), {{"{file}", shell_quote(file)},
                                                 {"{n}", std::to_string(orientation)},
                                                 {"{name}", ORIENTATION_NAMES[orientation]}});
}

class Orientation : public ::testing::Test {
protected:
    void SetUp() override
    {
        readers_set_up();
        folder_ = scratch_folder();
        // Not square, and no side a multiple of 8 or 16: every turn and
        // mirror shows, and the JPEG's partial blocks take part.
        const std::string pattern = folder_ + "/pattern.ppm";
        std::string header = "P6\n44 26\n255\n";
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 44; ++x) {
                bytes.push_back(static_cast<std::uint8_t>(x * 5));
                bytes.push_back(static_cast<std::uint8_t>(y * 9));
                bytes.push_back(static_cast<std::uint8_t>((x * y) & 0xFF));
            }
        }
        file_write(pattern, bytes);
        const std::string q = shell_quote(pattern);
        commands_run_all({"cjpeg -quality 90 " + q + " > " + shell_quote(path("plain.jpg")),
                          "convert " + q + " " + shell_quote(path("plain.png")),
                          "convert " + q + " -compress none " + shell_quote(path("plain.tif")),
                          "convert " + q + " -compress none -define tiff:tile-geometry=16x16 " +
                              shell_quote(path("plain.tiled.tif"))},
                         path("plain.sh"));
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(Orientation, EveryOrientationOpensAsImageMagickShowsIt)
{
    std::vector<std::string> commands;
    for (const OrientedCase& c : ORIENTED_CASES) {
        const std::string file = path(std::string(c.name) + "." + c.format);
        commands.push_back("cp " + shell_quote(path(std::string("plain.") + c.format)) + " " + shell_quote(file) +
                           " && " + filled(c.mark, file, c.orientation) + " && " +
                           printed_to(filled(c.reference, file, c.orientation), file + ".ppm"));
    }
    commands_run_all(commands, path("oriented.sh"));
    for (const OrientedCase& c : ORIENTED_CASES) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + "." + c.format);
        RgbPicture ours, reference;
        ASSERT_TRUE(reference_read(file + ".ppm", reference)) << filled(c.reference, file, c.orientation);
        ASSERT_TRUE(picture_load_file(file, ours));
        EXPECT_TRUE(pictures_equal(ours, reference));
    }
}

// Fax-coded TIFFs (CCITT group 3 and 4, in one strip, in strips and in
// tiles) with Orientation 8, damaged in the middle of their coded data:
// each opens as libtiff decodes it, turned as the tag says. The reference
// is libtiff's own copy of the pixels, uncompressed and read errors
// ignored by tiffcp, stood upright by ImageMagick. (ImageMagick reading
// some fax files itself gets them mirrored: it reads them through
// libtiff's RGBA reader, which already mirrors the rows of the
// orientations 5 to 8, and turns the result by the whole tag.)
TEST_F(Orientation, DamagedFaxTiffsOpenUprightAsLibtiffDecodesThem)
{
    const std::string bilevel = path("plain.bilevel.tif");
    ASSERT_EQ(command_run("convert " + shell_quote(path("plain.png")) +
                          " -colorspace gray -ordered-dither o4x4 -type bilevel -depth 1 -compress none " +
                          shell_quote(bilevel)),
              0);
    const char* const CODINGS[][2] = {
        {"group 4 in one strip", "-c g4"},
        {"group 3 in one strip", "-c g3"},
        {"group 3, 2D, in strips", "-c g3:2d -r 4"},
        {"group 4 in tiles", "-c g4 -t -w 16 -l 16"},
    };
    StderrSilenced quiet;
    int index = 0;
    for (const auto& coding : CODINGS) {
        SCOPED_TRACE(coding[0]);
        const std::string whole = path("fax" + std::to_string(++index) + ".tif");
        const std::string damaged = whole + ".damaged.tif";
        ASSERT_EQ(command_run("tiffcp " + std::string(coding[1]) + " " + shell_quote(bilevel) + " " +
                              shell_quote(whole) + " && " + filled(TIFFSET_MARK, whole, 8)),
                  0);
        // tiffcp writes the coded data first, from byte 8, and the
        // directory after them: a few bytes in the middle of the data
        // are changed.
        std::vector<std::uint8_t> bytes = file_bytes(whole);
        ASSERT_GT(bytes.size(), 8u);
        ASSERT_EQ(bytes[0], 'I');
        const std::size_t directory =
            bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::size_t>(bytes[7]) << 24;
        ASSERT_LT(directory, bytes.size());
        ASSERT_GT(directory, 40u);
        const std::size_t middle = 8 + (directory - 8) / 2;
        for (std::size_t i = middle; i < middle + 3; ++i)
            bytes[i] ^= 0x5A;
        file_write(damaged, bytes);
        RgbPicture reference, undamaged_reference, ours;
        for (const auto& [file, picture] :
             {std::make_pair(whole, &undamaged_reference), std::make_pair(damaged, &reference)}) {
            const std::string copy = file + ".copy.tif";
            ASSERT_EQ(command_run("tiffcp -i -c none " + shell_quote(file) + " " + shell_quote(copy) +
                                  " 2> /dev/null && " + printed_to(filled(AUTO_ORIENT, copy, 8), file + ".ppm")),
                      0);
            ASSERT_TRUE(reference_read(file + ".ppm", *picture));
        }
        ASSERT_NE(reference.pixels, undamaged_reference.pixels) << "the damage changes what libtiff decodes";
        ASSERT_TRUE(picture_load_file(damaged, ours));
        EXPECT_TRUE(pictures_equal(ours, reference));
        ASSERT_TRUE(picture_load_file(whole, ours));
        EXPECT_TRUE(pictures_equal(ours, undamaged_reference));
    }
}

// A JPEG with an APP1 segment holding payload put in right after its start.
std::vector<std::uint8_t> with_app1(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& payload)
{
    const std::size_t length = payload.size() + 2;
    std::vector<std::uint8_t> bytes = {jpeg[0], jpeg[1], 0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

// "Exif\0\0", a big-endian TIFF header whose first directory is at 8,
// then body.
std::vector<std::uint8_t> exif_block(const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> block = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// A directory entry: tag, type, count, then the value or offset field.
std::vector<std::uint8_t> entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    return {static_cast<std::uint8_t>(tag >> 8),    static_cast<std::uint8_t>(tag),
            static_cast<std::uint8_t>(type >> 8),   static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
            static_cast<std::uint8_t>(count >> 8),  static_cast<std::uint8_t>(count),
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8),  static_cast<std::uint8_t>(value)};
}

constexpr std::uint16_t TAG_ORIENTATION = 0x0112;
constexpr std::uint16_t TAG_EXIF_POINTER = 0x8769;
constexpr std::uint16_t TYPE_SHORT = 3;
constexpr std::uint16_t TYPE_LONG = 4;
const std::vector<std::uint8_t> ONE_ENTRY = {0, 1};
const std::vector<std::uint8_t> NO_NEXT = {0, 0, 0, 0};
// A SHORT's value sits in the field's first two bytes.
constexpr std::uint32_t TURNED_CLOCKWISE = 6u << 16;

// A block whose main directory holds the one entry.
std::vector<std::uint8_t> one_entry(const std::vector<std::uint8_t>& only)
{
    return exif_block(concatenated({ONE_ENTRY, only, NO_NEXT}));
}

struct ExifCase {
    const char* name;
    std::vector<std::uint8_t> payload;
    bool turned;  // whether the picture must open turned clockwise
};

TEST_F(Orientation, DamagedExifOpensThePictureAsStored)
{
    const std::vector<std::uint8_t> plain = file_bytes(path("plain.jpg"));
    const ExifCase cases[] = {
        // What the guard lets through: a well-formed block, and one whose
        // other entry is damaged.
        {"well formed", one_entry(entry(TAG_ORIENTATION, TYPE_SHORT, 1, TURNED_CLOCKWISE)), true},
        {"bad neighbour",
         exif_block(concatenated({{0, 2}, entry(TAG_ORIENTATION, TYPE_SHORT, 1, TURNED_CLOCKWISE),
                                  entry(0x010F, 2, 0x7FFFFFFF, 0x7FFFFFF0), NO_NEXT})),
         true},
        // What it must stop.
        {"huge count", one_entry(entry(TAG_ORIENTATION, TYPE_SHORT, 0xFFFFFFFF, TURNED_CLOCKWISE)), false},
        {"value far outside", one_entry(entry(TAG_ORIENTATION, TYPE_SHORT, 4, 0xFFFFFF00)), false},
        {"out of range", one_entry(entry(TAG_ORIENTATION, TYPE_SHORT, 1, 9u << 16)), false},
        {"wrong type", one_entry(entry(TAG_ORIENTATION, 2, 2, TURNED_CLOCKWISE)), false},
        {"truncated entry", exif_block(concatenated({ONE_ENTRY, {0x01, 0x12, 0, 3, 0, 0}})), false},
        {"directory past the end", {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0x7F, 0xFF, 0xFF, 0xF0}, false},
        {"header only", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}, false},
        {"directory of 65535 entries",
         exif_block(concatenated({{0xFF, 0xFF}, entry(TAG_EXIF_POINTER, TYPE_LONG, 1, 8), NO_NEXT})), false},
        {"sub-directory loop", one_entry(entry(TAG_EXIF_POINTER, TYPE_LONG, 1, 8)), false},
    };
    RgbPicture stored;
    ASSERT_TRUE(picture_load_bytes(plain, stored));
    StderrSilenced quiet;
    for (const ExifCase& c : cases) {
        SCOPED_TRACE(c.name);
        RgbPicture ours;
        ASSERT_TRUE(picture_load_bytes(with_app1(plain, c.payload), ours));
        if (!c.turned) {
            EXPECT_TRUE(pictures_equal(ours, stored));
            continue;
        }
        ASSERT_EQ(ours.width, stored.height);
        ASSERT_EQ(ours.height, stored.width);
        // The stored picture's bottom-left corner is the upright one's top-left.
        const std::size_t bottom_left = static_cast<std::size_t>(stored.height - 1) * stored.width * 3;
        EXPECT_TRUE(std::equal(ours.pixels.begin(), ours.pixels.begin() + 3, stored.pixels.begin() + bottom_left));
    }
}

// The metadata belongs to the slot's picture: a successful load gives it,
// a failed one takes it away, and it moves with the picture.
TEST_F(Orientation, MetadataFollowsThePictureOfItsSlot)
{
    const std::string file = path("kept.jpg");
    ASSERT_EQ(command_run("cp " + shell_quote(path("plain.jpg")) + " " + shell_quote(file) + " && " +
                          filled(EXIFTOOL_MARK, file, 6)),
              0);
    RgbPicture picture;
    ASSERT_TRUE(picture_load_file(file, picture));
    EXPECT_FALSE(image_metadata(WORK_IMAGE).exif.empty());

    image_metadata_move(WORK_IMAGE, PREVIEW_IMAGE);
    EXPECT_TRUE(image_metadata(WORK_IMAGE).exif.empty());
    EXPECT_FALSE(image_metadata(PREVIEW_IMAGE).exif.empty());
    image_metadata_move(PREVIEW_IMAGE, WORK_IMAGE);
    EXPECT_FALSE(image_metadata(WORK_IMAGE).exif.empty());

    ASSERT_FALSE(picture_load_bytes({'n', 'o', 'n', 'e'}, picture));
    EXPECT_TRUE(image_metadata(WORK_IMAGE).exif.empty());
    ASSERT_TRUE(picture_load_file(file, picture));
    ASSERT_TRUE(picture_load_file(path("plain.png"), picture));
    EXPECT_TRUE(image_metadata(WORK_IMAGE).exif.empty());
}

// The least memory a file loads within, to the byte.
std::uint64_t least_memory_to_load(const std::string& file)
{
    std::uint64_t refused = 0, loads = std::uint64_t{1} << 26;
    RgbPicture picture;
    while (loads - refused > 1) {
        const std::uint64_t middle = refused + (loads - refused) / 2;
        load_memory_limit_set(middle);
        (picture_load_file(file, picture) ? loads : refused) = middle;
    }
    load_memory_limit_set(0);
    return loads;
}

// A quarter turn takes a second block of the picture's size, and a load
// that cannot have it is refused instead of showing the picture on its
// side; a picture that needs no turn loads in less. The file's own bytes
// are held while it loads.
TEST_F(Orientation, TurnTakesOneMoreBlockOfThePicture)
{
    const std::string tall = path("tall.ppm");
    std::string commands = "convert -size 40x400 gradient:red-blue " + shell_quote(tall) + " && cjpeg " +
                           shell_quote(tall) + " > " + shell_quote(path("tall.jpg"));
    for (int orientation : {1, 6}) {
        const std::string file = path("tall" + std::to_string(orientation) + ".jpg");
        commands += " && cp " + shell_quote(path("tall.jpg")) + " " + shell_quote(file) + " && " +
                    filled(EXIFTOOL_MARK, file, orientation);
    }
    ASSERT_EQ(command_run(commands), 0);
    constexpr std::uint64_t PICTURE_BYTES = 40 * 400 * 3;
    const std::uint64_t as_stored = least_memory_to_load(path("tall1.jpg"));
    EXPECT_LT(as_stored, 2 * PICTURE_BYTES);
    EXPECT_EQ(least_memory_to_load(path("tall6.jpg")), 2 * PICTURE_BYTES + file_bytes(path("tall6.jpg")).size());
    RgbPicture picture;
    ASSERT_TRUE(picture_load_file(path("tall6.jpg"), picture));
    EXPECT_EQ(picture.width, 400);
}

}  // namespace
