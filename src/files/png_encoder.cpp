#include "files/png_encoder.h"

#include <csetjmp>

#include <png.h>

#include "files/atomic_file.h"
#include "files/encoder_list.h"
#include "files/png_metadata.h"
#include "toolkit/image_store.h"

namespace {

constexpr int PNG_COMPRESSION_LEVEL = 9;

// Owns the write and info structures; libpng's destroy call accepts null
// for either, so it is right after any early failure.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void png_file_write(png_structp png, png_bytep data, png_size_t length)
{
    AtomicFile* file = static_cast<AtomicFile*>(png_get_io_ptr(png));
    if (!file->write(data, length))
        png_error(png, "Write Error");
}

// The atomic file flushes and syncs everything when it is committed.
void png_file_flush(png_structp) {}

// libpng's default error handler prints the message and jumps to the
// setjmp here. Only plain locals live in this frame and none is read after
// a jump, so the jump skips no destructor and needs no volatile.
bool write_unfiltered_rgb(PngWriter& writer, AtomicFile& file, const SaveBuffer& image)
{
    png_structp png = writer.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &file, png_file_write, png_file_flush);
    writer.info = png_create_info_struct(png);
    if (!writer.info)
        return false;
    // Unfiltered rows: the method 0 filter list with only "none" in it.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_IHDR(png, writer.info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.metadata)
        png_metadata_set(png, writer.info, *image.metadata);
    png_write_info(png, writer.info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rows + static_cast<std::size_t>(y) * image.stride);
    // Nothing follows the image data; given the info, libpng 1.6.39 would
    // write the eXIf chunk there a second time.
    png_write_end(png, nullptr);
    return true;
}

int png_encode(const std::string& path, const SaveBuffer& image, int)
{
    if (!image.rows || !image_size_is_valid(image.width, image.height))
        return 0;
    AtomicFile file;
    if (!file.open(path))
        return 0;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer.png || !write_unfiltered_rgb(writer, file, image))
        return 0;
    return file.commit() ? 1 : 0;
}

}  // namespace

void png_encoder_register()
{
    encoder_register(ImageEncoder{IMAGE_FORMAT_PNG, png_encode});
}
