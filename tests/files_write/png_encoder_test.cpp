/*
 * Checks that PNG saves pass pngcheck and decode with pngtopnm to the same pixels. The file is
 * then also taken apart here. png_parse walks the chunks after the signature, verifying each CRC
 * and collecting the IHDR data and the joined IDAT data. The test inflates that data with zlib and
 * checks every row's filter byte and pixels against the source picture. Picture sizes sit around
 * the encoder's deflate band size so that bands end on, off and between row boundaries.
 */
#include "write_test_support.h"

#include <zlib.h>

#include "files/image_save.h"
#include "files/png_encoder.h"
#include "toolkit/image_store.h"

namespace {

using PngEncoder = WriteTest;

// Reads a big-endian 32-bit value at `at`, so the caller must leave four bytes there; bytes 00 00
// 05 39 give 1337.
std::uint32_t be32(const Bytes& bytes, std::size_t at)
{
    // Only the first byte is widened before its shift by 24, so it cannot land in an int's sign
    // bit; the other shifts fit in an int.
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

// Filled by png_parse; header stays empty when the file has no IHDR chunk.
struct PngFile {
    Bytes header;  // the IHDR chunk's data
    Bytes image_data;  // every IDAT chunk's data, joined
    // Set only on reaching IEND, and true only when IEND is the file's last chunk.
    bool ends = false;
};

// Splits the file into chunks, checking each chunk's CRC.
bool png_parse(const Bytes& file, PngFile& png)
{
    // The eight-byte signature that opens every PNG file.
    static const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin()))
        return false;
    std::size_t at = 8;
    // Every chunk takes 12 bytes besides its data: length, type and CRC.
    while (at + 12 <= file.size()) {
        const std::size_t length = be32(file, at);
        // Compared against the room left rather than adding to `at`, so a huge length cannot wrap;
        // the loop condition keeps the subtraction from underflowing.
        if (length > file.size() - at - 12)
            return false;
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const Bytes data(file.begin() + at + 8, file.begin() + at + 8 + length);
        // The CRC covers the type and data but not the length field.
        const uLong crc = crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
        if (crc != be32(file, at + 8 + length))
            return false;
        if (type == "IHDR")
            png.header = data;
        if (type == "IDAT")
            png.image_data.insert(png.image_data.end(), data.begin(), data.end());
        at += 12 + length;
        // Parsing stops at IEND; trailing bytes only clear `ends`, the parse itself still
        // succeeds.
        if (type == "IEND") {
            png.ends = at == file.size();
            return true;
        }
    }
    // Running out of bytes before IEND fails the parse.
    return false;
}

TEST_F(PngEncoder, RowsAreUnfilteredEightBitRgbAtLevelNine)
{
    struct SizeCase {
        int width, height;
    };
    // The image data is compressed in bands of PNG_DEFLATE_BAND_SIZE bytes:
    // rows of 1365 pixels take 4096 bytes with their filter byte, so that
    // whole rows fill a band; rows of 1001 pixels (3004 bytes) do not; the
    // tallest picture, narrow, has bands of many short rows.
    const int band_rows = static_cast<int>(PNG_DEFLATE_BAND_SIZE / 4096);
    // How many whole 3004-byte rows a band holds; since such rows never fill a band exactly, band
    // edges fall inside rows.
    const int uneven_rows = static_cast<int>(PNG_DEFLATE_BAND_SIZE / 3004);
    const SizeCase cases[] = {{1, 1},
                              {5, 3},
                              {300, 7},
                              {2, 90},
                              {1365, band_rows - 1},
                              {1365, band_rows},
                              {1365, band_rows + 1},
                              {1365, 2 * band_rows + 37},
                              {1001, 3 * uneven_rows + 1},
                              {17, IMAGE_MAX_SIDE}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RgbPicture image = image_make_noise(c.width, c.height, 6);
        ASSERT_EQ(image_save(WORK_IMAGE, path("a.png"), IMAGE_FORMAT_PNG), 1);
        // pngcheck exits with 0 only when it accepts the file.
        EXPECT_EQ(command_run("pngcheck -v '" + path("a.png") + "' >/dev/null"), 0);
        RgbPicture decoded;
        ASSERT_TRUE(picture_from_command("pngtopnm '" + path("a.png") + "'", decoded));
        EXPECT_EQ(decoded.width, image.width);
        EXPECT_EQ(decoded.height, image.height);
        EXPECT_TRUE(decoded.pixels == image.pixels);
        PngFile png;
        ASSERT_TRUE(png_parse(file_bytes(path("a.png")), png));
        EXPECT_TRUE(png.ends);
        ASSERT_EQ(png.header.size(), 13u);
        EXPECT_EQ(be32(png.header, 0), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(be32(png.header, 4), static_cast<std::uint32_t>(c.height));
        // Bit depth 8, colour type 2 (RGB), compression 0, filter method 0,
        // no interlacing.
        EXPECT_EQ(Bytes(png.header.begin() + 8, png.header.end()), (Bytes{8, 2, 0, 0, 0}));

        // A deflate stream whose level bits say "maximum compression".
        ASSERT_GE(png.image_data.size(), 2u);
        // In the zlib header the low nibble of the first byte is the method, 8 for deflate, and
        // the top two bits of the second are the level, 3 for maximum.
        EXPECT_EQ(png.image_data[0] & 15, 8);
        EXPECT_EQ(png.image_data[1] >> 6, 3);

        const std::size_t row_size = 1 + static_cast<std::size_t>(c.width) * 3;
        // One byte to spare, so a stream that inflates to more than the expected rows shows up as
        // a larger size.
        Bytes rows(row_size * c.height + 1);
        uLongf size = rows.size();
        ASSERT_EQ(uncompress(rows.data(), &size, png.image_data.data(), png.image_data.size()),
                  Z_OK);
        // uncompress returns Z_OK only after checking the Adler-32 at the stream's end.
        ASSERT_EQ(size, row_size * c.height);  // and the Adler-32 matched
        int filtered = 0, differing = 0;
        for (int y = 0; y < c.height; ++y) {
            const std::uint8_t* row = &rows[y * row_size];
            // Filter type 0 means the row's bytes are stored as they are.
            filtered += row[0] != 0;
            // row_size - 1 is the row's pixel bytes, width times three, which is also the stride
            // in image.pixels.
            differing += !std::equal(row + 1, row + row_size, &image.pixels[y * (row_size - 1)]);
        }
        EXPECT_EQ(filtered, 0) << "rows with a filter";
        EXPECT_EQ(differing, 0) << "rows with other pixels";
    }
}

// A small odd-sized picture read back by pngtopnm; EXPECT_EQ on the vectors reports the differing
// pixels.
TEST_F(PngEncoder, AnotherDecoderReadsTheSamePixels)
{
    const RgbPicture image = image_make_noise(37, 21, 7);
    ASSERT_EQ(image_save(WORK_IMAGE, path("b.png"), IMAGE_FORMAT_PNG), 1);
    RgbPicture decoded;
    ASSERT_TRUE(picture_from_command("pngtopnm '" + path("b.png") + "'", decoded));
    EXPECT_EQ(decoded.width, image.width);
    EXPECT_EQ(decoded.height, image.height);
    EXPECT_EQ(decoded.pixels, image.pixels);
}

}  // namespace
