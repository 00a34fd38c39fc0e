#include "files/png_encoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include "files/atomic_file.h"
#include "files/encoder_list.h"
#include "files/parallel_deflate.h"
#include "files/png_metadata.h"
#include "toolkit/image_store.h"

namespace {

constexpr int PNG_COMPRESSION_LEVEL = 9;
// The image data goes out in chunks of this size; the last is shorter.
constexpr std::size_t IDAT_SIZE = 1 << 20;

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
bool header_write(PngWriter& writer, AtomicFile& file, const SaveBuffer& image)
{
    png_structp png = writer.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &file, png_file_write, png_file_flush);
    writer.info = png_create_info_struct(png);
    if (!writer.info)
        return false;
    png_set_IHDR(png, writer.info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.metadata)
        png_metadata_set(png, writer.info, *image.metadata);
    png_write_info(png, writer.info);
    return true;
}

// One whole chunk; a failed write jumps back here as in header_write.
bool chunk_write(png_structp png, const char* type, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(type), data, size);
    return true;
}

// Gathers the compressed stream into IDAT chunks of IDAT_SIZE.
class ImageDataChunks {
public:
    explicit ImageDataChunks(png_structp png) : png_(png) { pending_.reserve(IDAT_SIZE); }

    bool add(const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            const std::size_t part = std::min(size, IDAT_SIZE - pending_.size());
            pending_.insert(pending_.end(), data, data + part);
            data += part;
            size -= part;
            if (pending_.size() == IDAT_SIZE && !flush())
                return false;
        }
        return true;
    }

    bool flush()
    {
        const bool written = pending_.empty() || chunk_write(png_, "IDAT", pending_.data(), pending_.size());
        pending_.clear();
        return written;
    }

private:
    png_structp png_;
    std::vector<std::uint8_t> pending_;
};

// The image data before compression: every row a filter byte 0 ("none")
// and the row's RGB bytes. False when its size does not fit.
bool unfiltered_size(const SaveBuffer& image, std::size_t& row_size, std::size_t& size)
{
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t height = static_cast<std::size_t>(image.height);
    if (width > (SIZE_MAX - 1) / 3)
        return false;
    row_size = 1 + width * 3;
    if (height > SIZE_MAX / row_size)
        return false;
    size = row_size * height;
    return true;
}

// Copies length bytes of the unfiltered image data from offset on.
void unfiltered_copy(const SaveBuffer& image, std::size_t row_size, std::size_t offset,
                     std::size_t length, std::uint8_t* out)
{
    std::size_t y = offset / row_size;
    std::size_t x = offset % row_size;
    while (length > 0) {
        if (x == 0) {
            *out++ = 0;
            --length;
            x = 1;
            continue;
        }
        const std::size_t part = std::min(length, row_size - x);
        std::memcpy(out, image.rows + y * image.stride + (x - 1), part);
        out += part;
        length -= part;
        x += part;
        if (x == row_size) {
            x = 0;
            ++y;
        }
    }
}

// The image data, compressed by all cores into one zlib stream, in IDAT
// chunks.
bool image_data_write(png_structp png, const SaveBuffer& image)
{
    std::size_t row_size = 0, size = 0;
    if (!unfiltered_size(image, row_size, size))
        return false;
    try {
        ImageDataChunks chunks(png);
        const DeflateSource source = [&](std::size_t offset, std::size_t length, std::uint8_t* out) {
            unfiltered_copy(image, row_size, offset, length, out);
        };
        const DeflateSink sink = [&](const std::uint8_t* data, std::size_t length) {
            return chunks.add(data, length);
        };
        DeflateSettings settings;
        settings.level = PNG_COMPRESSION_LEVEL;
        settings.band_size = PNG_DEFLATE_BAND_SIZE;
        return deflate_parallel(size, source, sink, settings) && chunks.flush();
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    // libpng writes the signature, the header and the metadata; the image
    // data is compressed here, where it can be shared out among threads,
    // and goes out as whole chunks.
    if (!writer.png || !header_write(writer, file, image) || !image_data_write(writer.png, image) ||
        !chunk_write(writer.png, "IEND", nullptr, 0))
        return 0;
    return file.commit() ? 1 : 0;
}

}  // namespace

void png_encoder_register()
{
    encoder_register(ImageEncoder{IMAGE_FORMAT_PNG, png_encode});
}
