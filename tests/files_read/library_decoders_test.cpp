// Rules of the library-driven decoders that the public suites do not show:
// cut JPEGs, the work of hostile scans, JPEG 2000 without data, in boxes or
// with messages, the TIFF compressions refused by number, TIFFs declaring
// absurdly many samples per pixel, and decodes needing more memory than
// there is.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/program_state.h"
#include "bmp_fixtures.h"
#include "files/decoder_list.h"
#include "files/load_memory.h"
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
        const std::string expanded =
            placeholders_filled(command, {{"{in}", shell_quote(pattern_)}, {"{out}", shell_quote(out)}});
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

// A progressive greyscale JPEG of the given size made of DC scans of one
// data byte each: eight blocks' worth, then the next scan's marker. With
// Huffman coding the data runs out in every scan; arithmetic coding may
// legally end a scan early and decodes the rest from zero bits.
std::vector<std::uint8_t> jpeg_empty_scans(int width, int height, int scans, bool arithmetic)
{
    auto u16 = [](std::vector<std::uint8_t>& to, int value) {
        to.push_back(static_cast<std::uint8_t>(value >> 8));
        to.push_back(static_cast<std::uint8_t>(value));
    };
    std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    file.insert(file.end(), 64, 1);  // quantisation table 0: all ones
    file.insert(file.end(), {0xFF, static_cast<std::uint8_t>(arithmetic ? 0xCA : 0xC2), 0x00, 0x0B, 8});
    u16(file, height);
    u16(file, width);
    file.insert(file.end(), {1, 1, 0x11, 0});  // one component, 1 x 1, table 0
    if (!arithmetic) {
        // DC table 0: the one code "0" for a difference of nothing.
        file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
        file.insert(file.end(), 15, 0);
        file.push_back(0);
    }
    for (int i = 0; i < scans; ++i)
        file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 0, 0x00, 0x00});
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// Every scan costs a pass over its blocks, data or not, so the decoder's
// work is counted (rows of blocks read, groups of rows handed out) and
// set against a real progressive file of the same size.
TEST_F(LibraryDecoders, JpegWorkIsBoundedByWhatARealFileTakes)
{
    std::string header = "P5\n256 256\n255\n";
    std::vector<std::uint8_t> grey(header.begin(), header.end());
    for (int i = 0; i < 256 * 256; ++i)
        grey.push_back(static_cast<std::uint8_t>((i * 7) ^ (i >> 8)));
    file_write(folder_ + "/grey.pgm", grey);
    const std::vector<std::uint8_t> real = encoded("cjpeg -progressive " + shell_quote(folder_ + "/grey.pgm") + " > {out}", "real.jpg");
    RgbPicture picture;
    ASSERT_TRUE(picture_load_bytes(real, picture));
    const long long real_steps = jpeg_decoder_steps();
    ASSERT_GT(real_steps, 256 / 8 * 5);  // five passes at least, then the rows

    struct Hostile {
        const char* name;
        std::vector<std::uint8_t> bytes;
        long long most_steps;
    };
    const Hostile hostile[] = {
        // Stops where the first scan's data ran out: less than the real file.
        {"500 empty Huffman scans", jpeg_empty_scans(256, 256, 500, false), real_steps},
        {"500 empty arithmetic scans", jpeg_empty_scans(256, 256, 500, true), 4 * real_steps},
        {"the last scan of a real file repeated 600 times", last_scan_repeated(real, 600), 4 * real_steps},
    };
    const StderrSilenced quiet;
    for (const Hostile& file : hostile) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(picture_load_bytes(file.bytes, picture));
        EXPECT_EQ(picture.width, 256);
        EXPECT_EQ(picture.height, 256);
        EXPECT_LE(jpeg_decoder_steps(), file.most_steps);
    }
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

// OpenJPEG's errors, warnings and information are its own business: the
// user sees the load error box or the picture, nothing on the terminal.
TEST_F(LibraryDecoders, Jpeg2000MessagesAreNotPrinted)
{
    const std::vector<std::uint8_t> codestream =
        encoded("opj_compress -n 3 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}", "quiet.j2k");
    const std::size_t data_start = marker_find(codestream, 0x90);
    std::vector<std::uint8_t> header_only(codestream.begin(), codestream.begin() + static_cast<std::ptrdiff_t>(data_start));
    std::vector<std::uint8_t> cut(codestream.begin(),
                                  codestream.begin() + static_cast<std::ptrdiff_t>((data_start + codestream.size()) / 2));
    std::vector<std::uint8_t> wrong_tile = codestream;
    wrong_tile[data_start + 4] = 0x7F;  // a tile number the image does not have
    const std::pair<const std::vector<std::uint8_t>*, bool> cases[] = {
        {&header_only, false}, {&cut, false}, {&wrong_tile, false}, {&codestream, true}};
    for (const auto& [bytes, loads] : cases) {
        StderrCaptured printed;
        RgbPicture picture;
        EXPECT_EQ(picture_load_bytes(*bytes, picture), loads) << bytes->size() << " bytes";
        EXPECT_EQ(printed.text(), "") << bytes->size() << " bytes";
    }
}

// A little-endian, uncompressed, min-is-black TIFF of 16 x 16 pixels, each
// of `samples` samples of `bits` bits: the first is the grey level x * 16 + y
// (in both bytes, at 16 bits), the others zero. One strip, or one tile.
// Pixel data past 1 MB is left out, as in a small hostile file.
struct ManySamples {
    std::uint16_t samples;
    std::uint16_t bits;
    bool tiled;
    bool loads;
    std::uint32_t tile_side = 16;  // the tile may reach far past the picture
};

std::vector<std::uint8_t> tiff_many_samples(const ManySamples& shape)
{
    const std::uint32_t side = 16;
    const std::uint32_t pixel_bytes = shape.samples * shape.bits / 8u;
    std::vector<std::uint8_t> data;
    if (std::uint64_t{pixel_bytes} * side * side <= (1u << 20)) {
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                std::vector<std::uint8_t> pixel(pixel_bytes, 0);
                for (std::uint32_t byte = 0; byte < shape.bits / 8u; ++byte)
                    pixel[byte] = static_cast<std::uint8_t>(x * 16 + y);
                data.insert(data.end(), pixel.begin(), pixel.end());
            }
        }
    } else {
        data.assign(64, 0x55);
    }
    const std::uint32_t data_size = static_cast<std::uint32_t>(data.size());
    // Tag, type (3 short, 4 long), value; the offset (273 or 324) is filled
    // in below. Written in ascending tag order.
    std::vector<std::array<std::uint32_t, 3>> fields = {
        {256, 4, side}, {257, 4, side}, {258, 3, shape.bits}, {259, 3, 1},
        {262, 3, 1},    {277, 3, shape.samples}, {284, 3, 1}};
    if (shape.tiled)
        fields.insert(fields.end(),
                      {{322, 4, shape.tile_side}, {323, 4, shape.tile_side}, {324, 4, 0}, {325, 4, data_size}});
    else
        fields.insert(fields.end(), {{273, 4, 0}, {278, 4, side}, {279, 4, data_size}});
    std::sort(fields.begin(), fields.end());
    const std::uint32_t data_at = static_cast<std::uint32_t>(8 + 2 + 12 * fields.size() + 4);
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](std::uint32_t value) {
        file.push_back(static_cast<std::uint8_t>(value));
        file.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    u16(static_cast<std::uint32_t>(fields.size()));
    for (const auto& field : fields) {
        const std::uint32_t value = field[0] == 273 || field[0] == 324 ? data_at : field[2];
        u16(field[0]);
        u16(field[1]);
        u16(1);
        u16(0);
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    u16(0);
    u16(0);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// libtiff decodes a strip or tile whole, as large as the samples declared;
// more than 16 bytes a pixel is refused before any is read.
TEST_F(LibraryDecoders, TiffWithAbsurdlyManySamplesIsRefused)
{
    const ManySamples shapes[] = {
        {16, 8, false, true},   {17, 8, false, false}, {8, 16, false, true},
        {9, 16, false, false},  {16, 8, true, true},   {17, 8, true, false},
        {65535, 8, false, false},  // as fuzzing found it (there 500 x 500: a 16 GB strip)
    };
    for (const ManySamples& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.samples << " samples of " << shape.bits << " bits"
                                        << (shape.tiled ? ", tiled" : ""));
        RgbPicture picture;
        ASSERT_EQ(picture_load_bytes(tiff_many_samples(shape), picture), shape.loads);
        if (!shape.loads)
            continue;
        ASSERT_EQ(picture.width, 16);
        ASSERT_EQ(picture.height, 16);
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint8_t grey = static_cast<std::uint8_t>((i % 16) * 16 + i / 16);
            ASSERT_EQ(picture.pixels[3 * i], grey) << i;
            ASSERT_EQ(picture.pixels[3 * i + 1], grey) << i;
            ASSERT_EQ(picture.pixels[3 * i + 2], grey) << i;
        }
    }
}

// With the memory the process can get set small, a file whose decode needs
// more is refused before anything large is allocated, the library's
// working memory counted; the same picture in a form that fits loads.
// Each pair is one picture: the refused form needs more only because of
// what its library holds while decoding.
TEST_F(LibraryDecoders, DecodesBeyondTheMemoryLimitAreRefused)
{
    std::string header = "P6\n512 512\n255\n";
    std::vector<std::uint8_t> colour(header.begin(), header.end());
    for (int i = 0; i < 512 * 512; ++i)
        colour.insert(colour.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 9), 99});
    file_write(folder_ + "/colour.ppm", colour);
    header = "P5\n2048 2048\n255\n";
    std::vector<std::uint8_t> grey(header.begin(), header.end());
    for (int i = 0; i < 2048 * 2048; ++i)
        grey.push_back(static_cast<std::uint8_t>((i >> 3) ^ (i >> 14)));
    file_write(folder_ + "/grey.pgm", grey);

    // The decode buffer, 3 bytes a pixel; at 100 % the view shows the
    // image's own pixels.
    const std::uint64_t own_512 = 512ull * 512 * 3;
    const std::uint64_t own_2048 = 2048ull * 2048 * 3;
    const std::uint64_t own_16 = 16ull * 16 * 4;  // the TIFF buffer holds 4 bytes a pixel
    struct Pair {
        const char* name;
        std::vector<std::uint8_t> fits;
        std::vector<std::uint8_t> refused;
        std::uint64_t limit;
    };
    const Pair pairs[] = {
        // JPEG 2000 holds 4 bytes a sample of each component: 3 MB here.
        {"JPEG 2000 against baseline JPEG",
         encoded("cjpeg " + shell_quote(folder_ + "/colour.ppm") + " > {out}", "colour.jpg"),
         encoded("opj_compress -i " + shell_quote(folder_ + "/colour.ppm") + " -o {out}.j2k >/dev/null && mv {out}.j2k {out}",
                 "colour.j2k"),
         own_512 + (1u << 20)},
        // A progressive JPEG holds every block's coefficients, 2 bytes a
        // pixel here.
        {"progressive against baseline JPEG", encoded("cjpeg " + shell_quote(folder_ + "/grey.pgm") + " > {out}", "grey.jpg"),
         encoded("cjpeg -progressive " + shell_quote(folder_ + "/grey.pgm") + " > {out}", "grey-progressive.jpg"),
         own_2048 + 2048ull * 2048},
        // One 4096 x 4096 tile over 16 x 16 pixels: 48 MB decoded at once.
        {"TIFF with a tile far larger than the picture", tiff_many_samples({3, 8, true, true}),
         tiff_many_samples({3, 8, true, true, 4096}), own_16 + (16u << 20)},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        load_memory_limit_set(pair.limit);
        RgbPicture picture;
        const bool fits = picture_load_bytes(pair.fits, picture);
        const bool refused = !picture_load_bytes(pair.refused, picture);
        load_memory_limit_set(0);
        EXPECT_TRUE(fits);
        EXPECT_TRUE(refused);
        // Both load with memory to spare.
        EXPECT_TRUE(picture_load_bytes(pair.refused, picture));
    }
    // Without any library: the decode buffer alone, at any zoom; the view
    // paints its zoomed picture a band at a time.
    BmpFields bmp;
    bmp.width = 1024;
    bmp.height = 1024;
    bmp.rows.assign(1024, std::vector<std::uint8_t>(1024 * 3, 0x40));
    const std::vector<std::uint8_t> large_bmp = bmp_build(bmp);
    struct Need {
        float zoom;
        std::uint64_t bytes;
    };
    for (const Need need : {Need{100.0f, 1024ull * 1024 * 3}, Need{50.0f, 1024ull * 1024 * 3},
                            Need{200.0f, 1024ull * 1024 * 3}}) {
        SCOPED_TRACE(need.zoom);
        zoom_percent = need.zoom;
        RgbPicture picture;
        load_memory_limit_set(need.bytes - 1);
        EXPECT_FALSE(picture_load_bytes(large_bmp, picture));
        load_memory_limit_set(need.bytes);
        EXPECT_TRUE(picture_load_bytes(large_bmp, picture));
    }
    zoom_percent = 100.0f;
    load_memory_limit_set(0);
}

// libtiff's RGBA reader says yes to some files that it then cannot start
// on: those are refused as tiff2rgba refuses them, never shown black; their
// ordinary neighbours load as tiff2rgba shows them.
TEST_F(LibraryDecoders, TiffsTheRgbaReaderCannotStartAreRefused)
{
    struct Case {
        const char* name;
        const char* command;
        bool loads;
    };
    const Case cases[] = {
        {"cmyk16.tif", "/usr/bin/convert {in} -colorspace CMYK -depth 16 -compress none TIFF:{out}", false},
        {"ycbcr-bad-coefficients.tif",
         "/usr/bin/convert {in} -colorspace YCbCr -sampling-factor 1x1 -compress none TIFF:{out} && "
         "tiffset -s 529 0 0 0 {out}",
         false},
        {"cmyk8.tif", "/usr/bin/convert {in} -colorspace CMYK -depth 8 -compress none TIFF:{out}", true},
        {"ycbcr.tif", "/usr/bin/convert {in} -colorspace YCbCr -sampling-factor 1x1 -compress none TIFF:{out}", true},
    };
    const StderrSilenced quiet;
    for (const Case& file : cases) {
        SCOPED_TRACE(file.name);
        const std::vector<std::uint8_t> tiff = encoded(file.command, file.name);
        const std::string reference = folder_ + "/" + file.name + ".ppm";
        const bool referenced = command_run(tiff2rgba_command(folder_ + "/" + file.name, reference) + " 2>/dev/null") == 0;
        RgbPicture ours, theirs;
        EXPECT_EQ(picture_load_bytes(tiff, ours), file.loads);
        EXPECT_EQ(referenced, file.loads);
        if (file.loads && referenced) {
            ASSERT_TRUE(reference_read(reference, theirs));
            EXPECT_TRUE(pictures_equal(ours, theirs));
        }
    }
}

}  // namespace
