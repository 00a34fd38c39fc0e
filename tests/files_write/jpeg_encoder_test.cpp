/*
 * Tests the JPEG writer by inspecting what it produces. Some pairs of qualities must give
 * identical files and others must differ. The quantisation tables parsed from the file must equal
 * libjpeg's Annex K tables, scaled at the library quality the editor's quality maps to. djpeg must
 * decode the file close to its source. table_scaled and zigzag_order rebuild the expected tables,
 * jpeg_header_parse pulls tables and frame type out of a saved file, and jpeg_save calls
 * image_save with or without a quality.
 */
#include "write_test_support.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "files/image_save.h"
#include "toolkit/image_store.h"

namespace {

using JpegEncoder = WriteTest;

// Marks the calls that pass no quality at all.
constexpr int NO_QUALITY = INT_MIN;

using Table = std::array<int, 64>;

// The example tables of the JPEG standard (Annex K), in natural order, that
// libjpeg scales by its quality.
const Table BASE_LUMINANCE = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const Table BASE_CHROMINANCE = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// libjpeg's rule: quality 0 counts as 1; below 50 the factor is 5000 / q
// percent, from 50 on 200 - 2q percent; each value is rounded, at least 1,
// and with baseline forcing off at most 32767.
Table table_scaled(const Table& base, int library_quality)
{
    // Library quality 0 counts as 1, giving scale 5000: luminance 16 becomes (16 * 5000 + 50) /
    // 100 = 800.
    const int q = library_quality <= 0 ? 1 : library_quality;
    // At library quality 70 the scale is 200 - 140 = 60, so 16 becomes (16 * 60 + 50) / 100 = 10;
    // at 100 the scale is 0 and every value clamps up to 1.
    const long scale = q < 50 ? 5000 / q : 200 - q * 2;
    Table scaled;
    for (int i = 0; i < 64; ++i) {
        const long value = (base[i] * scale + 50) / 100;
        scaled[i] = static_cast<int>(value < 1 ? 1 : value > 32767 ? 32767 : value);
    }
    return scaled;
}

// Natural (row-major) position of each zigzag index: anti-diagonals, odd
// ones walked downwards, even ones upwards.
std::array<int, 64> zigzag_order()
{
    std::array<int, 64> order{};
    int index = 0;
    for (int sum = 0; sum < 15; ++sum)
        for (int step = 0; step <= 7; ++step) {
            // For sum 0 then sum 1 this yields positions 0, 1, 8: zigzag index 2 is row 1, column
            // 0.
            const int row = sum % 2 ? step : sum - step;
            const int column = sum - row;
            // Steps outside the 8 x 8 block are skipped, so index fills all 64 slots with no gaps.
            if (row >= 0 && row <= 7 && column >= 0 && column <= 7)
                order[index++] = row * 8 + column;
        }
    return order;
}

struct JpegHeader {
    // The last SOFn seen: 0xC0 baseline, 0xC1 extended sequential, 0 if none.
    int frame_marker = 0;
    bool has_table[2] = {false, false};
    int precision[2] = {-1, -1};  // 0 for 8-bit values, 1 for 16-bit
    Table table[2];               // natural order
};

// Walks the marker segments up to the start of scan.
bool jpeg_header_parse(const Bytes& file, JpegHeader& header)
{
    static const std::array<int, 64> zigzag = zigzag_order();
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const int marker = file[at + 1];
        // The big-endian length counts its own two bytes but not the marker.
        const std::size_t length = file[at + 2] << 8 | file[at + 3];
        // Stopping at SOS keeps the walk out of the compressed data, whose 0xFF bytes are not
        // segment markers.
        if (marker == 0xDA)
            return true;
        if (length < 2 || at + 2 + length > file.size())
            return false;
        const std::size_t end = at + 2 + length;
        // C4, C8 and CC lie in the SOFn range but are DHT, JPG and DAC, not frame headers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            header.frame_marker = marker;
        // One DQT segment may hold several tables in a row, each a precision/id byte and 64 values
        // of one or two bytes.
        for (std::size_t p = at + 4; marker == 0xDB && p < end;) {
            const int precision = file[p] >> 4;
            const int id = file[p] & 15;
            const std::size_t value_size = precision ? 2 : 1;
            // Only ids 0 and 1 fit the two stored tables; a table running past its segment also
            // fails.
            if (id > 1 || p + 1 + 64 * value_size > end)
                return false;
            header.has_table[id] = true;
            header.precision[id] = precision;
            for (int i = 0; i < 64; ++i) {
                const std::size_t v = p + 1 + i * value_size;
                // Values arrive in zigzag order and go to their natural position; 16-bit ones are
                // big-endian.
                header.table[id][zigzag[i]] = precision ? file[v] << 8 | file[v + 1] : file[v];
            }
            p += 1 + 64 * value_size;
        }
        at = end;
    }
    // Reaching the end, or a byte other than 0xFF where a marker should be, before SOS fails the
    // parse.
    return false;
}

Bytes jpeg_save(const std::string& file, int quality)
{
    // NO_QUALITY selects the three-argument call, so the writer's own default applies.
    const int ok = quality == NO_QUALITY ? image_save(WORK_IMAGE, file, IMAGE_FORMAT_JPEG)
                                         : image_save(WORK_IMAGE, file, IMAGE_FORMAT_JPEG, quality);
    EXPECT_EQ(ok, 1) << file;
    return file_bytes(file);
}

TEST_F(JpegEncoder, QualitiesThatMapAlikeGiveTheSameFile)
{
    struct PairCase {
        const char* name;
        int first, second;
        bool same;
    };
    // The editor's default acts as 7, values above 10 as 10, values below 0 as 0.
    static const PairCase cases[] = {
        {"no quality is 7", NO_QUALITY, 7, true}, {"11 is 10", 11, 10, true},
        {"200 is 10", 200, 10, true},             {"-5 is 0", -5, 0, true},
        {"7 is not 8", 7, 8, false},              {"9 is not 10", 9, 10, false},
        {"0 is not 1", 0, 1, false},
    };
    image_make_noise(40, 24, 4);
    for (const PairCase& c : cases) {
        const Bytes first = jpeg_save(path("first.jpg"), c.first);
        const Bytes second = jpeg_save(path("second.jpg"), c.second);
        EXPECT_EQ(first == second, c.same) << c.name;
    }
}

TEST_F(JpegEncoder, QuantisationTablesAreTheLibrarysAtTheMappedQuality)
{
    struct QualityCase {
        int quality;
        int library_quality;
    };
    // Each editor quality maps to ten times itself, clamped to 0..100.
    static const QualityCase cases[] = {{1, 10},  {2, 20},   {3, 30}, {5, 50}, {7, 70},
                                        {10, 100}, {11, 100}, {0, 0},  {-5, 0}};
    image_make_noise(16, 16, 5);
    for (const QualityCase& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        JpegHeader header;
        ASSERT_TRUE(jpeg_header_parse(jpeg_save(path("q.jpg"), c.quality), header));
        const Table expected[2] = {table_scaled(BASE_LUMINANCE, c.library_quality),
                                   table_scaled(BASE_CHROMINANCE, c.library_quality)};
        // At library quality 20 the largest base value, 121, becomes (121 * 250 + 50) / 100 = 302,
        // so the luminance table is 16-bit and the frame SOF1; at 30 it is 201 and the file stays
        // baseline.
        bool wide = false;
        for (int id = 0; id < 2; ++id) {
            ASSERT_TRUE(header.has_table[id]) << "table " << id;
            EXPECT_EQ(header.table[id], expected[id]) << "table " << id;
            bool table_wide = false;
            for (int value : expected[id])
                table_wide = table_wide || value > 255;
            EXPECT_EQ(header.precision[id], table_wide ? 1 : 0) << "table " << id;
            wide = wide || table_wide;
        }
        // Values above 255 are kept, which makes the file extended sequential.
        EXPECT_EQ(header.frame_marker, wide ? 0xC1 : 0xC0);
    }
}

TEST_F(JpegEncoder, AnotherDecoderReadsTheImageTopRowFirst)
{
    struct DecodeCase {
        int quality;
        double mean_error_limit;
    };
    // The best quality must average under one level of error per channel value, lower qualities
    // under two.
    static const DecodeCase cases[] = {{10, 1.0}, {7, 2.0}, {NO_QUALITY, 2.0}};
    const RgbPicture image = image_make_smooth(80, 60);
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        jpeg_save(path("smooth.jpg"), c.quality);
        RgbPicture decoded;
        // djpeg is a separate decoder; a file read bottom row first would not match the source row
        // for row.
        ASSERT_TRUE(picture_from_command("djpeg -pnm '" + path("smooth.jpg") + "'", decoded));
        ASSERT_EQ(decoded.width, image.width);
        ASSERT_EQ(decoded.height, image.height);
        long total = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            total += std::abs(decoded.pixels[i] - image.pixels[i]);
        EXPECT_LT(static_cast<double>(total) / image.pixels.size(), c.mean_error_limit);
    }
}

}  // namespace
