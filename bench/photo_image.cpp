#include "photo_image.h"

#include <cstdio>
#include <memory>

namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    return h ^ (h >> 15);
}

// Smooth noise 0..255: random values on a grid of `cell` pixels, blended
// linearly in between (integer arithmetic only).
int value_noise(int x, int y, int cell, std::uint32_t seed)
{
    const int cx = x / cell, cy = y / cell;
    const int fx = x % cell, fy = y % cell;
    const auto corner = [&](int dx, int dy) {
        return static_cast<int>(
            hash(static_cast<std::uint32_t>(cx + dx), static_cast<std::uint32_t>(cy + dy), seed) &
            255);
    };
    const int top = corner(0, 0) * (cell - fx) + corner(1, 0) * fx;
    const int bottom = corner(0, 1) * (cell - fx) + corner(1, 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

int clamp_byte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

PixelBuffer photo_image(int width, int height)
{
    PixelBuffer pixels = pixel_buffer_allocate(width, height);
    if (!pixels)
        return pixels;
    std::uint8_t* p = pixels.get();
    // A few discs in proportion to the image, like objects in a scene.
    struct Disc {
        int x, y, r, red, green, blue;
    } const discs[] = {{width / 4, height / 2, height / 5, 60, -20, -40},
                       {width * 2 / 3, height / 3, height / 7, -50, 30, 60},
                       {width / 2, height * 4 / 5, height / 4, -30, -10, -70}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Sky above, ground below, lit from the left.
            int r = 70 + 120 * y / height - 30 * x / width;
            int g = 110 + 60 * y / height - 20 * x / width;
            int b = 190 - 130 * y / height;
            for (const Disc& d : discs) {
                const long long dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy < static_cast<long long>(d.r) * d.r) {
                    r += d.red;
                    g += d.green;
                    b += d.blue;
                }
            }
            const int texture = value_noise(x, y, 64, 1) / 3 + value_noise(x, y, 9, 2) / 5 - 68;
            const int grain =
                static_cast<int>(
                    hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 3) & 15) -
                8;
            p[0] = static_cast<std::uint8_t>(clamp_byte(r + texture + grain));
            p[1] = static_cast<std::uint8_t>(clamp_byte(g + texture * 3 / 4 + grain));
            p[2] = static_cast<std::uint8_t>(clamp_byte(b + texture / 2 + grain));
            p += 3;
        }
    return pixels;
}

bool photo_image_write_ppm(const std::string& path, int width, int height)
{
    const PixelBuffer pixels = photo_image(width, height);
    if (!pixels)
        return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               std::fclose);
    if (!file)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    return std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height) > 0 &&
           std::fwrite(pixels.get(), 1, bytes, file.get()) == bytes;
}
