// Every variant that the readers claim, written at test time by other
// programs (ImageMagick, netpbm, libjpeg-turbo's, libtiff's and OpenJPEG's
// tools) from small pictures that vary every channel, then read by us and
// by an independent decoder and compared pixel for pixel. The variants read
// differently on purpose are in the table of intended differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "intended_differences.h"
#include "read_test_support.h"

namespace {

// The Debian package's program, named in full so no other convert is taken.
const std::string IMAGEMAGICK = "/usr/bin/convert";

constexpr int WIDTH = 37;
constexpr int HEIGHT = 23;

// A netpbm picture of WIDTH x HEIGHT: P5 or P6 for one or three channels,
// else P7 with the tuple type named.
void netpbm_write(const std::string& path, int channels, unsigned maxval,
                  const std::function<unsigned(int x, int y, int channel)>& sample)
{
    std::string header;
    if (channels == 1 || channels == 3) {
        header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(WIDTH) + " " +
                 std::to_string(HEIGHT) + "\n" + std::to_string(maxval) + "\n";
    } else {
        header = "P7\nWIDTH " + std::to_string(WIDTH) + "\nHEIGHT " + std::to_string(HEIGHT) + "\nDEPTH " +
                 std::to_string(channels) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " +
                 (channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    }
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned value = sample(x, y, c) % (maxval + 1);
                if (maxval > 255)
                    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
                bytes.push_back(static_cast<std::uint8_t>(value));
            }
        }
    }
    file_write(path, bytes);
}

// Ramps across and down, a checkerboard and a flat corner; every channel
// takes many values, none is the same as another.
unsigned colour_sample(int x, int y, int channel)
{
    const bool flat = x > WIDTH / 2 && y > HEIGHT / 2;
    switch (channel) {
    case 0:
        return flat ? 200 : static_cast<unsigned>(x * 255 / (WIDTH - 1));
    case 1:
        return flat ? 40 : static_cast<unsigned>(y * 255 / (HEIGHT - 1));
    default:
        return flat ? 90 : static_cast<unsigned>(((x / 4 + y / 4) % 2) * 160 + (x + y) * 2);
    }
}

// Samples whose low byte is not their high byte, so that 16-bit samples
// cannot pass for 8-bit ones.
unsigned deep_sample(int x, int y, int channel)
{
    switch (channel) {
    case 0:
        return static_cast<unsigned>(x * 65535 / (WIDTH - 1));
    case 1:
        return static_cast<unsigned>(y * 2851 + x * 7);
    default:
        return static_cast<unsigned>((x * 1777 + y * 997) * 3);
    }
}

unsigned alpha_sample(int x, int y)
{
    return static_cast<unsigned>((x * 7 + y * 13) % 256);
}

// The same gradient at any depth: a diagonal ramp over the whole range.
std::function<unsigned(int, int, int)> grey_at(unsigned maxval)
{
    return [maxval](int x, int y, int) {
        return static_cast<unsigned>((static_cast<unsigned long>(x * (HEIGHT - 1) + y * (WIDTH - 1)) * maxval) /
                                     (2UL * (WIDTH - 1) * (HEIGHT - 1)));
    };
}

// A picture of count colours in slanted bands, every colour used.
std::function<unsigned(int, int, int)> colours_of(unsigned count)
{
    return [count](int x, int y, int channel) {
        const unsigned index = static_cast<unsigned>(x * static_cast<int>(count) / WIDTH + y * 5) % count;
        const unsigned spread[3] = {index * 37 + 11, index * 91 + 200, 255 - index * 53 % 256};
        return spread[channel] % 256;
    };
}

void inputs_write(const std::string& folder)
{
    netpbm_write(folder + "/p.ppm", 3, 255, colour_sample);
    netpbm_write(folder + "/p.pgm", 1, 255, grey_at(255));
    netpbm_write(folder + "/p16.ppm", 3, 65535, deep_sample);
    netpbm_write(folder + "/p12.ppm", 3, 4095, [](int x, int y, int c) { return deep_sample(x, y, c) >> 4; });
    for (unsigned maxval : {1u, 3u, 15u, 1023u, 4095u, 65535u})
        netpbm_write(folder + "/g" + std::to_string(maxval) + ".pgm", 1, maxval, grey_at(maxval));
    netpbm_write(folder + "/pa.pam", 4, 255,
                 [](int x, int y, int c) { return c == 3 ? alpha_sample(x, y) : colour_sample(x, y, c); });
    netpbm_write(folder + "/pa16.pam", 4, 65535, [](int x, int y, int c) {
        return c == 3 ? alpha_sample(x, y) * 257 + 3 : deep_sample(x, y, c);
    });
    netpbm_write(folder + "/ga.pam", 2, 255,
                 [](int x, int y, int c) { return c == 1 ? alpha_sample(x, y) : grey_at(255)(x, y, 0); });
    netpbm_write(folder + "/a.pgm", 1, 255, [](int x, int y, int) { return alpha_sample(x, y); });
    netpbm_write(folder + "/ga16.pam", 2, 65535,
                 [](int x, int y, int c) { return c == 1 ? alpha_sample(x, y) * 251 : grey_at(65535)(x, y, 0); });
    // Planes of bytes for opj_compress's raw input: more than any layout
    // of three components needs.
    std::vector<std::uint8_t> raw;
    for (int i = 0; i < 6 * WIDTH * HEIGHT; ++i)
        raw.push_back(static_cast<std::uint8_t>(i * 7 + i / WIDTH * 3));
    file_write(folder + "/samples.raw", raw);
    for (unsigned count : {2u, 4u, 16u, 200u})
        netpbm_write(folder + "/k" + std::to_string(count) + ".ppm", 3, 255, colours_of(count));
}

// A file written by encode (its fields: {out} the file, {d} the folder of
// the inputs), maybe changed by edit, read by us and by the reference.
struct Variant {
    std::string name;
    std::string encode;
    std::function<void(std::vector<std::uint8_t>&)> edit;
};

std::string fields_fill(std::string command, const std::string& folder, const std::string& out)
{
    return placeholders_filled(std::move(command),
                               {{"@IM", IMAGEMAGICK}, {"{out}", shell_quote(out)}, {"{d}", shell_quote(folder)}});
}

// ImageMagick is told which files are TGA, which has no signature, and
// to place the rows by the file's origin, which it otherwise leaves to
// the writer of the picture.
// djpeg ends with status 2 when it warned, as it does on damaged data.
enum class Decoder { TIFF2RGBA, DJPEG, DJPEG_WARNING, PNGTOPNM, OPENJPEG, IMAGEMAGICK, IMAGEMAGICK_TGA };

std::string decoder_command(Decoder decoder, const std::string& file, const std::string& reference)
{
    switch (decoder) {
    case Decoder::TIFF2RGBA:
        return tiff2rgba_command(file, reference);
    case Decoder::DJPEG:
        return printed_to("djpeg " + shell_quote(file), reference);
    case Decoder::DJPEG_WARNING:
        return printed_to("( djpeg " + shell_quote(file) + "; [ $? -le 2 ] )", reference);
    case Decoder::PNGTOPNM:
        return printed_to("pngtopnm " + shell_quote(file), reference);
    case Decoder::OPENJPEG:
        return j2k_reference_command(file, reference);
    case Decoder::IMAGEMAGICK:
    case Decoder::IMAGEMAGICK_TGA:
        break;
    }
    const std::string coder = decoder == Decoder::IMAGEMAGICK_TGA ? "TGA:" : "";
    const std::string auto_orient = decoder == Decoder::IMAGEMAGICK_TGA ? " -auto-orient" : "";
    return printed_to(IMAGEMAGICK + " " + shell_quote(coder + file + "[0]") + auto_orient + " -alpha off -depth 16 ppm:-",
                      reference);
}

bool decoder_read(Decoder decoder, const std::string& file, const std::string& reference, RgbPicture& picture)
{
    if (decoder == Decoder::OPENJPEG)
        return j2k_reference_read(file, reference, picture);
    return reference_read(reference, picture);
}

class IndependentEncoders : public ::testing::Test {
protected:
    void SetUp() override
    {
        readers_set_up();
        folder_ = scratch_folder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder_);
        inputs_write(folder_);
    }

    // Runs prepare (commands that write what several variants start from),
    // writes every variant in one shell, edits them, makes every reference
    // in a second one, then reads and compares each.
    void variants_check(const std::vector<Variant>& variants, Decoder decoder,
                        const std::vector<std::string>& prepare = {})
    {
        ASSERT_FALSE(variants.empty());
        commands_run_all(prepare, folder_ + "/prepare.sh");
        std::vector<std::string> encodes;
        std::vector<std::string> files;
        for (std::size_t i = 0; i < variants.size(); ++i) {
            files.push_back(folder_ + "/variant" + std::to_string(i));
            std::filesystem::remove(files.back());
            encodes.push_back("( " + fields_fill(variants[i].encode, folder_, files.back()) + " ) || rm -f " +
                              shell_quote(files.back()));
        }
        commands_run_all(encodes, folder_ + "/encode.sh");

        std::vector<std::string> references;
        std::vector<std::string> decodes;
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (variants[i].edit) {
                std::vector<std::uint8_t> bytes = file_bytes(files[i]);
                variants[i].edit(bytes);
                file_write(files[i], bytes);
            }
            references.push_back(files[i] + ".reference");
            std::filesystem::remove(references.back());
            decodes.push_back(reference_command(variants[i].name, files[i], references.back(),
                                                decoder_command(decoder, files[i], references.back())));
        }
        commands_run_all(decodes, folder_ + "/decode.sh");

        for (std::size_t i = 0; i < variants.size(); ++i) {
            SCOPED_TRACE(variants[i].name + ": " + variants[i].encode);
            if (!std::filesystem::exists(files[i]) || std::filesystem::file_size(files[i]) == 0) {
                ADD_FAILURE() << "the encoder wrote nothing";
                continue;
            }
            RgbPicture ours;
            const bool loaded = picture_load_file(files[i], ours);
            const IntendedDifference* entry = intended_difference(variants[i].name);
            RgbPicture reference;
            const bool referenced = entry && entry->reference ? reference_read(references[i], reference)
                                                              : decoder_read(decoder, files[i], references[i], reference);
            reading_check(variants[i].name, loaded, ours, referenced, reference);
        }
        // Every table entry for this format names a variant written here.
        const std::string prefix = variants.front().name.substr(0, variants.front().name.find('/') + 1);
        for (const IntendedDifference* entry : intended_differences_under(prefix)) {
            const bool seen = std::any_of(variants.begin(), variants.end(),
                                          [&](const Variant& v) { return entry_names(*entry, v.name); });
            EXPECT_TRUE(seen) << entry->file << " is listed but not written";
        }
    }

    std::string folder_;
};

TEST_F(IndependentEncoders, TiffVariantsMatchTiff2rgba)
{
    // The bases, each written plainly, then copied by tiffcp into every
    // compression and layout that suits its samples.
    struct Base {
        const char* name;
        const char* write;  // writes {out}, the base of this name in the folder
        int bits;           // per sample
        bool several;       // more than one sample a pixel
        bool jpeg;          // 8-bit grey or RGB
    };
    static const Base BASES[] = {
        {"rgb8", "pnmtotiff -truecolor {d}/p.ppm > {out}", 8, true, true},
        {"grey8", "pnmtotiff {d}/p.pgm > {out}", 8, false, true},
        {"grey8-miniswhite", "pnmtotiff -miniswhite {d}/p.pgm > {out}", 8, false, false},
        {"grey4", "pnmtotiff {d}/g15.pgm > {out}", 4, false, false},
        {"grey2", "pnmtotiff {d}/g3.pgm > {out}", 2, false, false},
        {"bilevel", "pnmtotiff {d}/g1.pgm > {out}", 1, false, false},
        {"palette8", "pnmtotiff {d}/k200.ppm > {out}", 8, false, false},
        {"palette4", "pnmtotiff -indexbits=4 {d}/k16.ppm > {out}", 4, false, false},
        {"rgb16", "pnmtotiff {d}/p16.ppm > {out}", 16, true, false},
        {"grey16", "pnmtotiff {d}/g65535.pgm > {out}", 16, false, false},
        {"rgba8-associated", "@IM {d}/pa.pam -define tiff:alpha=associated -compress none TIFF:{out}", 8, true,
         false},
        {"grey-alpha8-associated", "@IM {d}/ga.pam -define tiff:alpha=associated -compress none TIFF:{out}", 8,
         true, false},
        {"rgba16-associated", "@IM {d}/pa16.pam -define tiff:alpha=associated -compress none TIFF:{out}", 16,
         true, false},
        {"rgba8-unassociated", "@IM {d}/pa.pam -define tiff:alpha=unassociated -compress none TIFF:{out}", 8,
         true, false},
        {"cmyk8", "@IM {d}/p.ppm -colorspace CMYK -compress none TIFF:{out}", 8, true, false},
    };
    struct Layout {
        const char* name;
        const char* options;
    };
    // JPEG strips hold whole rows of 16-pixel blocks.
    static const Layout LAYOUTS[] = {
        {"strips", "-r 5"},
        {"tiles", "-t -w 16 -l 16"},
    };
    std::vector<Variant> variants;
    std::vector<std::string> bases;
    for (const Base& base : BASES) {
        const std::string base_file = std::string("{d}/") + base.name + ".tif";
        bases.push_back(fields_fill(base.write, folder_, folder_ + "/" + base.name + ".tif"));
        std::vector<std::string> compressions = {"none", "lzw", "zip", "packbits", "lzma", "zstd"};
        // The horizontal predictor takes 8- and 16-bit samples only.
        if (base.bits >= 8)
            compressions.insert(compressions.end(), {"lzw:2", "zip:2"});
        if (base.bits == 1)
            compressions.insert(compressions.end(), {"g3", "g3:2d", "g4"});
        if (base.jpeg)
            compressions.insert(compressions.end(), {"jpeg", "jpeg:r"});
        for (const Layout& layout : LAYOUTS) {
            const bool strips = std::string(layout.name) == "strips";
            for (const std::string& compression : compressions) {
                const std::string options = strips && compression.compare(0, 4, "jpeg") == 0 ? "-r 16" : layout.options;
                variants.push_back({std::string("tiff/") + base.name + "-" + layout.name + "-" + compression,
                                    "tiffcp -c " + compression + " " + options + " " + base_file + " {out}",
                                    nullptr});
            }
            // tiffcp separates 8-bit samples only.
            if (base.several && base.bits == 8) {
                for (const char* compression : {"none", "lzw"}) {
                    variants.push_back({std::string("tiff/") + base.name + "-" + layout.name + "-separate-" +
                                            compression,
                                        std::string("tiffcp -p separate -c ") + compression + " " + layout.options + " " +
                                            base_file + " {out}",
                                        nullptr});
                }
            }
        }
    }
    // 16-bit planes, which tiffcp does not separate; byte order, BigTIFF,
    // the whole image in one strip or in one tile larger than it,
    // orientations, and Deflate under its old code.
    static const char* const SINGLE[][2] = {
        {"tiff/rgb16-separate", "@IM {d}/p16.ppm -depth 16 -interlace plane -compress zip TIFF:{out}"},
        {"tiff/rgba16-associated-separate",
         "@IM {d}/pa16.pam -depth 16 -interlace plane -define tiff:alpha=associated TIFF:{out}"},
        {"tiff/rgb8-big-endian", "tiffcp -B -c lzw {d}/rgb8.tif {out}"},
        {"tiff/rgb16-big-endian-tiles", "tiffcp -B -t -w 16 -l 16 {d}/rgb16.tif {out}"},
        {"tiff/rgb8-bigtiff", "tiffcp -8 -c zip {d}/rgb8.tif {out}"},
        {"tiff/rgb8-one-strip", "tiffcp -s -r 100 {d}/rgb8.tif {out}"},
        {"tiff/rgb8-one-tile-beyond-both-edges", "tiffcp -c none -t -w 48 -l 32 {d}/rgb8.tif {out}"},
        {"tiff/rgb8-orientation-2", "tiffcp {d}/rgb8.tif {out} && tiffset -s 274 2 {out}"},
        {"tiff/rgb8-orientation-3", "tiffcp {d}/rgb8.tif {out} && tiffset -s 274 3 {out}"},
        {"tiff/rgb8-orientation-4", "tiffcp {d}/rgb8.tif {out} && tiffset -s 274 4 {out}"},
        {"tiff/rgb8-orientation-5", "tiffcp {d}/rgb8.tif {out} && tiffset -s 274 5 {out}"},
        {"tiff/rgb8-orientation-8", "tiffcp {d}/rgb8.tif {out} && tiffset -s 274 8 {out}"},
        {"tiff/rgb8-deflate-32946", "tiffcp -c zip {d}/rgb8.tif {out} && tiffset -s 259 32946 {out}"},
    };
    for (const auto& variant : SINGLE)
        variants.push_back({variant[0], variant[1], nullptr});
    variants_check(variants, Decoder::TIFF2RGBA, bases);
}

// The Adobe segment (APP14) taken out, as some copies of a CMYK file
// lose it: the four components are then read as CMYK whatever they hold.
void adobe_segment_drop(std::vector<std::uint8_t>& jpeg)
{
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xEE) {
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
            return;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no Adobe segment";
}

TEST_F(IndependentEncoders, JpegVariantsMatchDjpeg)
{
    static const char* const VARIANTS[][2] = {
        {"jpeg/baseline", "cjpeg -quality 90 {d}/p.ppm > {out}"},
        {"jpeg/quality-100", "cjpeg -quality 100 {d}/p.ppm > {out}"},
        {"jpeg/quality-5", "cjpeg -quality 5 {d}/p.ppm > {out}"},
        {"jpeg/optimised", "cjpeg -optimize {d}/p.ppm > {out}"},
        {"jpeg/float-dct", "cjpeg -dct float {d}/p.ppm > {out}"},
        {"jpeg/smoothed", "cjpeg -smooth 30 {d}/p.ppm > {out}"},
        {"jpeg/progressive", "cjpeg -progressive {d}/p.ppm > {out}"},
        {"jpeg/grey", "cjpeg {d}/p.pgm > {out}"},
        {"jpeg/grey-progressive", "cjpeg -progressive {d}/p.pgm > {out}"},
        {"jpeg/greyscale-from-colour", "cjpeg -grayscale {d}/p.ppm > {out}"},
        {"jpeg/rgb", "cjpeg -rgb {d}/p.ppm > {out}"},
        {"jpeg/sampled-1x1", "cjpeg -sample 1x1 {d}/p.ppm > {out}"},
        {"jpeg/sampled-2x1", "cjpeg -sample 2x1 {d}/p.ppm > {out}"},
        {"jpeg/sampled-1x2", "cjpeg -sample 1x2 {d}/p.ppm > {out}"},
        {"jpeg/sampled-2x2", "cjpeg -sample 2x2 {d}/p.ppm > {out}"},
        {"jpeg/sampled-4x1", "cjpeg -sample 4x1 {d}/p.ppm > {out}"},
        {"jpeg/restart-every-row", "cjpeg -restart 1 {d}/p.ppm > {out}"},
        {"jpeg/restart-every-3-blocks", "cjpeg -restart 3B {d}/p.ppm > {out}"},
        {"jpeg/arithmetic", "cjpeg -arithmetic {d}/p.ppm > {out}"},
        {"jpeg/arithmetic-progressive", "cjpeg -arithmetic -progressive {d}/p.ppm > {out}"},
        {"jpeg/jpegtran-progressive", "cjpeg {d}/p.ppm | jpegtran -progressive > {out}"},
        {"jpeg/jpegtran-rotated", "cjpeg {d}/p.ppm | jpegtran -rotate 90 > {out}"},
        {"jpeg/imagemagick-cmyk", "@IM {d}/p.ppm -colorspace CMYK -quality 95 JPG:{out}"},
        {"jpeg/imagemagick-cmyk-progressive", "@IM {d}/p.ppm -colorspace CMYK -interlace JPEG JPG:{out}"},
        {"jpeg/imagemagick-grey", "@IM {d}/p.pgm -quality 80 JPG:{out}"},
    };
    std::vector<Variant> variants;
    for (const auto& variant : VARIANTS)
        variants.push_back({variant[0], variant[1], nullptr});
    // Four components, arithmetic-coded and progressive, with and without
    // the Adobe segment: djpeg reads the samples as Adobe writes them,
    // 255 minus the ink, in both.
    const std::string cmyk = "@IM {d}/p.ppm -colorspace CMYK -quality 90 JPG:- | jpegtran ";
    variants.push_back({"jpeg/cmyk-arithmetic", cmyk + "-arithmetic > {out}", nullptr});
    variants.push_back({"jpeg/cmyk-arithmetic-progressive", cmyk + "-arithmetic -progressive > {out}", nullptr});
    variants.push_back({"jpeg/cmyk-no-adobe-segment", cmyk + "> {out}", adobe_segment_drop});
    variants.push_back({"jpeg/cmyk-arithmetic-progressive-no-adobe-segment", cmyk + "-arithmetic -progressive > {out}",
                        adobe_segment_drop});
    variants_check(variants, Decoder::DJPEG);
}

// Where the scan-th scan (from 0) starts with its marker, and where its
// entropy-coded data start and end; all 0 when there is no such scan.
struct ScanBytes {
    std::size_t marker = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

ScanBytes scan_bytes(const std::vector<std::uint8_t>& jpeg, int scan)
{
    std::size_t at = 2;
    for (int seen = -1; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return {};
        const std::size_t marker_at = at;
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        const std::size_t start = at;
        // Data bytes, stuffed zeros and restart markers belong to the scan.
        while (at + 1 < jpeg.size() &&
               !(jpeg[at] == 0xFF && jpeg[at + 1] != 0x00 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
            ++at;
        if (++seen == scan)
            return {marker_at, start, at};
    }
    return {};
}

std::pair<std::size_t, std::size_t> scan_data(const std::vector<std::uint8_t>& jpeg, int scan)
{
    const ScanBytes bytes = scan_bytes(jpeg, scan);
    return {bytes.start, bytes.end};
}

// A data byte about a fraction of the way into the scan's data, away from
// any FF so that no marker is made or broken.
std::size_t data_byte_at(const std::vector<std::uint8_t>& jpeg, int scan, double fraction)
{
    const auto [start, end] = scan_data(jpeg, scan);
    EXPECT_LT(start + 8, end) << "no data in scan " << scan;
    if (start + 8 >= end)
        return 0;
    std::size_t at = start + static_cast<std::size_t>(static_cast<double>(end - start) * fraction);
    while (at + 2 < end && (jpeg[at - 1] == 0xFF || jpeg[at] == 0xFF || jpeg[at] == 0x00 || jpeg[at + 1] == 0xFF))
        ++at;
    return at;
}

std::function<void(std::vector<std::uint8_t>&)> byte_flipped(int scan, double fraction)
{
    return [scan, fraction](std::vector<std::uint8_t>& jpeg) {
        const std::size_t at = data_byte_at(jpeg, scan, fraction);
        if (at != 0)
            jpeg[at] ^= jpeg[at] == 0xF0 ? 0x01 : 0x0F;
    };
}

std::function<void(std::vector<std::uint8_t>&)> byte_lost(int scan, double fraction)
{
    return [scan, fraction](std::vector<std::uint8_t>& jpeg) {
        const std::size_t at = data_byte_at(jpeg, scan, fraction);
        if (at != 0)
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    };
}

// The second half of the restart interval a fraction of the way into the
// scan's data gone: the decoder runs into the next restart marker early.
std::function<void(std::vector<std::uint8_t>&)> interval_half_lost(int scan, double fraction)
{
    return [scan, fraction](std::vector<std::uint8_t>& jpeg) {
        const auto [start, end] = scan_data(jpeg, scan);
        const std::size_t inside = data_byte_at(jpeg, scan, fraction);
        std::size_t first = inside;
        while (first > start && !(jpeg[first - 2] == 0xFF && jpeg[first - 1] >= 0xD0 && jpeg[first - 1] <= 0xD7))
            --first;
        std::size_t last = inside;
        while (last + 1 < end && !(jpeg[last] == 0xFF && jpeg[last + 1] >= 0xD0 && jpeg[last + 1] <= 0xD7))
            ++last;
        ASSERT_LT(first + 8, last) << "no restart interval of some length there";
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>((first + last) / 2), jpeg.begin() + static_cast<std::ptrdiff_t>(last));
    };
}

// The last bytes of a scan's data gone: the scan ends early, the next
// starts as written.
std::function<void(std::vector<std::uint8_t>&)> scan_end_lost(int scan, std::size_t bytes)
{
    return [scan, bytes](std::vector<std::uint8_t>& jpeg) {
        const auto [start, end] = scan_data(jpeg, scan);
        ASSERT_LT(start + bytes, end);
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(end - bytes), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    };
}

// The scan sent again right after itself, header and data: libjpeg warns
// of a progression that goes back and decodes the same coefficients again.
std::function<void(std::vector<std::uint8_t>&)> scan_sent_twice(int scan)
{
    return [scan](std::vector<std::uint8_t>& jpeg) {
        const ScanBytes bytes = scan_bytes(jpeg, scan);
        ASSERT_LT(bytes.start, bytes.end);
        const std::vector<std::uint8_t> copy(jpeg.begin() + static_cast<std::ptrdiff_t>(bytes.marker),
                                             jpeg.begin() + static_cast<std::ptrdiff_t>(bytes.end));
        jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(bytes.end), copy.begin(), copy.end());
    };
}

// Real pictures damaged in one place, and valid files with long or unusual
// scan scripts: everything libjpeg makes of them is shown, as djpeg shows
// it. A damaged restart interval leaves the rows below it whole, a damaged
// scan the scans after it.
TEST_F(IndependentEncoders, DamagedAndLongScriptJpegsMatchDjpeg)
{
    // Ten spectral bands of every component, each sent at bit 1 and then
    // refined: 62 scans. Ten scans each of two bands of a grey picture,
    // one bit at a time, after three DC scans: 23.
    const std::string bands[] = {"1-1", "2-2", "3-3", "4-5", "6-8", "9-12", "13-18", "19-27", "28-40", "41-63"};
    std::string colour_script = "0,1,2: 0-0, 0, 1;\n0,1,2: 0-0, 1, 0;\n";
    for (const char* component : {"0", "1", "2"}) {
        for (const std::string& band : bands)
            colour_script += std::string(component) + ": " + band + ", 0, 1;\n";
        for (const std::string& band : bands)
            colour_script += std::string(component) + ": " + band + ", 1, 0;\n";
    }
    std::string grey_script = "0: 0-0, 0, 2;\n0: 0-0, 2, 1;\n0: 0-0, 1, 0;\n";
    for (const std::string band : {"1-9", "10-63"}) {
        grey_script += "0: " + band + ", 0, 9;\n";
        for (int bit = 9; bit > 0; --bit)
            grey_script += "0: " + band + ", " + std::to_string(bit) + ", " + std::to_string(bit - 1) + ";\n";
    }
    file_write(folder_ + "/colour.scans", std::vector<std::uint8_t>(colour_script.begin(), colour_script.end()));
    file_write(folder_ + "/grey.scans", std::vector<std::uint8_t>(grey_script.begin(), grey_script.end()));
    const std::string components_script = "0;\n1;\n2;\n";
    file_write(folder_ + "/components.scans",
               std::vector<std::uint8_t>(components_script.begin(), components_script.end()));
    const std::string large = "pamscale 4 {d}/p.ppm";
    std::vector<Variant> variants = {
        {"jpeg/scans-62-colour", "cjpeg {d}/p.ppm | jpegtran -scans {d}/colour.scans > {out}", nullptr},
        {"jpeg/scans-23-grey", "cjpeg {d}/p.pgm | jpegtran -scans {d}/grey.scans > {out}", nullptr},
        {"jpeg/scan-per-component", "cjpeg {d}/p.ppm | jpegtran -scans {d}/components.scans > {out}", nullptr},
        {"jpeg/restart-interval-byte-flipped", large + " | cjpeg -restart 3B > {out}", byte_flipped(0, 0.3)},
        {"jpeg/restart-interval-byte-lost", large + " | cjpeg -restart 3B > {out}", byte_lost(0, 0.3)},
        {"jpeg/restart-interval-half-lost", large + " | cjpeg -restart 1 > {out}", interval_half_lost(0, 0.3)},
        {"jpeg/arithmetic-restart-byte-flipped", large + " | cjpeg -arithmetic -restart 3B > {out}",
         byte_flipped(0, 0.3)},
        {"jpeg/progressive-first-scan-cut", large + " | cjpeg -progressive > {out}", scan_end_lost(0, 40)},
        {"jpeg/progressive-second-scan-byte-flipped", large + " | cjpeg -progressive > {out}", byte_flipped(1, 0.2)},
        {"jpeg/progressive-first-scan-sent-twice", large + " | cjpeg -progressive > {out}", scan_sent_twice(0)},
        {"jpeg/grey-progressive-first-scan-sent-twice", "cjpeg -progressive {d}/p.pgm > {out}", scan_sent_twice(0)},
        {"jpeg/scan-per-component-luma-byte-flipped",
         large + " | cjpeg | jpegtran -scans {d}/components.scans > {out}", byte_flipped(0, 0.2)},
    };
    variants_check(variants, Decoder::DJPEG_WARNING);
}

TEST_F(IndependentEncoders, PngVariantsMatchPngtopnm)
{
    static const char* const VARIANTS[][2] = {
        {"png/grey1", "pnmtopng {i} {d}/g1.pgm > {out}"},
        {"png/grey2", "pnmtopng {i} {d}/g3.pgm > {out}"},
        {"png/grey4", "pnmtopng {i} {d}/g15.pgm > {out}"},
        {"png/grey8", "pnmtopng {i} {d}/p.pgm > {out}"},
        {"png/grey16", "pnmtopng {i} {d}/g65535.pgm > {out}"},
        {"png/palette1", "pnmtopng {i} {d}/k2.ppm > {out}"},
        {"png/palette2", "pnmtopng {i} {d}/k4.ppm > {out}"},
        {"png/palette4", "pnmtopng {i} {d}/k16.ppm > {out}"},
        {"png/palette8", "pnmtopng {i} {d}/k200.ppm > {out}"},
        {"png/rgb8", "pnmtopng {i} {d}/p.ppm > {out}"},
        {"png/rgb16", "pnmtopng {i} {d}/p16.ppm > {out}"},
        {"png/grey-alpha8", "pnmtopng {i} -alpha={d}/a.pgm {d}/p.pgm > {out}"},
        {"png/rgba8", "pnmtopng {i} -alpha={d}/a.pgm {d}/p.ppm > {out}"},
        {"png/grey-alpha16", "@IM {d}/ga16.pam {im} PNG:{out}"},
        {"png/rgba16", "@IM {d}/pa16.pam {im} PNG64:{out}"},
        {"png/grey-transparent", "pnmtopng {i} -transparent '#000000' {d}/p.pgm > {out}"},
        {"png/rgb-transparent", "pnmtopng {i} -transparent '#c8285a' {d}/p.ppm > {out}"},
        {"png/palette-transparent", "pnmtopng {i} -transparent '#0bc8ff' {d}/k16.ppm > {out}"},
        {"png/imagemagick-palette-alpha", "@IM {d}/pa.pam {im} -colors 40 PNG8:{out}"},
        {"png/gamma", "pnmtopng {i} -gamma 0.45 {d}/p.ppm > {out}"},
    };
    // {i} is pnmtopng's interlace option, {im} ImageMagick's.
    std::vector<Variant> variants;
    for (const bool interlaced : {false, true}) {
        for (const auto& variant : VARIANTS) {
            // {im} first: {i} is the start of it.
            const std::string command = placeholders_filled(
                variant[1], {{"{im}", interlaced ? "-interlace PNG" : ""}, {"{i}", interlaced ? "-interlace" : ""}});
            variants.push_back({std::string(variant[0]) + (interlaced ? "-interlaced" : ""), command, nullptr});
        }
    }
    variants_check(variants, Decoder::PNGTOPNM);
}

TEST_F(IndependentEncoders, Jpeg2000VariantsMatchOpenJpeg)
{
    // Options of opj_compress and its input; -n 3 since the pictures are
    // too small for the default number of resolutions.
    static const char* const VARIANTS[][2] = {
        {"j2k/rgb8", "-i {d}/p.ppm"},
        {"j2k/rgb8-lossy", "-r 30 -i {d}/p.ppm"},
        {"j2k/rgb8-irreversible", "-I -r 10 -i {d}/p.ppm"},
        {"j2k/rgb8-layers", "-r 40,20,10 -i {d}/p.ppm"},
        {"j2k/rgb8-no-colour-transform", "-mct 0 -i {d}/p.ppm"},
        {"j2k/rgb8-one-resolution", "-i {d}/p.ppm -n 1"},
        {"j2k/rgb8-tiles", "-t 16,16 -i {d}/p.ppm"},
        {"j2k/rgb8-tiles-offset", "-t 16,16 -d 3,5 -T 1,2 -i {d}/p.ppm"},
        {"j2k/rgb8-image-offset", "-d 3,5 -i {d}/p.ppm"},
        {"j2k/rgb8-precincts", "-c [16,16],[16,16] -i {d}/p.ppm"},
        {"j2k/rgb8-code-blocks", "-b 8,8 -i {d}/p.ppm"},
        {"j2k/rgb8-code-block-modes", "-M 63 -i {d}/p.ppm"},
        {"j2k/rgb8-sop-eph", "-SOP -EPH -i {d}/p.ppm"},
        {"j2k/rgb8-rlcp", "-p RLCP -i {d}/p.ppm"},
        {"j2k/rgb8-rpcl", "-p RPCL -i {d}/p.ppm"},
        {"j2k/rgb8-pcrl", "-p PCRL -i {d}/p.ppm"},
        {"j2k/rgb8-cprl", "-p CPRL -i {d}/p.ppm"},
        {"j2k/rgb8-subsampled-2x2", "-s 2,2 -i {d}/p.ppm"},
        {"j2k/rgb8-subsampled-2x1", "-s 2,1 -i {d}/p.ppm"},
        {"j2k/rgb16-subsampled-offset", "-s 2,2 -d 3,5 -i {d}/p16.ppm"},
        {"j2k/rgb8-subsampled-first-component", "-F 37,23,3,8,u@2x1:1x1:1x1 -i {d}/samples.raw"},
        {"j2k/rgb8-subsampled-down", "-F 37,23,3,8,u@1x1:1x2:1x2 -i {d}/samples.raw"},
        {"j2k/grey-signed8", "-F 37,23,1,8,s@1x1 -i {d}/samples.raw"},
        {"j2k/grey-signed12", "-F 37,23,1,12,s@1x1 -i {d}/samples.raw"},
        {"j2k/rgb-signed8", "-F 37,23,3,8,s@1x1:1x1:1x1 -i {d}/samples.raw"},
        {"j2k/grey1", "-i {d}/g1.pgm"},
        {"j2k/grey2", "-i {d}/g3.pgm"},
        {"j2k/grey4", "-i {d}/g15.pgm"},
        {"j2k/grey8", "-i {d}/p.pgm"},
        {"j2k/grey10", "-i {d}/g1023.pgm"},
        {"j2k/grey12", "-i {d}/g4095.pgm"},
        {"j2k/grey16", "-i {d}/g65535.pgm"},
        {"j2k/rgb12", "-i {d}/p12.ppm"},
        {"j2k/rgb16", "-i {d}/p16.ppm"},
        {"j2k/grey-alpha", "-i {d}/ga.pam"},
        {"j2k/rgba", "-i {d}/pa.pam"},
        {"j2k/rgba16", "-i {d}/pa16.pam"},
    };
    std::vector<Variant> variants;
    for (const auto& variant : VARIANTS) {
        variants.push_back({variant[0],
                            std::string("opj_compress -n 3 ") + variant[1] + " -o {out}.j2k && mv {out}.j2k {out}",
                            nullptr});
    }
    variants_check(variants, Decoder::OPENJPEG);
}

// Fields of BMP and TGA headers, changed in copies to make the variants no
// tool writes; the reference reads the changed copy too.
void bmp_height_negate(std::vector<std::uint8_t>& bytes)
{
    ASSERT_GE(bytes.size(), 26u);
    std::uint32_t height = bytes[22] | bytes[23] << 8 | bytes[24] << 16 | static_cast<std::uint32_t>(bytes[25]) << 24;
    height = ~height + 1;
    for (int i = 0; i < 4; ++i)
        bytes[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
}

void tga_descriptor_flip(std::vector<std::uint8_t>& bytes, std::uint8_t bits)
{
    ASSERT_GE(bytes.size(), 18u);
    bytes[17] ^= bits;
}

TEST_F(IndependentEncoders, BmpVariantsMatchImageMagick)
{
    std::vector<Variant> variants = {
        {"bmp/windows-24", "ppmtobmp {d}/p.ppm > {out}", nullptr},
        {"bmp/windows-8", "ppmtobmp -bpp 8 {d}/k200.ppm > {out}", nullptr},
        {"bmp/windows-4", "ppmtobmp -bpp 4 {d}/k16.ppm > {out}", nullptr},
        {"bmp/windows-1", "ppmtobmp -bpp 1 {d}/k2.ppm > {out}", nullptr},
        {"bmp/os2-24", "ppmtobmp -os2 {d}/p.ppm > {out}", nullptr},
        {"bmp/os2-8", "ppmtobmp -os2 -bpp 8 {d}/k200.ppm > {out}", nullptr},
        {"bmp/os2-4", "ppmtobmp -os2 -bpp 4 {d}/k16.ppm > {out}", nullptr},
        {"bmp/os2-1", "ppmtobmp -os2 -bpp 1 {d}/k2.ppm > {out}", nullptr},
        {"bmp/imagemagick-v2-8", "@IM {d}/k200.ppm -type Palette BMP2:{out}", nullptr},
        {"bmp/imagemagick-v3-24", "@IM {d}/p.ppm BMP3:{out}", nullptr},
        {"bmp/imagemagick-v5-24", "@IM {d}/p.ppm BMP:{out}", nullptr},
        {"bmp/imagemagick-v5-32-alpha", "@IM {d}/pa.pam BMP:{out}", nullptr},
        {"bmp/imagemagick-rle8", "@IM {d}/k200.ppm -compress RLE BMP3:{out}", nullptr},
        {"bmp/imagemagick-rle8-16-colours", "@IM {d}/k16.ppm -compress RLE BMP3:{out}", nullptr},
        {"bmp/imagemagick-565", "@IM {d}/p.ppm -define bmp:subtype=RGB565 BMP:{out}", nullptr},
        {"bmp/imagemagick-555", "@IM {d}/p.ppm -define bmp:subtype=RGB555 BMP:{out}", nullptr},
        {"bmp/imagemagick-4444", "@IM {d}/pa.pam -define bmp:subtype=ARGB4444 BMP:{out}", nullptr},
        {"bmp/imagemagick-1555", "@IM {d}/pa.pam -define bmp:subtype=ARGB1555 BMP:{out}", nullptr},
    };
    for (const char* name : {"windows-24", "windows-8", "windows-4", "windows-1", "imagemagick-v5-32-alpha",
                             "imagemagick-565"}) {
        const auto base = std::find_if(variants.begin(), variants.end(),
                                       [&](const Variant& v) { return v.name == std::string("bmp/") + name; });
        variants.push_back({std::string("bmp/top-down-") + name, base->encode, bmp_height_negate});
    }
    variants_check(variants, Decoder::IMAGEMAGICK);
}

TEST_F(IndependentEncoders, TgaVariantsMatchImageMagick)
{
    std::vector<Variant> variants = {
        {"tga/24", "pamtotga -rgb -norle {d}/p.ppm > {out}", nullptr},
        {"tga/24-rle", "pamtotga -rgb {d}/p.ppm > {out}", nullptr},
        {"tga/32", "pamtotga -norle {d}/pa.pam > {out}", nullptr},
        {"tga/32-rle", "pamtotga {d}/pa.pam > {out}", nullptr},
        {"tga/imagemagick-24-top-first", "@IM {d}/p.ppm -orient TopLeft TGA:{out}", nullptr},
        {"tga/imagemagick-24-rle-top-first", "@IM {d}/p.ppm -orient TopLeft -compress RLE TGA:{out}", nullptr},
        {"tga/imagemagick-32-rle", "@IM {d}/pa.pam -compress RLE TGA:{out}", nullptr},
        {"tga/imagemagick-16", "@IM {d}/p.ppm -depth 5 TGA:{out}", nullptr},
        {"tga/imagemagick-16-rle", "@IM {d}/p.ppm -depth 5 -compress RLE TGA:{out}", nullptr},
        {"tga/grey", "pamtotga -mono -norle {d}/p.pgm > {out}", nullptr},
        {"tga/grey-rle", "pamtotga -mono {d}/p.pgm > {out}", nullptr},
        {"tga/colour-mapped", "pamtotga -cmap -norle {d}/k16.ppm > {out}", nullptr},
        {"tga/colour-mapped-rle", "pamtotga -cmap {d}/k16.ppm > {out}", nullptr},
    };
    struct Flip {
        const char* name;
        const char* base;
        std::uint8_t bits;  // of the image descriptor: 0x20 top row first, 0x10 right to left
    };
    static const Flip FLIPS[] = {
        {"tga/24-top-first", "tga/24", 0x20},
        {"tga/24-right-to-left", "tga/24", 0x10},
        {"tga/24-rle-right-to-left", "tga/24-rle", 0x10},
        {"tga/24-rle-top-first-right-to-left", "tga/24-rle", 0x30},
        {"tga/16-top-first", "tga/imagemagick-16", 0x20},
        {"tga/32-rle-top-first", "tga/32-rle", 0x20},
    };
    for (const Flip& flip : FLIPS) {
        const auto base = std::find_if(variants.begin(), variants.end(), [&](const Variant& v) { return v.name == flip.base; });
        const std::uint8_t bits = flip.bits;
        variants.push_back({flip.name, base->encode, [bits](std::vector<std::uint8_t>& bytes) { tga_descriptor_flip(bytes, bits); }});
    }
    variants_check(variants, Decoder::IMAGEMAGICK_TGA);
}

}  // namespace
