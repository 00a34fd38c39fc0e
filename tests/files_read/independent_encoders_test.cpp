// Files written at test time by other programs (ImageMagick, netpbm,
// libjpeg-turbo's, libtiff's and OpenJPEG's tools), read by us and by an
// independent decoder, pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "read_test_support.h"

namespace {

// The Debian package's program, named in full so no other convert is taken.
const std::string IMAGEMAGICK = "/usr/bin/convert";

class IndependentEncoders : public ::testing::Test {
protected:
    void SetUp() override { readers_set_up(); }
};

// An odd-sized picture with smooth ramps, hard edges and flat areas.
void pattern_write(const std::string& path, int width, int height)
{
    std::vector<std::uint8_t> bytes;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.assign(header.begin(), header.end());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool flat = x > width / 2 && y > height / 2;
            bytes.push_back(static_cast<std::uint8_t>(flat ? 200 : x * 255 / (width - 1)));
            bytes.push_back(static_cast<std::uint8_t>(flat ? 40 : y * 255 / (height - 1)));
            bytes.push_back(static_cast<std::uint8_t>(flat ? 90 : ((x / 4 + y / 4) % 2) * 255));
        }
    }
    file_write(path, bytes);
}

// libtiff's RGBA reader through its own tool, without the alpha channel.
constexpr const char* TIFF2RGBA = "tiff2rgba -n {out} {ref}.tif && tifftopnm {ref}.tif 2>/dev/null";

// {in} is the pattern (PPM), {grey} the same as a PGM, {out} the file
// written; the reference command prints a netpbm picture of {out}, or
// writes it to {ref} when it cannot print.
struct EncoderCase {
    const char* name;
    const char* encode;
    const char* reference;
    int reduced_bits[3];  // channels read as their high bits only (BMP 16-bit)
    int tolerance;
};

static const EncoderCase ENCODER_CASES[] = {
    {"cjpeg baseline", "cjpeg -quality 90 {in} > {out}", "djpeg {out}", {8, 8, 8}, 0},
    {"cjpeg progressive", "cjpeg -progressive {in} > {out}", "djpeg {out}", {8, 8, 8}, 0},
    {"cjpeg greyscale", "cjpeg -grayscale {in} > {out}", "djpeg {out}", {8, 8, 8}, 0},
    {"cjpeg 4:4:4, restarts", "cjpeg -sample 1x1 -restart 1 {in} > {out}", "djpeg {out}", {8, 8, 8}, 0},
    {"cjpeg arithmetic", "cjpeg -arithmetic {in} > {out}", "djpeg {out}", {8, 8, 8}, 0},
    {"ImageMagick CMYK JPEG", "@IM {in} -colorspace CMYK -quality 95 JPG:{out}",
     "@IM {out} -colorspace sRGB -depth 8 ppm:-", {8, 8, 8}, 1},
    {"pnmtopng", "pnmtopng {in} > {out}", "pngtopnm {out}", {8, 8, 8}, 0},
    {"pnmtopng interlaced", "pnmtopng -interlace {in} > {out}", "pngtopnm {out}", {8, 8, 8}, 0},
    {"ImageMagick palette PNG", "@IM {in} -colors 13 PNG8:{out}", "pngtopnm {out}", {8, 8, 8}, 0},
    {"ImageMagick 16-bit grey PNG", "@IM {grey} -depth 16 PNG:{out}", "pngtopnm {out}", {8, 8, 8}, 0},
    {"ImageMagick 16-bit RGBA PNG", "@IM {in} -alpha set -channel A -fx 'i%2' +channel -depth 16 PNG64:{out}",
     "pngtopnm {out}", {8, 8, 8}, 0},
    {"tiffcp LZW", "pnmtotiff {in} > {out}.base && tiffcp -c lzw {out}.base {out}", "tifftopnm {out}", {8, 8, 8}, 0},
    {"tiffcp Deflate with predictor", "pnmtotiff {in} > {out}.base && tiffcp -c zip:2 {out}.base {out}",
     "tifftopnm {out}", {8, 8, 8}, 0},
    {"tiffcp PackBits tiles, big-endian",
     "pnmtotiff {in} > {out}.base && tiffcp -B -c packbits -t -w 16 -l 16 {out}.base {out}", "tifftopnm {out}",
     {8, 8, 8}, 0},
    // Tiles reaching past the right and bottom edges, and one tile larger
    // than the whole picture, read as libtiff's own RGBA reader reads them.
    {"tiffcp uncompressed tiles", "pnmtotiff {in} > {out}.base && tiffcp -c none -t -w 16 -l 16 {out}.base {out}",
     TIFF2RGBA, {8, 8, 8}, 0},
    {"tiffcp LZW tiles", "pnmtotiff {in} > {out}.base && tiffcp -c lzw -t -w 16 -l 16 {out}.base {out}", TIFF2RGBA,
     {8, 8, 8}, 0},
    {"tiffcp Deflate tiles", "pnmtotiff {in} > {out}.base && tiffcp -c zip -t -w 16 -l 16 {out}.base {out}",
     TIFF2RGBA, {8, 8, 8}, 0},
    {"tiffcp one uncompressed tile beyond both edges",
     "pnmtotiff {in} > {out}.base && tiffcp -c none -t -w 48 -l 32 {out}.base {out}", TIFF2RGBA, {8, 8, 8}, 0},
    {"tiffcp separate planes", "pnmtotiff {in} > {out}.base && tiffcp -p separate {out}.base {out}",
     "tifftopnm {out}", {8, 8, 8}, 0},
    {"tiffcp grey", "pnmtotiff {grey} > {out}.base && tiffcp -c lzw {out}.base {out}", "tifftopnm {out}", {8, 8, 8},
     0},
    {"ImageMagick 16-bit TIFF", "@IM {in} -depth 16 -compress zip TIFF:{out}", "tifftopnm {out}", {8, 8, 8}, 0},
    // Transparent pixels keep their stored colours (tifftopnm multiplies
    // them by alpha, ImageMagick does not).
    {"ImageMagick TIFF with unassociated alpha",
     "@IM {in} -alpha set -channel A -fx 'i%2' +channel -define tiff:alpha=unassociated TIFF:{out}",
     "@IM {out} -alpha off -depth 8 ppm:-", {8, 8, 8}, 0},
    {"opj_compress lossless", "opj_compress -n 3 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}",
     "opj_decompress -i {out} -o {ref}.ppm >/dev/null && cat {ref}.ppm", {8, 8, 8}, 0},
    {"opj_compress lossy grey", "opj_compress -n 3 -r 20 -i {grey} -o {out}.j2k >/dev/null && mv {out}.j2k {out}",
     "opj_decompress -i {out} -o {ref}.pgm >/dev/null && cat {ref}.pgm", {8, 8, 8}, 0},
    {"opj_compress 12-bit grey",
     "pamdepth 4095 {grey} > {out}.pgm && opj_compress -n 3 -i {out}.pgm -o {out}.j2k >/dev/null && mv {out}.j2k {out}",
     "opj_decompress -i {out} -o {ref}.pgm >/dev/null && cat {ref}.pgm", {8, 8, 8}, 0},
    {"opj_compress subsampled", "opj_compress -n 3 -s 2,2 -i {in} -o {out}.j2k >/dev/null && mv {out}.j2k {out}",
     "opj_decompress -upsample -i {out} -o {ref}.ppm >/dev/null && cat {ref}.ppm", {8, 8, 8}, 0},
    {"pamtotga uncompressed", "pamtotga -rgb -norle {in} > {out}", "tgatoppm {out}", {8, 8, 8}, 0},
    {"pamtotga run-length", "pamtotga -rgb {in} > {out}", "tgatoppm {out}", {8, 8, 8}, 0},
    {"ImageMagick TGA run-length", "@IM {in} -compress RLE TGA:{out}", "tgatoppm {out}", {8, 8, 8}, 0},
    {"ppmtobmp 24-bit", "ppmtobmp {in} > {out}", "bmptopnm {out}", {8, 8, 8}, 0},
    {"ppmtobmp 8-bit palette", "pnmquant 200 {in} 2>/dev/null | ppmtobmp -bpp 8 > {out}", "bmptopnm {out}",
     {8, 8, 8}, 0},
    {"ppmtobmp 4-bit palette", "pnmquant 16 {in} 2>/dev/null | ppmtobmp -bpp 4 > {out}", "bmptopnm {out}",
     {8, 8, 8}, 0},
    {"ppmtobmp 1-bit palette", "pnmquant 2 {in} 2>/dev/null | ppmtobmp -bpp 1 > {out}", "bmptopnm {out}",
     {8, 8, 8}, 0},
    {"ppmtobmp OS/2", "pnmquant 16 {in} 2>/dev/null | ppmtobmp -os2 > {out}", "bmptopnm {out}", {8, 8, 8}, 0},
    // Its odd-width rows carry a padding pixel past their end, which
    // bmptopnm refuses to read.
    {"ImageMagick RLE8 BMP", "@IM {in} -colors 40 -compress RLE BMP3:{out}", "@IM {out} -depth 8 ppm:-", {8, 8, 8},
     0},
    {"ImageMagick 5-6-5 BMP", "@IM {in} -define bmp:subtype=RGB565 BMP:{out}", "@IM {out} -depth 8 ppm:-",
     {5, 6, 5}, 0},
    {"ImageMagick 32-bit BMP", "@IM {in} -alpha set BMP:{out}", "@IM {out} -alpha off -depth 8 ppm:-", {8, 8, 8},
     0},
};

std::string command_expand(std::string command, const std::string& folder, const std::string& out)
{
    const std::pair<std::string, std::string> fields[] = {
        {"@IM", IMAGEMAGICK},
        {"{in}", shell_quote(folder + "/pattern.ppm")},
        {"{grey}", shell_quote(folder + "/pattern.pgm")},
        {"{out}", shell_quote(out)},
        {"{ref}", shell_quote(out + ".reference")},
    };
    for (const auto& field : fields) {
        for (std::size_t at = command.find(field.first); at != std::string::npos; at = command.find(field.first, at))
            command.replace(at, field.first.size(), field.second);
    }
    return command;
}

TEST_F(IndependentEncoders, OurPixelsAreTheIndependentDecodersPixels)
{
    const std::string folder = scratch_folder();
    pattern_write(folder + "/pattern.ppm", 37, 23);
    ASSERT_EQ(command_run("ppmtopgm " + shell_quote(folder + "/pattern.ppm") + " > " +
                          shell_quote(folder + "/pattern.pgm")),
              0);
    int index = 0;
    for (const EncoderCase& c : ENCODER_CASES) {
        SCOPED_TRACE(c.name);
        const std::string out = folder + "/encoded" + std::to_string(index++);
        ASSERT_EQ(command_run(command_expand(c.encode, folder, out)), 0);
        RgbPicture ours;
        ASSERT_TRUE(picture_load_file(out, ours));
        PnmPicture pnm;
        ASSERT_TRUE(pnm_from_command(command_expand(c.reference, folder, out), pnm));
        RgbPicture reference = pnm_to_rgb(pnm, true);
        for (std::size_t i = 0; i < reference.pixels.size(); ++i)
            reference.pixels[i] &= static_cast<std::uint8_t>(0xFF << (8 - c.reduced_bits[i % 3]));
        const int difference = picture_difference(ours, reference);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
    }
}

}  // namespace
