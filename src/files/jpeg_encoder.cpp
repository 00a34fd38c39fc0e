#include "files/jpeg_encoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "files/atomic_file.h"
#include "files/encoder_list.h"
#include "files/exif_block.h"
#include "files/image_metadata.h"
#include "toolkit/image_store.h"

namespace {

constexpr std::size_t JPEG_OUTPUT_CHUNK = 64 * 1024;
// A segment's data: its 16-bit length counts itself.
constexpr std::size_t JPEG_SEGMENT_MOST = 0xFFFF - 2;

// libjpeg's own error exit ends the process. This one prints the library's
// message and jumps back to the compression call, which reports failure.
struct JpegErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer converts back
    std::jmp_buf jump;
};

// Sends the compressed bytes to the atomic file; a failed write is raised as
// the library's own write error, so it ends up at the same jump.
struct JpegFileDestination {
    jpeg_destination_mgr pub;  // first, as above
    AtomicFile* file;
    std::vector<JOCTET> chunk;
};

// Owns everything the compression touches, so that nothing with a
// destructor lives in the function that calls setjmp.
struct JpegCompressor {
    jpeg_compress_struct info{};
    JpegErrorManager error{};
    JpegFileDestination destination{};
    // Safe on a struct the library never set up: it only frees what the
    // memory manager holds, and that is null in a zeroed struct.
    ~JpegCompressor() { jpeg_destroy_compress(&info); }
};

void jpeg_error_return(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

JpegFileDestination& destination_of(j_compress_ptr info)
{
    return *reinterpret_cast<JpegFileDestination*>(info->dest);
}

void destination_init(j_compress_ptr info)
{
    JpegFileDestination& destination = destination_of(info);
    destination.pub.next_output_byte = destination.chunk.data();
    destination.pub.free_in_buffer = destination.chunk.size();
}

boolean destination_empty(j_compress_ptr info)
{
    JpegFileDestination& destination = destination_of(info);
    if (!destination.file->write(destination.chunk.data(), destination.chunk.size()))
        ERREXIT(info, JERR_FILE_WRITE);
    destination_init(info);
    return TRUE;
}

void destination_term(j_compress_ptr info)
{
    JpegFileDestination& destination = destination_of(info);
    const std::size_t used = destination.chunk.size() - destination.pub.free_in_buffer;
    if (!destination.file->write(destination.chunk.data(), used))
        ERREXIT(info, JERR_FILE_WRITE);
}

void compressor_prepare(JpegCompressor& compressor, AtomicFile& file)
{
    compressor.info.err = jpeg_std_error(&compressor.error.pub);
    compressor.error.pub.error_exit = jpeg_error_return;
    // The library's informational notes are not for the user.
    compressor.error.pub.trace_level = -1;
    compressor.destination.file = &file;
    compressor.destination.chunk.resize(JPEG_OUTPUT_CHUNK);
    compressor.destination.pub.init_destination = destination_init;
    compressor.destination.pub.empty_output_buffer = destination_empty;
    compressor.destination.pub.term_destination = destination_term;
}

// The Exif block in APP1 segments: the first holds as much of it as fits,
// each further one its signature and the next part, as readers that take
// such blocks join them again.
// Runs under the caller's error jump: nothing here has a destructor.
void exif_write(j_compress_ptr info, const std::vector<std::uint8_t>& exif)
{
    std::size_t at = std::min(exif.size(), JPEG_SEGMENT_MOST);
    jpeg_write_marker(info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(at));
    while (at < exif.size()) {
        const std::size_t part = std::min(exif.size() - at, JPEG_SEGMENT_MOST - EXIF_HEADER_SIZE);
        jpeg_write_m_header(info, JPEG_APP0 + 1, static_cast<unsigned>(EXIF_HEADER_SIZE + part));
        for (std::size_t i = 0; i < EXIF_HEADER_SIZE; ++i)
            jpeg_write_m_byte(info, exif[i]);
        for (std::size_t i = at; i < at + part; ++i)
            jpeg_write_m_byte(info, exif[i]);
        at += part;
    }
}

// The Exif segments right after the JFIF one, where readers look for them,
// then the profile, which the library splits over as many segments as it
// needs.
void metadata_write(j_compress_ptr info, const ImageMetadata& metadata)
{
    if (metadata.exif.size() > EXIF_HEADER_SIZE)
        exif_write(info, metadata.exif);
    if (!metadata.icc.empty() && metadata.icc.size() <= UINT_MAX)
        jpeg_write_icc_profile(info, metadata.icc.data(), static_cast<unsigned>(metadata.icc.size()));
}

// Every libjpeg call that can raise an error, from creation to the end of
// the file, runs under the one setjmp here. Only plain locals live in this
// frame and none of them is read after a jump, so the jump skips no
// destructor and needs no volatile.
bool jpeg_compress_image(JpegCompressor& compressor, const SaveBuffer& image, int library_quality)
{
    jpeg_compress_struct& info = compressor.info;
    if (setjmp(compressor.error.jump))
        return false;
    jpeg_create_compress(&info);
    info.dest = &compressor.destination.pub;
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Baseline forcing off: at the lowest qualities the library keeps
    // quantisation values above 255 and marks the file extended sequential.
    jpeg_set_quality(&info, library_quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    if (image.metadata)
        metadata_write(&info, *image.metadata);
    while (info.next_scanline < info.image_height) {
        // The library only reads the rows it is given; its row type just
        // lacks the const.
        JSAMPROW row = const_cast<JSAMPROW>(image.rows + info.next_scanline * image.stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

int jpeg_encode(const std::string& path, const SaveBuffer& image, int quality)
{
    if (!image.rows || !image_size_is_valid(image.width, image.height))
        return 0;
    AtomicFile file;
    if (!file.open(path))
        return 0;
    JpegCompressor compressor;
    compressor_prepare(compressor, file);
    if (!jpeg_compress_image(compressor, image, jpeg_library_quality(quality)))
        return 0;
    return file.commit() ? 1 : 0;
}

}  // namespace

int jpeg_library_quality(int quality)
{
    if (quality > 10)
        return 100;
    if (quality < 0)
        return 0;
    return quality * 10;
}

void jpeg_encoder_register()
{
    encoder_register(ImageEncoder{IMAGE_FORMAT_JPEG, jpeg_encode});
}
