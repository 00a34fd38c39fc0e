#include "write_test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "files/atomic_file_fault.h"
#include "files/jpeg_encoder.h"
#include "files/png_encoder.h"
#include "toolkit/image_store.h"

void WriteTest::SetUp()
{
    image_store_init();
    jpeg_encoder_register();
    png_encoder_register();
    char name[] = "/tmp/brivane-write-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
}

void WriteTest::TearDown()
{
    atomic_file_fail_after(-1);
    image_store_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> WriteTest::folder_names() const
{
    return names_in(folder);
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

Pixmap image_make(int width, int height, std::uint8_t (*channel)(int x, int y, int c, unsigned),
                  unsigned seed)
{
    Pixmap image;
    image.width = width;
    image.height = height;
    EXPECT_EQ(image_create(WORK_IMAGE, width, height), 1);
    drawing_begin(WORK_IMAGE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t r = channel(x, y, 0, seed);
            const std::uint8_t g = channel(x, y, 1, seed);
            const std::uint8_t b = channel(x, y, 2, seed);
            pixel_write(x, y, colour_rgb(r, g, b));
            image.rgb.insert(image.rgb.end(), {r, g, b});
        }
    drawing_end();
    return image;
}

std::uint8_t noise_channel(int x, int y, int c, unsigned seed)
{
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE35u ^ static_cast<std::uint32_t>(c);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h >> 8);
}

std::uint8_t smooth_channel(int x, int y, int c, unsigned)
{
    const int values[3] = {x * 3, y * 4, (x + y) * 2};
    return static_cast<std::uint8_t>(std::min(255, values[c] + 10));
}

// Reads one header number of a PPM, skipping blanks and comments.
bool ppm_number(std::FILE* in, int& value)
{
    int c = std::fgetc(in);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(in);
        c = std::fgetc(in);
    }
    if (c < '0' || c > '9')
        return false;
    value = 0;
    while (c >= '0' && c <= '9' && value < 1000000) {
        value = value * 10 + (c - '0');
        c = std::fgetc(in);
    }
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

}  // namespace

Pixmap image_make_noise(int width, int height, unsigned seed)
{
    return image_make(width, height, noise_channel, seed);
}

Pixmap image_make_smooth(int width, int height)
{
    return image_make(width, height, smooth_channel, 0);
}

Bytes file_read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void file_write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

int file_mode(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

bool pixmap_from_command(const std::string& command, Pixmap& out)
{
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe)
        return false;
    std::FILE* in = pipe.get();
    int maxval = 0;
    if (std::fgetc(in) != 'P' || std::fgetc(in) != '6' || !ppm_number(in, out.width) ||
        !ppm_number(in, out.height) || !ppm_number(in, maxval) || maxval != 255)
        return false;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    if (std::fread(out.rgb.data(), 1, out.rgb.size(), in) != out.rgb.size())
        return false;
    return pclose(pipe.release()) == 0;
}
