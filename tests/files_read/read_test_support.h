// Helpers shared by the readers' tests: loading through image_load, and
// pictures decoded by independent programs for comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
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

// A netpbm picture (P4, P5, P6 or P7, any maxval) as a program wrote it.
struct PnmPicture {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 to 4: grey, grey and alpha, RGB, RGB and alpha
    unsigned maxval = 0;
    std::vector<unsigned> samples;
};

// Runs a shell command that prints one netpbm picture; false when it fails.
bool pnm_from_command(const std::string& command, PnmPicture& picture);
bool pnm_from_file(const std::string& path, PnmPicture& picture);

// Every sample scaled to 8 bits by rounding (v * 255 / maxval), grey
// spread to three channels. With keep_high_byte, 16-bit samples keep their
// high byte instead, as the PNG reader does.
RgbPicture pnm_to_rgb(const PnmPicture& pnm, bool keep_high_byte = false);

// The largest difference of any sample; -1 when the sizes differ.
int picture_difference(const RgbPicture& a, const RgbPicture& b);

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
    int saved_;
    std::FILE* file_;
};
