/*
 * Checks the BMP writer two ways. A 2 x 2 file is compared field by field and byte by byte. Noise
 * pictures of several widths have their row padding and pixel order checked directly, and bmptopnm
 * and ImageMagick's convert must decode them back unchanged.
 */
#include "write_test_support.h"

#include "files/image_save.h"
#include "toolkit/image_store.h"

namespace {

using BmpWriter = WriteTest;

// The top byte is widened before the shift, because an int-promoted byte of 0x80 or more shifted
// left by 24 would overflow.
std::uint32_t le32(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint32_t le16(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

TEST_F(BmpWriter, TwoByTwoIsSeventyBytesBottomRowFirst)
{
    ASSERT_EQ(image_create(WORK_IMAGE, 2, 2), 1);
    drawing_begin(WORK_IMAGE);
    pixel_write(0, 0, colour_rgb(1, 2, 3));
    pixel_write(1, 0, colour_rgb(4, 5, 6));
    pixel_write(0, 1, colour_rgb(7, 8, 9));
    pixel_write(1, 1, colour_rgb(10, 11, 12));
    drawing_end();
    ASSERT_EQ(image_save(WORK_IMAGE, path("a.bmp"), IMAGE_FORMAT_BMP), 1);
    const Bytes bytes = file_bytes(path("a.bmp"));
    // 70 = 14 bytes of file header + 40 of info header + two rows of 8, each row six pixel bytes
    // padded to a multiple of 4.
    ASSERT_EQ(bytes.size(), 70u);

    struct Field {
        const char* name;
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    // The signature reads 'B' then 'M' as one little-endian 16-bit value; data size 16 covers the
    // two padded rows.
    static const Field fields[] = {
        {"signature", 0, 2, 'B' | 'M' << 8}, {"file size", 2, 4, 70},
        {"reserved", 6, 4, 0},               {"pixel offset", 10, 4, 54},
        {"info size", 14, 4, 40},            {"width", 18, 4, 2},
        {"height", 22, 4, 2},                {"planes", 26, 2, 1},
        {"bits", 28, 2, 24},                 {"compression", 30, 4, 0},
        {"data size", 34, 4, 16},            {"horizontal resolution", 38, 4, 0},
        {"vertical resolution", 42, 4, 0},   {"colours used", 46, 4, 0},
        {"important colours", 50, 4, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 2 ? le16(bytes, f.offset) : le32(bytes, f.offset), f.value) << f.name;

    const Bytes rows(bytes.begin() + 54, bytes.end());
    // The row of y = 1 comes first, blue first, so (7, 8, 9) becomes 9 8 7, and each row ends in
    // two zero bytes.
    const Bytes expected = {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0};
    EXPECT_EQ(rows, expected);
}

// Each width's rows are padded to 4 bytes with zeros, and programs that
// share nothing with ours read back exactly the pixels that were saved.
TEST_F(BmpWriter, RowsArePaddedAndDecodeElsewhere)
{
    struct WidthCase {
        int width;
        std::size_t stride;
    };
    // Stride is width × 3 rounded up to 4: 5 pixels take 15 bytes, padded to 16, and 123 take 369,
    // padded to 372.
    static const WidthCase cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {123, 372}};
    const int height = 3;
    for (const WidthCase& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const RgbPicture image = image_make_noise(c.width, height, static_cast<unsigned>(c.width));
        const std::string file = path("w" + std::to_string(c.width) + ".bmp");
        ASSERT_EQ(image_save(WORK_IMAGE, file), 1);
        const Bytes bytes = file_bytes(file);
        ASSERT_EQ(bytes.size(), 54 + c.stride * height);
        EXPECT_EQ(le32(bytes, 34), c.stride * height);
        for (int row = 0; row < height; ++row) {
            const std::size_t start = 54 + row * c.stride;
            const std::size_t pixel_bytes = static_cast<std::size_t>(c.width) * 3;
            for (std::size_t i = pixel_bytes; i < c.stride; ++i)
                EXPECT_EQ(bytes[start + i], 0) << "row " << row << " byte " << i;
            // File row r holds picture row height - 1 - r, with bytes in blue, green, red order.
            const std::uint8_t* top_first = &image.pixels[(height - 1 - row) * pixel_bytes];
            for (std::size_t i = 0; i < pixel_bytes; i += 3)
                ASSERT_TRUE(bytes[start + i] == top_first[i + 2] &&
                            bytes[start + i + 1] == top_first[i + 1] &&
                            bytes[start + i + 2] == top_first[i])
                    << "row " << row << " pixel " << i / 3;
        }
        for (const char* decoder : {"bmptopnm", "/usr/bin/convert"}) {
            // Only convert, told apart by its leading '/', needs ppm:- to print netpbm to standard
            // output.
            const std::string command = std::string(decoder) + " '" + file + "'" +
                                        (decoder[0] == '/' ? " ppm:-" : "") + " 2>/dev/null";
            RgbPicture decoded;
            ASSERT_TRUE(picture_from_command(command, decoded)) << command;
            EXPECT_EQ(decoded.width, c.width) << decoder;
            EXPECT_EQ(decoded.height, height) << decoder;
            EXPECT_EQ(decoded.pixels, image.pixels) << decoder;
        }
    }
}

}  // namespace
