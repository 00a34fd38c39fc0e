// Saving a 24-megapixel image as the editor does: the pixels of a binary PPM
// are put in the working slot, then one image_save, the call File > Save
// makes, writes the file. Prints the milliseconds of the save alone; reading
// the PPM is not timed.
//
//   save_image <in.ppm> <out.jpg|out.png> <jpeg|png> [quality]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/image_save.h"
#include "files/jpeg_encoder.h"
#include "files/png_encoder.h"
#include "toolkit/image_store.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads a binary PPM with a maximum value of 255, as the bench's own image
// writer makes it, into the slot.
bool ppm_load(int slot, const char* path)
{
    const File file(std::fopen(path, "rb"), std::fclose);
    int width = 0, height = 0, maximum = 0;
    if (!file || std::fscanf(file.get(), "P6 %d %d %d", &width, &height, &maximum) != 3 ||
        maximum != 255 || std::fgetc(file.get()) == EOF)
        return false;
    PixelBuffer pixels = pixel_buffer_allocate(width, height);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    if (!pixels || std::fread(pixels.get(), 1, bytes, file.get()) != bytes)
        return false;
    return image_adopt(slot, std::move(pixels), width, height) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s <in.ppm> <out> <jpeg|png> [quality]\n", argv[0]);
        return 2;
    }
    const bool jpeg = std::strcmp(argv[3], "jpeg") == 0;
    const int quality = argc == 5 ? std::atoi(argv[4]) : DEFAULT_SAVE_QUALITY;
    image_store_init();
    jpeg_encoder_register();
    png_encoder_register();
    if (!ppm_load(WORK_IMAGE, argv[1])) {
        std::fprintf(stderr, "save_image: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const int saved = image_save(WORK_IMAGE, argv[2], jpeg ? IMAGE_FORMAT_JPEG : IMAGE_FORMAT_PNG, quality);
    const auto end = std::chrono::steady_clock::now();
    if (!saved) {
        std::fprintf(stderr, "save_image: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(end - start).count());
    image_store_shutdown();
    return 0;
}
