// PNG through libpng 1.6, from the file bytes in memory.
//
// Every colour type comes out as 8-bit red, green, blue: palettes and grey
// are expanded, 16-bit samples keep their high byte, and alpha, from a
// channel or a transparency chunk, is dropped, since only the stored
// colours are shown. libpng reports errors by longjmp: the functions that
// setjmp hold only plain locals, the owners live in their callers.
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "files/byte_reader.h"
#include "files/decoder_list.h"
#include "files/png_metadata.h"
#include "toolkit/image_store.h"

namespace {

constexpr std::size_t PNG_SIGNATURE_SIZE = 8;
// A chunk's length and type before its data, its CRC after.
constexpr std::size_t PNG_CHUNK_HEAD = 8;
constexpr std::size_t PNG_CHUNK_CRC = 4;
constexpr std::uint8_t PNG_IDAT[4] = {'I', 'D', 'A', 'T'};
// The ancillary chunks the editor uses; a NUL after each name.
constexpr png_byte PNG_CHUNKS_USED[] = "iCCP\0eXIf";
constexpr int PNG_CHUNKS_USED_COUNT = 2;

struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteReader input;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    PngSession(const std::uint8_t* data, std::size_t size) : input(data, size) {}
    ~PngSession() { png_destroy_read_struct(&png, &info, nullptr); }
};

std::unique_ptr<PngSession> session;

void bytes_read(png_structp png, png_bytep out, png_size_t count)
{
    ByteReader* input = static_cast<ByteReader*>(png_get_io_ptr(png));
    const std::uint8_t* bytes = input->take(count);
    if (!bytes)
        png_error(png, "Read Error");
    std::memcpy(out, bytes, count);
}

// Whether every chunk before the image data holds the bytes its length
// claims. libpng clears a buffer of a chunk's claimed length before it
// reads the chunk into it, so a few hundred bytes claiming a text of
// 1.8 GB took that much memory before the read failed on the missing
// bytes; such a file is refused before libpng sees it, as libpng would
// refuse it after. The image data is read as it comes: a file cut there
// shows what it holds.
bool chunks_before_data_whole(const std::uint8_t* data, std::size_t size)
{
    ByteReader input(data, size);
    input.skip(PNG_SIGNATURE_SIZE);
    while (input.has(PNG_CHUNK_HEAD)) {
        const std::uint8_t* head = input.take(PNG_CHUNK_HEAD);
        if (std::memcmp(head + 4, PNG_IDAT, sizeof PNG_IDAT) == 0)
            return true;
        const std::size_t length = static_cast<std::size_t>(head[0]) << 24 | static_cast<std::size_t>(head[1]) << 16 |
                                   static_cast<std::size_t>(head[2]) << 8 | head[3];
        if (!input.skip(length) || !input.skip(PNG_CHUNK_CRC))
            return false;
    }
    return true;
}

// Plain locals only.
bool header_read(PngSession* s)
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_user_limits(s->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    // Every ancillary chunk but the profile and the Exif block (and tRNS,
    // which libpng always reads) is passed unread: a text, a palette
    // suggestion or an unknown chunk takes no memory, however many there
    // are or however far a compressed one would inflate.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_AS_DEFAULT, PNG_CHUNKS_USED, PNG_CHUNKS_USED_COUNT);
    png_set_read_fn(s->png, &s->input, bytes_read);
    png_read_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    return true;
}

// Plain locals only. The rows are the caller's, one pointer per buffer row.
bool rows_read(PngSession* s, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_structp png = s->png;
    png_infop info = s->info;
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(s->width) * 3)
        return false;
    png_read_image(png, rows);
    return true;
}

bool png_starts(const std::uint8_t* data, std::size_t size)
{
    return size >= PNG_SIGNATURE_SIZE && png_sig_cmp(data, 0, PNG_SIGNATURE_SIZE) == 0;
}

ProbeResult png_probe(const std::uint8_t* data, std::size_t size)
{
    session.reset();
    if (!png_starts(data, size) || !chunks_before_data_whole(data, size))
        return PROBE_NONE;
    std::unique_ptr<PngSession> candidate(new PngSession(data, size));
    // Null handlers: libpng prints its messages to stderr and longjmps.
    candidate->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!candidate->png)
        return PROBE_NONE;
    candidate->info = png_create_info_struct(candidate->png);
    if (!candidate->info || !header_read(candidate.get()) ||
        !decoder_size_is_acceptable(candidate->width, candidate->height))
        return PROBE_NONE;
    png_metadata_hand_off(candidate->png, candidate->info);
    session = std::move(candidate);
    return PROBE_RGB24;
}

int png_decode(std::uint8_t* buffer, std::size_t stride)
{
    if (!session || stride < static_cast<std::size_t>(session->width) * 3)
        return 0;
    std::vector<png_bytep> rows(session->height);
    for (png_uint_32 y = 0; y < session->height; ++y)
        rows[y] = buffer + static_cast<std::size_t>(y) * stride;
    const bool complete = rows_read(session.get(), rows.data());
    session.reset();
    return complete ? 1 : 0;
}

int png_decoded_width()
{
    return session ? static_cast<int>(session->width) : 0;
}

int png_decoded_height()
{
    return session ? static_cast<int>(session->height) : 0;
}

void png_release()
{
    session.reset();
}

}  // namespace

void png_decoder_register()
{
    decoder_register(ImageDecoder{png_probe, png_decode, png_decoded_width, png_decoded_height, png_release, png_starts});
}
