/* The floor for saving a PNG: libpng writing the pixels of a binary PPM with
 * the editor's settings (8-bit RGB, no interlace, every row unfiltered, zlib
 * level 9) through plain stdio. Prints the milliseconds of the write alone;
 * reading the PPM is not timed.
 * Usage: png_write_peer <in.ppm> <out.png> */
#define _POSIX_C_SOURCE 200809L
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned char* ppm_read(const char* path, int* width, int* height)
{
    FILE* file = fopen(path, "rb");
    int maximum = 0;
    unsigned char* pixels = NULL;
    if (!file)
        return NULL;
    if (fscanf(file, "P6 %d %d %d", width, height, &maximum) == 3 && maximum == 255 &&
        fgetc(file) != EOF) {
        size_t bytes = (size_t)*width * (size_t)*height * 3;
        pixels = malloc(bytes);
        if (pixels && fread(pixels, 1, bytes, file) != bytes) {
            free(pixels);
            pixels = NULL;
        }
    }
    fclose(file);
    return pixels;
}

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc != 3) {
        fprintf(stderr, "usage: %s <in.ppm> <out.png>\n", argv[0]);
        return 2;
    }
    unsigned char* pixels = ppm_read(argv[1], &width, &height);
    if (!pixels) {
        fprintf(stderr, "png_write_peer: cannot read %s\n", argv[1]);
        return 1;
    }
    const double start = now_ms();
    FILE* out = fopen(argv[2], "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!out || !info || setjmp(png_jmpbuf(png))) {
        fprintf(stderr, "png_write_peer: cannot write %s\n", argv[2]);
        return 1;
    }
    png_init_io(png, out);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + (size_t)y * (size_t)width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fclose(out) != 0) {
        fprintf(stderr, "png_write_peer: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("%.3f\n", now_ms() - start);
    free(pixels);
    return 0;
}
