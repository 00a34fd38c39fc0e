/*
 * Checks the BMP reader against files built by bmp_build, loaded from bytes and compared top row
 * first through picture_colours. A table of small fixtures gives each case's expected colours or a
 * refusal. A generated pattern covers every uncompressed depth at widths that need each amount of
 * padding. Damaged copies of each fixture that loads check that the reader still loads or refuses
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "read_test_support.h"

namespace {

// Colours as 0xRRGGBB, the form of both the palettes and the expected lists.
constexpr std::uint32_t K = 0x000000;
constexpr std::uint32_t W = 0xFFFFFF;
constexpr std::uint32_t R = 0xFF0000;
constexpr std::uint32_t G = 0x00FF00;
constexpr std::uint32_t B = 0x0000FF;
constexpr std::uint32_t Y = 0xFFFF00;
constexpr std::uint32_t N = 0x000080;

class BmpReader : public ::testing::Test {
protected:
    void SetUp() override { readers_set_up(); }
};

struct BmpCase {
    const char* name;
    BmpFields fields;
    std::vector<std::uint32_t> expected;  // top row first; empty: refused
};

// Compression 1 or 2 makes the single entry of rows the whole RLE stream.
BmpFields indexed(int bits, std::int32_t width, std::int32_t height, std::vector<std::uint32_t> palette,
                  std::vector<std::vector<std::uint8_t>> rows, std::uint32_t compression = 0)
{
    BmpFields fields;
    fields.bits = static_cast<std::uint16_t>(bits);
    fields.width = width;
    fields.height = height;
    fields.palette = std::move(palette);
    fields.rows = std::move(rows);
    fields.compression = compression;
    return fields;
}

BmpFields direct(int bits, std::int32_t width, std::int32_t height, std::vector<std::vector<std::uint8_t>> rows,
                 std::vector<std::uint32_t> masks = {})
{
    BmpFields fields;
    fields.bits = static_cast<std::uint16_t>(bits);
    fields.width = width;
    fields.height = height;
    fields.rows = std::move(rows);
    fields.masks = std::move(masks);
    // Giving masks sets compression 3, bit-fields; with none it stays 0.
    fields.compression = fields.masks.empty() ? 0 : 3;
    return fields;
}

BmpFields core_header(BmpFields fields)
{
    fields.header_size = 12;
    return fields;
}

BmpFields colours_used(BmpFields fields, std::uint32_t count)
{
    fields.colours_used = count;
    return fields;
}

// One 24-bit pixel row under the given header fields.
BmpFields plain(std::int32_t width, std::int32_t height, std::uint32_t compression = 0,
                std::uint32_t header_size = 40)
{
    // Every case built with plain is refused for its header values, so the pixel bytes never
    // matter.
    BmpFields fields = direct(24, width, height, {{1, 2, 3}});
    fields.compression = compression;
    fields.header_size = header_size;
    return fields;
}

const std::vector<BmpCase>& bmp_cases()
{
    // Rows are stored bottom first unless the height is negative. In the first case 0xA0 (bits
    // 1,0,1, giving Y,N,Y) is the bottom row and 0x40 (0,1,0, giving N,Y,N) the top, so the
    // expected list is N,Y,N,Y,N,Y.
    static const std::vector<BmpCase> cases = {
        {"1-bit shows its palette", indexed(1, 3, 2, {N, Y}, {{0xA0}, {0x40}}), {N, Y, N, Y, N, Y}},
        {"1-bit row crosses a byte", indexed(1, 9, 1, {K, W}, {{0x81, 0x80}}), {W, K, K, K, K, K, K, W, W}},
        {"4-bit odd width reads exactly width pixels", indexed(4, 3, 1, {K, R, G, B}, {{0x12, 0x3F}}), {R, G, B}},
        {"8-bit index past the palette reads entry 0",
         colours_used(indexed(8, 3, 1, {R, G}, {{1, 0, 200}}), 2), {G, R, R}},
        {"16-bit without masks is 5-5-5, bit 15 ignored", direct(16, 2, 1, {{0x00, 0xFC, 0xE0, 0x03}}),
         {0xF80000, 0x00F800}},
        {"16-bit 5-6-5 bit-fields", direct(16, 3, 1, {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}}, {0xF800, 0x07E0, 0x001F}),
         {0xF80000, 0x00FC00, 0x0000F8}},
        {"32-bit bit-fields in another order", direct(32, 1, 1, {{0x11, 0x22, 0x33, 0x44}}, {0xFF, 0xFF00, 0xFF0000}),
         {0x112233}},
        {"32-bit without masks drops the fourth byte", direct(32, 1, 1, {{0x33, 0x22, 0x11, 0x80}}), {0x112233}},
        {"rows are stored bottom first", direct(24, 1, 2, {{0xFF, 0, 0}, {0, 0, 0xFF}}), {R, B}},
        {"negative height stores the top row first", direct(24, 1, -2, {{0xFF, 0, 0}, {0, 0, 0xFF}}), {B, R}},
        {"OS/2 header with 3-byte palette entries", core_header(indexed(8, 2, 1, {R, B}, {{1, 0}})), {B, R}},
        // Row 0: a run, a literal of three whose last pixel falls past the
        // row's end, end of row. A delta then skips row 1 and one pixel.
        {"RLE8 runs, literals, delta and end",
         indexed(8, 4, 3, {K, R, G, B}, {{2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}}, 1),
         {K, B, K, K, K, K, K, K, R, R, G, B}},
        {"RLE8 run past the row end is dropped, not wrapped",
         indexed(8, 2, 2, {K, R, G}, {{5, 1, 0, 0, 1, 2, 0, 1}}, 1), {G, K, R, R}},
        {"RLE8 cut short leaves the rest black", indexed(8, 2, 2, {K, R, G, B}, {{2, 3, 0}}, 1), {K, K, B, B}},
        {"RLE8 delta past the top stops", indexed(8, 2, 2, {K, R}, {{0, 2, 0, 9, 1, 1}}, 1), {K, K, K, K}},
        {"RLE4 runs alternate halves; literals", indexed(4, 5, 1, {K, R, G, B}, {{3, 0x12, 0, 3, 0x31, 0x20, 0, 1}}, 2),
         {R, G, R, B, R}},
        {"2 bits per pixel is refused", indexed(2, 4, 1, {K, W, R, G}, {{0x1B}}), {}},
        {"JPEG compression is refused", plain(1, 1, 4), {}},
        {"RLE8 with 4 bits is refused", indexed(4, 2, 1, {K, W}, {{2, 1, 0, 1}}, 1), {}},
        {"bit-fields with 24 bits are refused", plain(1, 1, 3), {}},
        {"unknown header size is refused", plain(1, 1, 0, 20), {}},
        {"width 0 is refused", plain(0, 1), {}},
        {"height 0 is refused", plain(1, 0), {}},
        {"negative width is refused", plain(-1, 1), {}},
        {"width 32768 is refused", plain(32768, 1), {}},
        {"height -32768 is refused", plain(1, -32768), {}},
        {"top-down RLE8 is refused", indexed(8, 2, -1, {K, W}, {{2, 1, 0, 1}}, 1), {}},
    };
    return cases;
}

TEST_F(BmpReader, FixturesLoadWithTheirPixelsOrAreRefused)
{
    // A case with an empty expected list must be refused. A loaded one must keep its width and the
    // absolute height, since a negative height only changes the storage order.
    for (const BmpCase& c : bmp_cases()) {
        SCOPED_TRACE(c.name);
        RgbPicture picture;
        const bool loaded = picture_load_bytes(bmp_build(c.fields), picture);
        // The ASSERT ends the whole test at the first case whose load result is wrong;
        // SCOPED_TRACE names that case.
        ASSERT_EQ(loaded, !c.expected.empty());
        if (!loaded)
            continue;
        EXPECT_EQ(picture.width, c.fields.width);
        EXPECT_EQ(picture.height, std::abs(c.fields.height));
        EXPECT_EQ(picture_colours(picture), c.expected);
    }
}

// A small writer of the uncompressed depths, so every depth is checked at
// widths whose rows need each amount of padding.
constexpr std::uint32_t PATTERN_PALETTE[16] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
    0x808080, 0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080, 0xC0C0C0,
};

std::uint32_t pattern_colour(int x, int y)
{
    // The index (3x + 5y + 1) mod 16 changes along both axes; x = 2, y = 1 gives 12, 0x808000.
    return PATTERN_PALETTE[(x * 3 + y * 5 + 1) % 16];
}

std::vector<std::uint8_t> pattern_row(int bits, int width, int y)
{
    // A row is width × bits bits rounded up to whole bytes, unpadded, since bmp_build pads it; 4
    // bits at width 3 gives 2 bytes.
    std::vector<std::uint8_t> row((static_cast<std::size_t>(width) * bits + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t colour = pattern_colour(x, y);
        // The same formula, reduced mod 2 for 1 bit and mod 16 for 4 and 8 bits, so at 4 and 8
        // bits the palette entry equals pattern_colour.
        const int index = (x * 3 + y * 5 + 1) % (1 << std::min(bits, 4));
        if (bits <= 8) {
            // Pixels are packed from the high bit; at 4 bits, x = 1 shifts by 8 − 4 − 4 = 0 into
            // the low nibble of byte 0.
            row[x * bits / 8] |= static_cast<std::uint8_t>(index << (8 - bits - x * bits % 8));
        } else if (bits == 16) {
            // 5-5-5 with bit 15 clear: the top five bits of each channel, red at bit 10, green at
            // bit 5.
            const unsigned value = ((colour >> 19 & 31) << 10) | ((colour >> 11 & 31) << 5) | (colour >> 3 & 31);
            row[2 * x] = static_cast<std::uint8_t>(value);
            row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        } else {
            // Blue, green, red; at 32 bits the fourth byte stays at the zero the row was filled
            // with.
            const std::size_t at = static_cast<std::size_t>(x) * bits / 8;
            row[at] = static_cast<std::uint8_t>(colour);
            row[at + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[at + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }
    return row;
}

std::uint32_t pattern_expected(int bits, int x, int y)
{
    if (bits <= 8)
        return PATTERN_PALETTE[(x * 3 + y * 5 + 1) % (1 << std::min(bits, 4))];
    // Only the top five bits of each channel were stored, so the expected colour keeps those bits
    // with the lower three zero.
    if (bits == 16)
        return pattern_colour(x, y) & 0xF8F8F8;
    return pattern_colour(x, y);
}

TEST_F(BmpReader, EveryDepthAtOddWidths)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (int width : {1, 2, 3, 5, 7}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            const int height = 3;
            BmpFields fields;
            fields.bits = static_cast<std::uint16_t>(bits);
            fields.width = width;
            fields.height = height;
            if (bits <= 8)
                fields.palette.assign(PATTERN_PALETTE, PATTERN_PALETTE + (bits == 1 ? 2 : 16));
            std::vector<std::uint32_t> expected;
            for (int y = 0; y < height; ++y) {
                // Stored row y is picture row height − 1 − y, because storage is bottom first
                // while expected is built top first.
                fields.rows.push_back(pattern_row(bits, width, height - 1 - y));
                for (int x = 0; x < width; ++x)
                    expected.push_back(pattern_expected(bits, x, y));
            }
            RgbPicture picture;
            ASSERT_TRUE(picture_load_bytes(bmp_build(fields), picture));
            EXPECT_EQ(picture_colours(picture), expected);
        }
    }
}

TEST_F(BmpReader, DamagedCopiesOfEveryFixtureLoadOrAreRefusedCleanly)
{
    // Each fixture gets its own seed, counted up from 1 in table order.
    unsigned seed = 1;
    for (const BmpCase& c : bmp_cases()) {
        // Only fixtures that load are damaged.
        if (c.expected.empty())
            continue;
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = bmp_build(c.fields);
        // Before the pixel data, a cut palette shows entry 0 for what it lost.
        const std::size_t pixel_offset = bytes[10] | (bytes[11] << 8u);
        damaged_copies_check(bytes, pixel_offset, seed++);
    }
}

}  // namespace
