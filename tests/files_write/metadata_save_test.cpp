// What a saved file keeps of the opened photo's metadata, read back by
// exiftool: JPEG and PNG keep the Exif block (date and camera as they were,
// Orientation 1 since the picture now stands upright, no thumbnail, the
// saved picture's size) and the colour profile byte for byte; BMP keeps
// nothing. The pixel data is what the same picture saves as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/image_formats.h"
#include "files/image_load.h"
#include "files/image_save.h"
#include "toolkit/image_store.h"
#include "write_test_support.h"

namespace {

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// What a command prints, and whether it succeeded.
bool command_output(const std::string& command, std::string& output)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char chunk[4096];
    output.clear();
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, count);
    return pclose(pipe) == 0;
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// An RGB display profile exiftool and libpng accept: a header, a white
// point, and a private tag of varied bytes large enough that a JPEG needs
// two APP2 segments for the whole.
Bytes icc_profile_make(const char* data_space = "RGB ")
{
    constexpr std::size_t HEADER = 128, TAGS = 2, TABLE = 4 + 12 * TAGS, WHITE = 20, PRIVATE = 70000;
    constexpr std::size_t SIZE = HEADER + TABLE + WHITE + PRIVATE;
    static_assert(SIZE % 4 == 0, "profiles are whole 32-bit words");
    Bytes profile(SIZE, 0);
    put32(profile, 0, SIZE);
    const auto text = [&](std::size_t at, const char* four) {
        for (int i = 0; i < 4; ++i)
            profile[at + i] = static_cast<std::uint8_t>(four[i]);
    };
    put32(profile, 8, 0x02100000);  // version 2.1
    text(12, "mntr");
    text(16, data_space);
    text(20, "XYZ ");
    text(36, "acsp");
    put32(profile, 68, 0x0000F6D6);  // the illuminant, D50
    put32(profile, 72, 0x00010000);
    put32(profile, 76, 0x0000D32D);
    put32(profile, HEADER, TAGS);
    text(HEADER + 4, "wtpt");
    put32(profile, HEADER + 8, HEADER + TABLE);
    put32(profile, HEADER + 12, WHITE);
    text(HEADER + 16, "zzzz");
    put32(profile, HEADER + 20, HEADER + TABLE + WHITE);
    put32(profile, HEADER + 24, PRIVATE);
    text(HEADER + TABLE, "XYZ ");
    put32(profile, HEADER + TABLE + 8, 0x0000F6D6);
    put32(profile, HEADER + TABLE + 12, 0x00010000);
    put32(profile, HEADER + TABLE + 16, 0x0000D32D);
    text(HEADER + TABLE + WHITE, "zzzz");
    std::uint32_t state = 12345;
    for (std::size_t i = HEADER + TABLE + WHITE + 8; i < SIZE; ++i) {
        state = state * 1103515245u + 12345u;
        profile[i] = static_cast<std::uint8_t>(state >> 16);
    }
    return profile;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A JPEG's segments without the APP1 and APP2 ones, which hold Exif, XMP
// and ICC; everything from the start of the scan on is kept as it is.
Bytes jpeg_without_metadata(const Bytes& jpeg)
{
    Bytes kept(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] != 0xE1 && jpeg[at + 1] != 0xE2)
            kept.insert(kept.end(), jpeg.begin() + at, jpeg.begin() + std::min(at + length, jpeg.size()));
        at += length;
    }
    kept.insert(kept.end(), jpeg.begin() + std::min(at, jpeg.size()), jpeg.end());
    return kept;
}

// A PNG's chunks without iCCP and eXIf.
// The bytes a PNG chunk takes, its length, type and checksum included.
std::size_t png_chunk_size(const Bytes& png, std::size_t at)
{
    return 12 + (static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
}

Bytes png_without_metadata(const Bytes& png)
{
    Bytes kept(png.begin(), png.begin() + 8);
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = png_chunk_size(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (type != "iCCP" && type != "eXIf")
            kept.insert(kept.end(), png.begin() + at, png.begin() + std::min(at + length, png.size()));
        at += length;
    }
    return kept;
}

// The types of a PNG's chunks, in order.
std::vector<std::string> png_chunk_types(const Bytes& png)
{
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
        at += png_chunk_size(png, at);
    }
    return types;
}

Bytes without_metadata(ImageFormat format, const Bytes& file)
{
    if (format == IMAGE_FORMAT_JPEG)
        return jpeg_without_metadata(file);
    if (format == IMAGE_FORMAT_PNG)
        return png_without_metadata(file);
    return file;
}

// The tags exiftool is asked for, in order; "-" for one the file lacks.
const char* const TAGS = "-Make -Model -DateTimeOriginal -Orientation -ExifImageWidth -ExifImageHeight "
                         "-ThumbnailLength -ThumbnailOffset -ProfileClass";

struct SavedCase {
    const char* name;
    const char* extension;
    ImageFormat format;
    bool keeps;  // whether the Exif block and the profile travel
};

const SavedCase SAVED_CASES[] = {
    {"jpeg", "jpg", IMAGE_FORMAT_JPEG, true},
    {"png", "png", IMAGE_FORMAT_PNG, true},
    {"bmp", "bmp", IMAGE_FORMAT_BMP, false},
};

class MetadataSave : public WriteTest {
protected:
    void SetUp() override
    {
        WriteTest::SetUp();
        image_formats_register();
    }

    // The 40 x 24 picture in the working slot saved in each format that
    // keeps the Exif block: exiftool reads the original's entries back,
    // all but the changed ones, and the saved size.
    void keeping_saves_check(const std::vector<std::string>& changed, const std::vector<std::string>& original);
};

TEST_F(MetadataSave, JpegAndPngKeepTheExifAndProfileBmpNothing)
{
    // A camera's photo stored on its side: 44 x 26 to be turned clockwise,
    // with a thumbnail, a stale size and a profile.
    const RgbPicture stored = image_make_smooth(44, 26);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.bmp")), 1);
    file_write(path("profile.icc"), icc_profile_make());
    const std::string photo = path("photo.jpg");
    std::string ignored;
    const std::string stored_file = quoted(path("stored.bmp"));
    ASSERT_TRUE(command_output("cjpeg -quality 95 " + stored_file + " > " + quoted(photo) + " && convert " +
                                   stored_file + " -resize 8x5 " + quoted(path("thumb.jpg")) +
                                   " && exiftool -q -overwrite_original -Make=Brivanecam -Model='Model 7'"
                                   " '-DateTimeOriginal=2024:05:06 07:08:09' -Orientation#=6"
                                   " -ExifImageWidth=4000 -ExifImageHeight=3000 '-ThumbnailImage<=" +
                                   path("thumb.jpg") + "' '-ICC_Profile<=" + path("profile.icc") + "' " + quoted(photo),
                               ignored));
    std::string before;
    ASSERT_TRUE(command_output("exiftool -f -s3 -n " + std::string(TAGS) + " " + quoted(photo), before));
    // The thumbnail's length and place are the file's own.
    const std::vector<std::string> photo_tags = lines_of(before);
    ASSERT_EQ(photo_tags.size(), 9u) << before;
    EXPECT_EQ(std::vector<std::string>(photo_tags.begin(), photo_tags.begin() + 6),
              (std::vector<std::string>{"Brivanecam", "Model 7", "2024:05:06 07:08:09", "6", "4000", "3000"}));
    EXPECT_NE(photo_tags[6], "-");
    EXPECT_EQ(photo_tags[8], "mntr");

    ASSERT_EQ(image_load(WORK_IMAGE, photo), 1);
    ASSERT_EQ(image_width(WORK_IMAGE), 26);
    ASSERT_EQ(image_height(WORK_IMAGE), 44);
    // The same picture with no metadata.
    ASSERT_EQ(image_copy(WORK_IMAGE, PREVIEW_IMAGE), 1);

    for (const SavedCase& c : SAVED_CASES) {
        SCOPED_TRACE(c.name);
        const std::string saved = path(std::string("saved.") + c.extension);
        const std::string bare = path(std::string("bare.") + c.extension);
        ASSERT_EQ(image_save(WORK_IMAGE, saved, c.format), 1);
        ASSERT_EQ(image_save(PREVIEW_IMAGE, bare, c.format), 1);
        std::string tags;
        ASSERT_TRUE(command_output("exiftool -f -s3 -n " + std::string(TAGS) + " " + quoted(saved), tags));
        if (c.keeps)
            EXPECT_EQ(tags, "Brivanecam\nModel 7\n2024:05:06 07:08:09\n1\n26\n44\n-\n-\nmntr\n");
        else
            EXPECT_EQ(tags, "-\n-\n-\n-\n-\n-\n-\n-\n-\n");
        std::string profile;
        command_output("exiftool -b -ICC_Profile " + quoted(saved), profile);
        EXPECT_EQ(Bytes(profile.begin(), profile.end()), c.keeps ? file_bytes(path("profile.icc")) : Bytes());
        EXPECT_EQ(without_metadata(c.format, file_bytes(saved)), file_bytes(bare));
        if (c.format == IMAGE_FORMAT_PNG) {
            // Each once, before the image data, where readers look for them.
            const std::vector<std::string> types = png_chunk_types(file_bytes(saved));
            const auto data = std::find(types.begin(), types.end(), "IDAT");
            EXPECT_EQ(std::count(types.begin(), types.end(), "eXIf"), 1);
            EXPECT_EQ(std::count(types.begin(), types.end(), "iCCP"), 1);
            EXPECT_EQ(std::count(types.begin(), data, "eXIf") + std::count(types.begin(), data, "iCCP"), 2);
        }
    }
}

Bytes with_exif_block(const Bytes& jpeg, const Bytes& block);

// A JPEG with an APP1 segment holding a little-endian Exif block whose main
// directory holds entries (each tag, type, count, value) put in right
// after its start.
Bytes with_exif_entries(const Bytes& jpeg, const std::vector<std::array<std::uint32_t, 4>>& entries)
{
    Bytes block = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
        put(e[3], 4);
    }
    put(0, 4);
    return with_exif_block(jpeg, block);
}

Bytes with_exif_block(const Bytes& jpeg, const Bytes& block)
{
    Bytes bytes;
    bytes.reserve(jpeg.size() + block.size() + 4);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.begin() + 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xE1);
    bytes.push_back(static_cast<std::uint8_t>((block.size() + 2) >> 8));
    bytes.push_back(static_cast<std::uint8_t>(block.size() + 2));
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

// However the opened block recorded its turn, the saved one says the
// picture is upright, so that it opens again as it was saved, and gives
// its size.
TEST_F(MetadataSave, SavedOrientationIsUprightWhateverItsForm)
{
    constexpr std::uint32_t ORIENTATION = 0x0112, SHORT = 3, LONG = 4, CLOCKWISE = 6, MIRRORED = 2;
    // Each entry keeps its form, every value in it 1.
    const struct {
        const char* name;
        std::vector<std::array<std::uint32_t, 4>> entries;
        const char* saved;
    } cases[] = {
        {"one short", {{ORIENTATION, SHORT, 1, CLOCKWISE}}, "1\n"},
        {"one long", {{ORIENTATION, LONG, 1, CLOCKWISE}}, "1\n"},
        {"two shorts", {{ORIENTATION, SHORT, 2, CLOCKWISE | CLOCKWISE << 16}}, "1 1\n"},
        {"twice", {{ORIENTATION, SHORT, 1, CLOCKWISE}, {ORIENTATION, SHORT, 1, MIRRORED}}, "1\n1\n"},
    };
    image_make_smooth(40, 24);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.jpg"), IMAGE_FORMAT_JPEG), 1);
    const Bytes stored = file_bytes(path("stored.jpg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_write(path("odd.jpg"), with_exif_entries(stored, c.entries));
        ASSERT_EQ(image_load(WORK_IMAGE, path("odd.jpg")), 1);
        ASSERT_EQ(image_width(WORK_IMAGE), 24);
        ASSERT_EQ(image_save(WORK_IMAGE, path("saved.jpg"), IMAGE_FORMAT_JPEG), 1);
        // Blocks without the picture's size get it.
        std::string tags;
        ASSERT_TRUE(command_output("exiftool -a -s3 -n -Orientation -ExifImageWidth -ExifImageHeight " +
                                       quoted(path("saved.jpg")),
                                   tags));
        EXPECT_EQ(tags, std::string(c.saved) + "24\n40\n");
        ASSERT_EQ(image_load(PREVIEW_IMAGE, path("saved.jpg")), 1);
        EXPECT_EQ(image_width(PREVIEW_IMAGE), 24);
    }
}

// The editor makes RGB of grey and CMYK data: a profile of such data no
// longer describes the pixels and is not kept.
TEST_F(MetadataSave, ProfileOnlyOfRgbDataIsKept)
{
    image_make_smooth(16, 8);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.bmp")), 1);
    for (const char* space : {"GRAY", "RGB "}) {
        SCOPED_TRACE(space);
        file_write(path("profile.icc"), icc_profile_make(space));
        std::string ignored;
        ASSERT_TRUE(command_output("cjpeg " + std::string(space[0] == 'G' ? "-grayscale " : "") +
                                       quoted(path("stored.bmp")) + " > " + quoted(path("photo.jpg")) +
                                       " && exiftool -q -overwrite_original '-ICC_Profile<=" + path("profile.icc") +
                                       "' " + quoted(path("photo.jpg")),
                                   ignored));
        ASSERT_EQ(image_load(WORK_IMAGE, path("photo.jpg")), 1);
        ASSERT_EQ(image_save(WORK_IMAGE, path("saved.jpg"), IMAGE_FORMAT_JPEG), 1);
        std::string data_space;
        ASSERT_TRUE(command_output("exiftool -f -s3 -ColorSpaceData " + quoted(path("saved.jpg")), data_space));
        EXPECT_EQ(data_space, space[0] == 'G' ? "-\n" : "RGB\n");
    }
}

// One entry of a directory: its value's bytes in the block's order.
struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    Bytes value;
};

struct BlockWriter {
    bool big;
    Bytes bytes;
    void put(Bytes& out, std::uint32_t value, int size) const
    {
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * (big ? size - 1 - i : i))));
    }
    Bytes number(std::uint32_t value, int size) const
    {
        Bytes out;
        put(out, value, size);
        return out;
    }
    static std::size_t directory_size(const std::vector<Field>& fields) { return 2 + 12 * fields.size() + 4; }
    // Writes the directories one after the other from offset 8, their
    // longer values after the last; the main directory is the one at
    // main_index.
    Bytes block(const std::vector<std::vector<Field>>& directories, std::size_t main_index) const
    {
        std::size_t data = 8;
        std::vector<std::size_t> at;
        for (const auto& fields : directories) {
            at.push_back(data);
            data += directory_size(fields);
        }
        Bytes out = {'E', 'x', 'i', 'f', 0, 0};
        const Bytes header = big ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
        out.insert(out.end(), header.begin(), header.end());
        put(out, static_cast<std::uint32_t>(at[main_index]), 4);
        Bytes pool;
        for (const auto& fields : directories) {
            put(out, static_cast<std::uint32_t>(fields.size()), 2);
            for (const Field& f : fields) {
                put(out, f.tag, 2);
                put(out, f.type, 2);
                put(out, f.count, 4);
                if (f.value.size() <= 4) {
                    Bytes inline_value = f.value;
                    inline_value.resize(4, 0);
                    out.insert(out.end(), inline_value.begin(), inline_value.end());
                } else {
                    put(out, static_cast<std::uint32_t>(data + pool.size()), 4);
                    pool.insert(pool.end(), f.value.begin(), f.value.end());
                    if (pool.size() % 2)
                        pool.push_back(0);
                }
            }
            put(out, 0, 4);
        }
        out.insert(out.end(), pool.begin(), pool.end());
        return out;
    }
};

Bytes text(const char* value, std::size_t size)
{
    Bytes out(value, value + size);
    return out;
}

// Every tag exiftool reads from a file, one "[group] name: value" line
// each, sorted; those named in skipped left out.
std::vector<std::string> exif_tags(const std::string& file, const std::vector<std::string>& skipped)
{
    std::string listing;
    command_output("exiftool -a -u -G1 -s -n -EXIF:all -MakerNotes:all " + quoted(file), listing);
    std::vector<std::string> tags;
    for (const std::string& line : lines_of(listing)) {
        const bool skip = std::any_of(skipped.begin(), skipped.end(),
                                      [&](const std::string& name) { return line.find(name) != std::string::npos; });
        if (!line.empty() && !skip)
            tags.push_back(line);
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

void MetadataSave::keeping_saves_check(const std::vector<std::string>& changed,
                                       const std::vector<std::string>& original)
{
    for (const SavedCase& c : SAVED_CASES) {
        if (!c.keeps)
            continue;
        SCOPED_TRACE(c.name);
        const std::string saved = path(std::string("saved.") + c.extension);
        ASSERT_EQ(image_save(WORK_IMAGE, saved, c.format), 1);
        EXPECT_EQ(exif_tags(saved, changed), original);
        std::string size;
        command_output("exiftool -s3 -n -ExifImageWidth -ExifImageHeight " + quoted(saved), size);
        EXPECT_EQ(size, "40\n24\n");
    }
}

// The Exif and GPS directories before the main one, values in any order,
// empty strings and tags no standard names: saved as JPEG and PNG, every
// entry reads back as it was, in either byte order. The block has no
// pixel dimensions: they are added in a copy of the Exif directory.
TEST_F(MetadataSave, EveryEntryKeptWhateverTheLayout)
{
    constexpr std::uint16_t ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, UNDEFINED = 7, BYTE = 1;
    image_make_smooth(40, 24);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.jpg"), IMAGE_FORMAT_JPEG), 1);
    const Bytes stored = file_bytes(path("stored.jpg"));
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const BlockWriter w{big, {}};
        Bytes exposure = w.number(1, 4);
        const Bytes denominator = w.number(250, 4);
        exposure.insert(exposure.end(), denominator.begin(), denominator.end());
        const std::vector<Field> exif = {
            {0x829A, RATIONAL, 1, exposure},
            {0x8827, SHORT, 1, w.number(200, 2)},
            {0x9003, ASCII, 20, text("2024:05:06 07:08:09", 20)},
            {0x9286, UNDEFINED, 0, {}},
            {0xA420, ASCII, 1, text("", 1)},
            {0xC7F1, UNDEFINED, 6, text("unkno\n", 6)},
        };
        const std::vector<Field> gps = {
            {0x0000, BYTE, 4, {2, 3, 0, 0}},
            {0x0001, ASCII, 2, text("N", 2)},
        };
        const std::vector<Field> main = {
            {0x010E, ASCII, 1, text("", 1)},
            {0x010F, ASCII, 11, text("Brivanecam", 11)},
            {0x0112, SHORT, 1, w.number(1, 2)},
            {0x8769, LONG, 1, w.number(8, 4)},
            {0x8825, LONG, 1, w.number(static_cast<std::uint32_t>(8 + BlockWriter::directory_size(exif)), 4)},
        };
        file_write(path("odd.jpg"), with_exif_block(stored, w.block({exif, gps, main}, 2)));
        const std::vector<std::string> changed = {"ExifImageWidth", "ExifImageHeight"};
        const std::vector<std::string> original = exif_tags(path("odd.jpg"), changed);
        // The entries as the block holds them, empty ones included.
        ASSERT_EQ(original.size(), 11u) << testing::PrintToString(original);
        ASSERT_EQ(image_load(WORK_IMAGE, path("odd.jpg")), 1);
        keeping_saves_check(changed, original);
    }
}

// Damaged blocks: each opens the picture as stored (Orientation 1 when it
// cannot be read) and the save succeeds; a block whose main directory
// cannot be read is left out, one that can is saved with its Orientation
// made 1.
TEST_F(MetadataSave, DamagedBlocksOpenAsStoredAndSave)
{
    constexpr std::uint16_t SHORT = 3, LONG = 4;
    image_make_smooth(40, 24);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.jpg"), IMAGE_FORMAT_JPEG), 1);
    const Bytes stored = file_bytes(path("stored.jpg"));
    const BlockWriter w{false, {}};
    const Bytes good = w.block({{{0x0112, SHORT, 1, w.number(6, 2)}, {0x8769, LONG, 1, w.number(8, 4)}}}, 0);
    const auto changed = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        Bytes block = good;
        std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
        return block;
    };
    const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    // Offsets count from the TIFF header, 6 bytes into the block.
    const struct {
        const char* name;
        Bytes block;
        int width;     // as opened
        const char* orientation;  // as saved, "-" when the block is left out
    } cases[] = {
        {"whole", good, 24, "1"},
        {"no byte order", changed(6, {'X', 'X'}), 40, "-"},
        {"main directory past the end", changed(10, {0xF0, 0, 0, 0}), 40, "-"},
        {"main directory at its own header", changed(10, {0, 0, 0, 0}), 40, "-"},
        {"entries past the end", changed(14, {0xFF, 0xFF}), 40, "-"},
        {"cut in the link to the next", cut(6 + 8 + 2 + 24 + 2), 40, "-"},
        {"orientation's values past the end", changed(18, {SHORT, 0, 3, 0, 0, 0, 0xF0, 0xFF, 0, 0}), 40, "-"},
        {"Exif directory is the main one", changed(36, {8, 0, 0, 0}), 24, "1"},
        {"Exif directory past the end", changed(36, {0xFF, 0xFF, 0xFF, 0xFF}), 24, "1"},
        {"orientation of 2^32 LONGs", changed(18, {LONG, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 40, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_write(path("odd.jpg"), with_exif_block(stored, c.block));
        ASSERT_EQ(image_load(WORK_IMAGE, path("odd.jpg")), 1);
        EXPECT_EQ(image_width(WORK_IMAGE), c.width);
        for (const SavedCase& s : SAVED_CASES) {
            const std::string saved = path(std::string("saved.") + s.extension);
            ASSERT_EQ(image_save(WORK_IMAGE, saved, s.format), 1) << s.name;
            if (!s.keeps)
                continue;
            std::string orientation;
            command_output("exiftool -f -s3 -n -IFD0:Orientation " + quoted(saved), orientation);
            EXPECT_EQ(orientation, std::string(c.orientation) + "\n") << s.name;
        }
    }
}

// A block too large for one segment, as exiftool writes it (the first
// segment full, the rest in the next ones, each with the signature): read
// whole, as exiftool reads it, and saved the same way or in one eXIf.
TEST_F(MetadataSave, BlockOverSeveralSegmentsKeptWhole)
{
    image_make_smooth(40, 24);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.jpg"), IMAGE_FORMAT_JPEG), 1);
    const std::string description(70000, 'd');
    file_write(path("description.txt"), Bytes(description.begin(), description.end()));
    std::string ignored;
    ASSERT_TRUE(command_output("exiftool -q -q -overwrite_original -Make=Brivanecam '-ImageDescription<=" +
                                   path("description.txt") + "' " + quoted(path("stored.jpg")),
                               ignored));
    const std::vector<std::string> changed = {"ExifImageWidth", "ExifImageHeight"};
    const std::vector<std::string> original = exif_tags(path("stored.jpg"), changed);
    ASSERT_TRUE(std::any_of(original.begin(), original.end(),
                            [&](const std::string& line) { return line.find(description) != std::string::npos; }));
    ASSERT_EQ(image_load(WORK_IMAGE, path("stored.jpg")), 1);
    keeping_saves_check(changed, original);
}

// libpng refuses some profiles a JPEG keeps: the PNG is saved all the
// same, with the profile when only libpng's list of known-incorrect sRGB
// profiles finds fault with it (the camera photos' tests hold such
// profiles), without it when libpng finds it unfit, here a profile whose
// header gives another length than it has.
TEST_F(MetadataSave, PngSavedWhateverTheProfile)
{
    image_make_smooth(16, 8);
    ASSERT_EQ(image_save(WORK_IMAGE, path("stored.bmp")), 1);
    Bytes misstated = icc_profile_make();
    put32(misstated, 0, static_cast<std::uint32_t>(misstated.size() + 4));
    const struct {
        const char* name;
        Bytes profile;
        bool kept;
    } cases[] = {
        {"whole", icc_profile_make(), true},
        {"length misstated", misstated, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_write(path("profile.icc"), c.profile);
        std::string ignored;
        ASSERT_TRUE(command_output("cjpeg " + quoted(path("stored.bmp")) + " > " + quoted(path("photo.jpg")) +
                                       " && exiftool -q -q -overwrite_original '-ICC_Profile<=" + path("profile.icc") +
                                       "' " + quoted(path("photo.jpg")),
                                   ignored));
        ASSERT_EQ(image_load(WORK_IMAGE, path("photo.jpg")), 1);
        ASSERT_EQ(image_save(WORK_IMAGE, path("saved.png"), IMAGE_FORMAT_PNG), 1);
        std::string profile;
        command_output("exiftool -b -ICC_Profile " + quoted(path("saved.png")), profile);
        EXPECT_EQ(Bytes(profile.begin(), profile.end()), c.kept ? c.profile : Bytes());
        RgbPicture saved;
        ASSERT_TRUE(picture_from_command("pngtopnm " + quoted(path("saved.png")), saved));
        const std::uint8_t* pixels = image_pixels_read(WORK_IMAGE);
        EXPECT_TRUE(pictures_equal(saved, RgbPicture{16, 8, Bytes(pixels, pixels + 16 * 8 * 3)}));
    }
}

}  // namespace
