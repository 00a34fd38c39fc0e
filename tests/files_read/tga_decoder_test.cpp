/*
 * Checks the TGA decoder against files that tga_build makes from a few fields. A table of small
 * cases pairs each file with the pixels it must show, top row first, or with refusal, and the same
 * table later feeds damaged_copies_check. Netpbm files that carry a TGA-like header must not load.
 * A colour pattern is also encoded at every depth, image type and row order, using a local greedy
 * run-length writer, and is compared with 16-bit colours cut to their top five bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "read_test_support.h"
#include "tga_fixtures.h"

namespace {

// Colours as 0xRRGGBB, the form picture_colours returns; K is the black the cases expect wherever
// stored data ran out.
constexpr std::uint32_t K = 0x000000;
constexpr std::uint32_t W = 0xFFFFFF;
constexpr std::uint32_t R = 0xFF0000;
constexpr std::uint32_t G = 0x00FF00;
constexpr std::uint32_t B = 0x0000FF;

// Descriptor bits and the packet header's high bit. Without TOP_FIRST, rows are stored bottom
// first, and RIGHT_TO_LEFT reverses each row. RUN marks a run-length packet whose low seven bits
// hold its pixel count less one.
constexpr std::uint8_t TOP_FIRST = 0x20;
constexpr std::uint8_t RIGHT_TO_LEFT = 0x10;
constexpr std::uint8_t RUN = 0x80;

class TgaDecoder : public ::testing::Test {
protected:
    void SetUp() override { readers_set_up(); }
};

// Stored 24-bit values: blue, green, red.
std::vector<std::uint8_t> bgr(std::initializer_list<std::uint32_t> colours)
{
    // Low byte first, so red 0xFF0000 becomes the bytes 00 00 FF.
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t colour : colours) {
        bytes.push_back(static_cast<std::uint8_t>(colour));
        bytes.push_back(static_cast<std::uint8_t>(colour >> 8));
        bytes.push_back(static_cast<std::uint8_t>(colour >> 16));
    }
    return bytes;
}

// Packet headers and values in sequence; for example, joined({{RUN | 3}, bgr({R})}) is one packet
// of four red pixels.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> bytes;
    for (const std::vector<std::uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TgaFields tga(std::uint8_t type, std::uint16_t width, std::uint16_t height, std::uint8_t descriptor,
              std::vector<std::uint8_t> data, std::uint8_t bits = 24)
{
    TgaFields fields;
    fields.type = type;
    fields.width = width;
    fields.height = height;
    fields.descriptor = descriptor;
    fields.data = std::move(data);
    fields.bits = bits;
    return fields;
}

// map_type stays unset, so tga_build writes 1 when map_length is nonzero and 0 otherwise.
TgaFields with_map(TgaFields fields, std::uint8_t id_length, std::uint16_t map_length, std::uint8_t entry_bits)
{
    fields.id_length = id_length;
    fields.map_length = map_length;
    fields.map_entry_bits = entry_bits;
    return fields;
}

// Setting map_type after with_map overrides that default; it is needed for type 1 with no entries,
// which would otherwise be written as 0.
TgaFields with_map_type(TgaFields fields, std::uint8_t map_type, std::uint16_t map_length, std::uint8_t entry_bits)
{
    fields = with_map(std::move(fields), 0, map_length, entry_bits);
    fields.map_type = map_type;
    return fields;
}

struct TgaCase {
    const char* name;
    TgaFields fields;
    std::vector<std::uint32_t> expected;  // top row first; empty: refused
    std::size_t cut = 0;                  // bytes dropped from the end
};

// Built once and shared by two tests. Four values R, G, B, W in a 2 x 2 file without TOP_FIRST are
// the bottom row R G followed by the top row B W, so the picture reads B, W, R, G. With cut 9,
// only 3 of the 12 data bytes remain: just R, the bottom-left pixel, hence K, K, R, K.
const std::vector<TgaCase>& tga_cases()
{
    // 16-bit values are little-endian 5-5-5 with red highest. The bytes 00 7C give 0x7C00, red 31,
    // which reads as 0xF8, so the colour is 0xF80000. In "pixel data starting past the end", 18
    // header bytes, 6 map bytes and 3 data bytes make 27; cutting 4 leaves 23, so the data would
    // start at byte 24, past the end.
    static const std::vector<TgaCase> cases = {
        {"bottom row stored first", tga(2, 2, 2, 0, bgr({R, G, B, W})), {B, W, R, G}},
        {"bit 5: top row stored first", tga(2, 2, 2, TOP_FIRST, bgr({R, G, B, W})), {R, G, B, W}},
        {"bit 4 mirrors each row", tga(2, 2, 2, TOP_FIRST | RIGHT_TO_LEFT, bgr({R, G, B, W})), {G, R, W, B}},
        {"bottom first and mirrored", tga(2, 2, 2, RIGHT_TO_LEFT, bgr({R, G, B, W})), {W, B, G, R}},
        {"32 bits drop alpha", tga(2, 1, 1, 0, {0x33, 0x22, 0x11, 0x00}, 32), {0x112233}},
        {"16 bits are 5-5-5, bit 15 ignored", tga(2, 2, 1, 0, {0x00, 0x7C, 0x1F, 0x80}, 16), {0xF80000, 0x0000F8}},
        {"id and colour map are skipped", with_map(tga(2, 1, 1, 0, bgr({G})), 3, 2, 24), {G}},
        {"15-bit map entries take two bytes", with_map(tga(2, 1, 1, 0, bgr({B})), 0, 3, 15), {B}},
        {"16-bit map entries", with_map(tga(10, 1, 1, 0, joined({{0}, bgr({R})})), 0, 2, 16), {R}},
        {"32-bit map entries", with_map(tga(2, 1, 1, 0, bgr({W})), 1, 1, 32), {W}},
        {"8-bit map entries", with_map(tga(2, 1, 1, 0, bgr({G})), 0, 2, 8), {G}},
        {"uncompressed data cut short leaves black", tga(2, 2, 1, 0, bgr({R, G})), {R, K}, 3},
        {"one pixel of four is shown", tga(2, 2, 2, 0, bgr({R, G, B, W})), {K, K, R, K}, 9},
        {"one run-length pixel of four is shown", tga(10, 2, 2, TOP_FIRST, joined({{1}, bgr({R, G})})),
         {R, K, K, K}, 3},
        {"run-length packets run across rows",
         tga(10, 3, 2, TOP_FIRST, joined({{RUN | 3}, bgr({R}), {1}, bgr({G, B})})), {R, R, R, R, G, B}},
        {"run-length bottom row first", tga(10, 2, 2, 0, joined({{3}, bgr({R, G, B, W})})), {B, W, R, G}},
        {"run past the image end is cut", tga(10, 2, 1, 0, joined({{RUN | 5}, bgr({R})})), {R, R}},
        {"run-length cut short leaves black",
         tga(10, 2, 2, TOP_FIRST, joined({{RUN | 1}, bgr({R}), {1}, bgr({G, B})})), {R, R, G, K}, 3},
        {"run-length 16 bits", tga(10, 2, 1, 0, {RUN | 1, 0xE0, 0x03}, 16), {0x00F800, 0x00F800}},
        {"8 bits per pixel are refused", tga(2, 1, 1, 0, {7}, 8), {}},
        {"15 bits per pixel are refused", tga(2, 1, 1, 0, {0, 0x7C}, 15), {}},
        {"width 0 is refused", tga(2, 0, 1, 0, bgr({R})), {}},
        {"height 0 is refused", tga(10, 1, 0, 0, joined({{0}, bgr({R})})), {}},
        {"colour-mapped files are refused", tga(1, 1, 1, 0, {0}, 8), {}},
        {"a header cut short is refused", tga(2, 1, 1, 0, {}), {}, 1},
        {"a header and no pixel is refused", tga(2, 8224, 32, 0, {}), {}},
        {"a run-length header and no packet is refused", tga(10, 2, 2, 0, {}), {}},
        {"an id and map and no pixel are refused", with_map(tga(2, 2, 2, 0, {}), 5, 4, 24), {}},
        {"part of one pixel is refused", tga(2, 2, 2, 0, {0x10, 0x20}), {}},
        {"a packet header and part of its value is refused", tga(10, 2, 2, 0, {RUN | 3, 0x10, 0x20}), {}},
        {"pixel data starting past the end is refused", with_map(tga(2, 1, 1, 0, bgr({R})), 0, 2, 24), {}, 4},
        {"colour-map type 2 is refused", with_map_type(tga(2, 1, 1, 0, bgr({R})), 2, 0, 0), {}},
        {"colour-map type 128 is refused", with_map_type(tga(10, 1, 1, 0, joined({{0}, bgr({R})})), 128, 0, 0), {}},
        {"a map of no entries is refused", with_map_type(tga(2, 1, 1, 0, bgr({R})), 1, 0, 24), {}},
        {"map entries of no bits are refused", with_map_type(tga(2, 1, 1, 0, bgr({R})), 1, 3, 0), {}},
    };
    return cases;
}

TEST_F(TgaDecoder, FixturesLoadWithTheirPixelsOrAreRefused)
{
    for (const TgaCase& c : tga_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = tga_build(c.fields);
        bytes.resize(bytes.size() - c.cut);
        RgbPicture picture;
        const bool loaded = picture_load_bytes(bytes, picture);
        // A refused case passes only when loading fails, and any other case only when it loads.
        EXPECT_EQ(loaded, !c.expected.empty());
        // Size and pixels are compared only for files that should load and did; a mismatch in
        // loading was already reported.
        if (!loaded || c.expected.empty())
            continue;
        EXPECT_EQ(picture.width, c.fields.width);
        EXPECT_EQ(picture.height, c.fields.height);
        EXPECT_EQ(picture_colours(picture), c.expected);
    }
}

// Netpbm pictures whose bytes 12 to 16, in a comment or in the samples,
// read as a TGA header's 3 x 2 picture of 24 bits; the second byte, a
// digit, is no colour-map type.
std::vector<std::uint8_t> netpbm_file(const std::string& head, const std::string& body)
{
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Offsets 12 to 16 of a TGA header hold width 3 and height 2 (low byte first) and 24 bits per
    // pixel. Below, these bytes always fall inside the comment line or the samples.
    const std::uint8_t tga_fields[] = {3, 0, 2, 0, 24};
    std::copy(std::begin(tga_fields), std::end(tga_fields), bytes.begin() + 12);
    return bytes;
}

TEST_F(TgaDecoder, NetpbmFilesAreNeverTakenForTgas)
{
    // Fifteen bytes, so after the three-byte magic line the comment spans offsets 3 to 17.
    const std::string comment = "#comment------\n";
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"P1", netpbm_file("P1\n" + comment, "3 2\n1 0 1\n0 1 0\n")},
        {"P2", netpbm_file("P2\n" + comment, "3 2\n255\n1 2 3\n4 5 6\n")},
        {"P3", netpbm_file("P3\n" + comment, "1 2\n255\n1 2 3\n4 5 6\n")},
        {"P4", netpbm_file("P4\n64 3\n", std::string(24, '\x5A'))},
        {"P5", netpbm_file("P5\n" + comment, "6 4\n255\n" + std::string(24, '\x40'))},
        {"P6", netpbm_file("P6\n4 4\n255\n", std::string(48, '\x80'))},
        {"P6 with a comment", netpbm_file("P6\n" + comment, "4 4\n255\n" + std::string(48, '\x80'))},
    };
    const std::string folder = scratch_folder();
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Netpbm's own reader takes the file as its own.
        const std::string path = folder + "/netpbm.pnm";
        file_write(path, bytes);
        // pamfile must accept each overwritten file, which proves the planted bytes leave valid
        // netpbm.
        ASSERT_EQ(command_run("pamfile " + shell_quote(path) + " > /dev/null"), 0);
        // Byte 2 is the TGA image type, and a newline reads as 10, the run-length type. Type, size
        // and depth therefore all look plausible.
        ASSERT_EQ(bytes[2], '\n');
        RgbPicture picture;
        EXPECT_FALSE(picture_load_bytes(bytes, picture)) << picture.width << " x " << picture.height;
    }
}

constexpr std::uint32_t PATTERN[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                      0x0000FF, 0x808080, 0xF8F8F8, 0x102030};

// Neighbouring pairs repeat, so the run-length writer below makes both
// kinds of packet.
std::uint32_t pattern_colour(int x, int y)
{
    // x / 2 gives each colour two neighbouring pixels. At width 7, the last pixel of row y has
    // index 3 + 3y, the same as the first pixel of row y + 1, so in top-first order a run crosses
    // the row boundary.
    return PATTERN[(x / 2 + y * 3) % 8];
}

void value_put(std::vector<std::uint8_t>& out, std::uint32_t colour, int bits)
{
    // Keeps each channel's top five bits, red at bits 10 to 14, so 0xF8F8F8 becomes 0x7FFF, stored
    // low byte first.
    if (bits == 16) {
        const unsigned value = ((colour >> 19 & 31) << 10) | ((colour >> 11 & 31) << 5) | (colour >> 3 & 31);
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        return;
    }
    out.push_back(static_cast<std::uint8_t>(colour));
    out.push_back(static_cast<std::uint8_t>(colour >> 8));
    out.push_back(static_cast<std::uint8_t>(colour >> 16));
    // An alpha byte the reader has to drop; the expected colours leave it out.
    if (bits == 32)
        out.push_back(0x7F);
}

// Greedy run-length coding in file order, packets running across rows.
std::vector<std::uint8_t> run_length_code(const std::vector<std::uint32_t>& colours, int bits)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < colours.size()) {
        std::size_t run = 1;
        // At most 128, since the header holds the count less one in seven bits.
        while (i + run < colours.size() && run < 128 && colours[i + run] == colours[i])
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(RUN | (run - 1)));
            value_put(out, colours[i], bits);
            i += run;
            continue;
        }
        // A raw packet grows until the next two pixels are equal or the colours end. For example,
        // A A B C C gives a run of two A, a raw packet holding only B, and a run of two C.
        std::size_t raw = 1;
        while (i + raw < colours.size() && raw < 128 &&
               (i + raw + 1 >= colours.size() || colours[i + raw] != colours[i + raw + 1]))
            ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k)
            value_put(out, colours[i + k], bits);
        i += raw;
    }
    return out;
}

TEST_F(TgaDecoder, EveryDepthTypeAndOriginAtOddWidths)
{
    const int height = 3;
    for (std::uint8_t type : {2, 10}) {
        for (int bits : {16, 24, 32}) {
            for (std::uint8_t descriptor : {0, 0x20}) {
                for (int width : {1, 2, 3, 5, 7}) {
                    SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(bits) + " bits, descriptor " +
                                 std::to_string(descriptor) + ", width " + std::to_string(width));
                    std::vector<std::uint32_t> stored;
                    std::vector<std::uint32_t> expected;
                    for (int n = 0; n < height; ++n) {
                        // With descriptor 0x20, rows are stored top first; otherwise y runs up
                        // from the bottom row, while expected stays top first.
                        const int y = descriptor ? n : height - 1 - n;
                        for (int x = 0; x < width; ++x)
                            stored.push_back(pattern_colour(x, y));
                    }
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x)
                            expected.push_back(pattern_colour(x, y) & (bits == 16 ? 0xF8F8F8 : 0xFFFFFF));
                    }
                    std::vector<std::uint8_t> data;
                    if (type == 10) {
                        data = run_length_code(stored, bits);
                    } else {
                        for (std::uint32_t colour : stored)
                            value_put(data, colour, bits);
                    }
                    RgbPicture picture;
                    ASSERT_TRUE(picture_load_bytes(
                        tga_build(tga(type, static_cast<std::uint16_t>(width), height, descriptor, data,
                                      static_cast<std::uint8_t>(bits))),
                        picture));
                    EXPECT_EQ(picture_colours(picture), expected);
                }
            }
        }
    }
}

TEST_F(TgaDecoder, DamagedCopiesOfEveryFixtureLoadOrAreRefusedCleanly)
{
    // Each fixture gets its own seed for the random variants.
    unsigned seed = 1;
    for (const TgaCase& c : tga_cases()) {
        // Only whole fixtures that load are used. Passing 0 requires every cut that loads to show
        // each pixel as in the full file, or black.
        if (c.expected.empty() || c.cut > 0)
            continue;
        SCOPED_TRACE(c.name);
        damaged_copies_check(tga_build(c.fields), 0, seed++);
    }
}

}  // namespace
