#include "read_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/decoder_list.h"
#include "files/image_load.h"
#include "support/corpora.h"
#include "toolkit/image_store.h"


namespace {

bool picture_take(int loaded, RgbPicture& picture)
{
    picture = RgbPicture{};
    if (!loaded)
        return false;
    picture.width = image_width(WORK_IMAGE);
    picture.height = image_height(WORK_IMAGE);
    const std::uint8_t* pixels = image_pixels(WORK_IMAGE);
    picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 3);
    return true;
}

// Reads whitespace and comments, then a decimal number and the one
// character after it.
bool pnm_number(std::FILE* in, unsigned& value)
{
    int c = std::fgetc(in);
    while (c == '#' || std::isspace(c)) {
        if (c == '#') {
            while (c != '\n' && c != EOF)
                c = std::fgetc(in);
        }
        c = std::fgetc(in);
    }
    if (!std::isdigit(c))
        return false;
    value = 0;
    while (std::isdigit(c)) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        c = std::fgetc(in);
    }
    return true;
}

// The PAM header: lines of a keyword and a value up to ENDHDR.
bool pam_header_read(std::FILE* in, PnmPicture& picture)
{
    char line[256];
    unsigned depth = 0;
    while (std::fgets(line, sizeof line, in)) {
        char key[32] = "";
        unsigned value = 0;
        if (std::strncmp(line, "ENDHDR", 6) == 0) {
            picture.channels = static_cast<int>(depth);
            return depth >= 1 && depth <= 4;
        }
        if (std::sscanf(line, "%31s %u", key, &value) != 2)
            continue;
        if (std::strcmp(key, "WIDTH") == 0)
            picture.width = static_cast<int>(value);
        else if (std::strcmp(key, "HEIGHT") == 0)
            picture.height = static_cast<int>(value);
        else if (std::strcmp(key, "DEPTH") == 0)
            depth = value;
        else if (std::strcmp(key, "MAXVAL") == 0)
            picture.maxval = value;
    }
    return false;
}

bool pnm_read(std::FILE* in, PnmPicture& picture)
{
    picture = PnmPicture{};
    if (std::fgetc(in) != 'P')
        return false;
    const int kind = std::fgetc(in);
    if (kind == '7') {
        if (!pam_header_read(in, picture))
            return false;
    } else if (kind == '4' || kind == '5' || kind == '6') {
        unsigned width = 0, height = 0, maxval = 1;
        if (!pnm_number(in, width) || !pnm_number(in, height) || (kind != '4' && !pnm_number(in, maxval)))
            return false;
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        picture.channels = kind == '6' ? 3 : 1;
        picture.maxval = maxval;
    } else {
        return false;
    }
    if (picture.maxval == 0 || picture.maxval > 65535)
        return false;
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t count = width * picture.height * picture.channels;
    picture.samples.resize(count);
    if (kind == '4') {
        const std::size_t row_bytes = (width + 7) / 8;
        std::vector<unsigned char> row(row_bytes);
        for (int y = 0; y < picture.height; ++y) {
            if (std::fread(row.data(), 1, row_bytes, in) != row_bytes)
                return false;
            for (std::size_t x = 0; x < width; ++x)  // a set bit is black
                picture.samples[y * width + x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
        }
        return true;
    }
    const std::size_t bytes = picture.maxval > 255 ? 2 : 1;
    std::vector<unsigned char> raw(count * bytes);
    if (std::fread(raw.data(), 1, raw.size(), in) != raw.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
        picture.samples[i] = bytes == 2 ? raw[2 * i] * 256u + raw[2 * i + 1] : raw[i];
    return true;
}

struct ScratchFolder {
    std::string path;
    ~ScratchFolder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

}  // namespace

void readers_set_up()
{
    image_store_init();
    jpeg_decoder_register();
    j2k_decoder_register();
    png_decoder_register();
    tga_decoder_register();
    tiff_decoder_register();
}

bool picture_load_file(const std::string& path, RgbPicture& picture)
{
    return picture_take(image_load(WORK_IMAGE, path), picture);
}

bool picture_load_bytes(const std::vector<std::uint8_t>& bytes, RgbPicture& picture)
{
    return picture_take(image_load_bytes(WORK_IMAGE, bytes.data(), bytes.size()), picture);
}

std::vector<std::uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool pnm_from_command(const std::string& command, PnmPicture& picture)
{
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const bool read = pnm_read(pipe, picture);
    // Drain, so the writer never dies of a closed pipe.
    char sink[4096];
    while (std::fread(sink, 1, sizeof sink, pipe) > 0) {
    }
    const int status = ::pclose(pipe);
    return read && status == 0;
}

bool pnm_from_file(const std::string& path, PnmPicture& picture)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    const bool read = pnm_read(in, picture);
    std::fclose(in);
    return read;
}

RgbPicture pnm_to_rgb(const PnmPicture& pnm, bool keep_high_byte)
{
    RgbPicture picture;
    picture.width = pnm.width;
    picture.height = pnm.height;
    const std::size_t pixels = static_cast<std::size_t>(pnm.width) * pnm.height;
    picture.pixels.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            // One or two channels are grey (and alpha); three or four are colour.
            const unsigned value = pnm.samples[i * pnm.channels + (pnm.channels >= 3 ? c : 0)];
            unsigned scaled = 0;
            if (keep_high_byte && pnm.maxval == 65535)
                scaled = value >> 8;
            else
                scaled = (value * 255u + pnm.maxval / 2) / pnm.maxval;
            picture.pixels[i * 3 + c] = static_cast<std::uint8_t>(scaled);
        }
    }
    return picture;
}

int picture_difference(const RgbPicture& a, const RgbPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int most = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        most = std::max(most, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return most;
}

std::string corpora_path(const std::string& relative)
{
    return corpora_folder() + "/" + relative;
}

std::string scratch_folder()
{
    static ScratchFolder folder;
    if (folder.path.empty()) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/brivane-read-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no scratch folder");
        folder.path = pattern;
    }
    return folder.path;
}

int command_run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void damaged_copies_check(const std::vector<std::uint8_t>& bytes, std::size_t pixels_kept_from, unsigned seed)
{
    RgbPicture full;
    ASSERT_TRUE(picture_load_bytes(bytes, full));
    // A changed size field may ask for the largest picture; that costs
    // time and memory, and nothing more is learnt from it.
    struct PixelLimit {
        PixelLimit() { decoder_pixel_limit_set(1 << 16); }
        ~PixelLimit() { decoder_pixel_limit_set(static_cast<long long>(IMAGE_MAX_SIDE) * IMAGE_MAX_SIDE); }
    } limit;
    const StderrSilenced quiet;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        RgbPicture picture;
        if (!picture_load_bytes(cut, picture))
            continue;
        ASSERT_EQ(picture.width, full.width) << "cut at " << length;
        ASSERT_EQ(picture.height, full.height) << "cut at " << length;
        if (length < pixels_kept_from)
            continue;
        for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
            const bool kept = std::equal(&picture.pixels[i], &picture.pixels[i] + 3, &full.pixels[i]);
            const bool black = picture.pixels[i] == 0 && picture.pixels[i + 1] == 0 && picture.pixels[i + 2] == 0;
            ASSERT_TRUE(kept || black) << "cut at " << length << ", pixel " << i / 3;
        }
    }
    std::mt19937 random(seed);
    for (int variant = 0; variant < 300; ++variant) {
        std::vector<std::uint8_t> changed = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
        RgbPicture first, second;
        const bool loaded = picture_load_bytes(changed, first);
        ASSERT_EQ(picture_load_bytes(changed, second), loaded) << "variant " << variant;
        ASSERT_EQ(first.pixels, second.pixels) << "variant " << variant;
    }
}

// Sanitizer reports keep the real stream; the hook exists only in
// sanitized builds.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

void sanitizer_report_to(int fd)
{
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

}  // namespace

StderrSilenced::StderrSilenced() : saved_(::dup(2))
{
    std::fflush(stderr);
    if (saved_ >= 0)
        sanitizer_report_to(saved_);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 2);
        ::close(null);
    }
}

StderrSilenced::~StderrSilenced()
{
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
        sanitizer_report_to(2);
    }
}

StderrCaptured::StderrCaptured() : saved_(::dup(2)), file_(std::tmpfile())
{
    std::fflush(stderr);
    if (saved_ >= 0)
        sanitizer_report_to(saved_);
    if (file_)
        ::dup2(::fileno(file_), 2);
}

StderrCaptured::~StderrCaptured()
{
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
        sanitizer_report_to(2);
    }
    if (file_)
        std::fclose(file_);
}

std::string StderrCaptured::text()
{
    std::fflush(stderr);
    if (!file_)
        return "no capture file";
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(::fileno(file_), block, sizeof block, at);
        if (count <= 0)
            break;
        text.append(block, static_cast<std::size_t>(count));
        at += count;
    }
    return text;
}

std::vector<std::uint32_t> picture_colours(const RgbPicture& picture)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += 3)
        colours.push_back((picture.pixels[i] << 16u) | (picture.pixels[i + 1] << 8u) | picture.pixels[i + 2]);
    return colours;
}
