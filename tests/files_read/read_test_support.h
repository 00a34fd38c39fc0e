// Helpers shared by the readers' tests: loading through image_load, and
// pictures decoded by independent programs for comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <vector>

// 8-bit RGB pixels, rows top first, no gaps.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The picture's pixels as 0xRRGGBB values, rows top first.
std::vector<std::uint32_t> picture_colours(const RgbPicture& picture);

// Registers every decoder in startup order and sets up the image store.
void readers_set_up();

// image_load or image_load_bytes into WORK_IMAGE; the picture when it loaded.
bool picture_load_file(const std::string& path, RgbPicture& picture);
bool picture_load_bytes(const std::vector<std::uint8_t>& bytes, RgbPicture& picture);

std::vector<std::uint8_t> file_bytes(const std::string& path);
void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The bytes of a text, NULs included where the string holds them.
std::vector<std::uint8_t> text_bytes(const std::string& text);
// The parts one after another, for files built piece by piece.
std::vector<std::uint8_t> concatenated(std::initializer_list<std::vector<std::uint8_t>> parts);

// A netpbm picture (P4, P5, P6 or P7, any maxval) as a program wrote it.
struct PnmPicture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 to 4: grey, grey and alpha, RGB, RGB and alpha
    unsigned maxval = 0;
    std::vector<unsigned> samples;
};

// Reads the netpbm picture in a file; false when there is none.
bool pnm_from_file(const std::string& path, PnmPicture& picture);

// Every sample scaled to 8 bits by rounding (v * 255 / maxval), grey
// spread to three channels. With keep_high_byte, 16-bit samples keep their
// high byte instead, as the PNG reader does.
RgbPicture pnm_to_rgb(const PnmPicture& pnm, bool keep_high_byte = false);

// Success when ours is the reference sample for sample. The reference must
// show something (not every pixel black), so a reader that leaves its
// buffer unwritten cannot pass; the first differing pixel is named.
::testing::AssertionResult pictures_equal(const RgbPicture& ours, const RgbPicture& reference);

// Keeps only the top bits[c] bits of channel c: channels stored with fewer
// bits are read as their bits shifted into place, where other decoders
// spread them over the low bits too.
void channels_reduce(RgbPicture& picture, const int (&bits)[3]);

// Runs every command in one shell, each regardless of the others' failure.
// A command that writes a reference to a file should write it whole or not
// at all.
void commands_run_all(const std::vector<std::string>& commands, const std::string& script_path);

// The command that writes the netpbm picture command prints to reference,
// whole or not at all.
std::string printed_to(const std::string& command, const std::string& reference);

// A netpbm reference picture at 8 bits a sample, 16-bit samples keeping
// their high byte as every reader does.
bool reference_read(const std::string& reference, RgbPicture& picture);

// The picture that libtiff's own tiff2rgba makes of a TIFF, alpha dropped,
// by the command it returns; read it with reference_read.
std::string tiff2rgba_command(const std::string& tiff, const std::string& reference);

// A raw JPEG 2000 codestream decoded by opj_decompress into one netpbm
// file per component: the command, and the picture made of those files as
// the editor maps samples to pixels. One or two components are grey (and
// alpha), three or more start with red, green and blue; each sample is
// scaled from its precision to 0..255 with rounding, a signed one first
// moved up by half its range; a subsampled component's sample covers the
// reference grid positions it is sited at, and the positions before the
// first sample show the first.
std::string j2k_reference_command(const std::string& codestream, const std::string& stem);
bool j2k_reference_read(const std::string& codestream, const std::string& stem, RgbPicture& reference);

// The text with every placeholder of fields (each as often as it stands)
// replaced by its value, for the command lines the tests build.
using Placeholders = std::vector<std::pair<std::string, std::string>>;
std::string placeholders_filled(std::string text, const Placeholders& fields);

// The folder of the public test images.
std::string corpora_path(const std::string& relative);
// A fresh folder for files written by a test.
std::string scratch_folder();
// A shell command's exit status (0 when it succeeded).
int command_run(const std::string& command);
std::string shell_quote(const std::string& text);

// Loads every cut of a valid file (each length below its own) and variants
// with a few random bytes changed. Nothing may fault; a cut that loads has
// the full file's size, and a cut at least pixels_kept_from long has each
// pixel as in the full file or black. Every variant loads the same way twice.
constexpr std::size_t PIXELS_NOT_KEPT = static_cast<std::size_t>(-1);
void damaged_copies_check(const std::vector<std::uint8_t>& bytes, std::size_t pixels_kept_from, unsigned seed);

// Sends the standard error stream to /dev/null while it lives: libraries
// warn about every damaged copy.
class StderrSilenced {
public:
    StderrSilenced();
    ~StderrSilenced();
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

private:
    int null_;
    int saved_;
};

// Sends the standard error stream to a temporary file while it lives, so a
// test can read what was printed.
class StderrCaptured {
public:
    StderrCaptured();
    ~StderrCaptured();
    StderrCaptured(const StderrCaptured&) = delete;
    StderrCaptured& operator=(const StderrCaptured&) = delete;

    // Everything written so far.
    std::string text();

private:
    std::FILE* file_;
    int saved_;
};
