// Raw JPEG 2000 codestreams through OpenJPEG 2, from the file bytes in
// memory. The whole codestream is decoded while probing, so a file that
// yields no usable image is refused instead of loading as a black picture.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <openjpeg.h>

#include "files/byte_reader.h"
#include "files/decoder_list.h"
#include "files/load_memory.h"

namespace {

// Start of codestream directly followed by the image and tile size marker
// (SIZ), whose segment gives the reference grid: its length, capabilities,
// then the grid's far corner and its offset, each 32 bits, big-endian.
static const std::uint8_t J2K_SIGNATURE[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::size_t J2K_SIZ_GRID = 8;
constexpr OPJ_UINT32 J2K_MAX_PRECISION = 31;
// The decoder holds every component at 4 bytes a sample; more than four
// components' worth of the largest accepted image is refused.
constexpr long long J2K_MAX_SAMPLES_PER_PIXEL = 4;
// OpenJPEG sets up about a kilobyte of coding parameters per tile and
// component while it reads the header: a 2 KB file declaring 32767 one-pixel
// tiles of 64 components takes 2.4 GB and 19 s before the decoded size is
// known. The most tiles OpenJPEG takes (65535) of four components pass.
constexpr std::uint64_t J2K_MAX_TILE_COMPONENTS = 65535 * 4;

struct CodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecOwner = std::unique_ptr<opj_codec_t, CodecFree>;
using StreamOwner = std::unique_ptr<opj_stream_t, StreamFree>;
using ImageOwner = std::unique_ptr<opj_image_t, ImageFree>;

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user)
{
    ByteReader* in = static_cast<ByteReader*>(user);
    if (in->remaining() == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t step = std::min<std::size_t>(count, in->remaining());
    std::memcpy(buffer, in->take(step), step);
    return step;
}

// Skips stop at either end of the bytes.
OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user)
{
    ByteReader* in = static_cast<ByteReader*>(user);
    if (count < 0) {
        const std::size_t back = std::min<std::size_t>(static_cast<std::size_t>(-(count + 1)) + 1, in->position());
        in->seek(in->position() - back);
        return -static_cast<OPJ_OFF_T>(back);
    }
    const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(count), in->remaining());
    in->skip(step);
    return static_cast<OPJ_OFF_T>(step);
}

OPJ_BOOL stream_seek(OPJ_OFF_T offset, void* user)
{
    return offset >= 0 && static_cast<ByteReader*>(user)->seek(static_cast<std::size_t>(offset)) ? OPJ_TRUE
                                                                                                    : OPJ_FALSE;
}

// OpenJPEG's errors, warnings and information are not shown: a file that
// fails is refused with the load error box like any other.
void message_drop(const char*, void*) {}

// The decoded image, kept from the probe until release.
struct J2kImage {
    ImageOwner image;
    int width = 0;
    int height = 0;
};

J2kImage j2k;

bool component_is_usable(const opj_image_comp_t& component)
{
    return component.data && component.w > 0 && component.h > 0 && component.dx > 0 &&
           component.dy > 0 && component.prec >= 1 && component.prec <= J2K_MAX_PRECISION;
}

// Tiles needed to cover the grid from its far corner back to the tiling's
// origin, along one side; 0 when the tiling does not cover the grid.
std::uint64_t tiles_along(std::uint32_t far, std::uint32_t tile_origin, std::uint32_t tile_size)
{
    if (tile_size == 0 || tile_origin >= far)
        return 0;
    return (std::uint64_t{far} - tile_origin + tile_size - 1) / tile_size;
}

// The image size and the tiling from the SIZ segment, checked before
// OpenJPEG allocates anything for them.
bool siz_segment_is_acceptable(const std::uint8_t* data, std::size_t size)
{
    ByteReader siz(data, size);
    std::uint32_t x1 = 0, y1 = 0, x0 = 0, y0 = 0;
    std::uint32_t tile_width = 0, tile_height = 0, tile_x0 = 0, tile_y0 = 0;
    std::uint16_t components = 0;
    if (!siz.seek(J2K_SIZ_GRID) || !siz.u32be(x1) || !siz.u32be(y1) || !siz.u32be(x0) || !siz.u32be(y0) ||
        !siz.u32be(tile_width) || !siz.u32be(tile_height) || !siz.u32be(tile_x0) || !siz.u32be(tile_y0) ||
        !siz.u16be(components))
        return false;
    if (x1 <= x0 || y1 <= y0 || !decoder_size_is_acceptable(x1 - x0, y1 - y0))
        return false;
    // Each count is below 2^32, so the product fits.
    const std::uint64_t tiles = tiles_along(x1, tile_x0, tile_width) * tiles_along(y1, tile_y0, tile_height);
    return tiles != 0 && components != 0 && tiles <= J2K_MAX_TILE_COMPONENTS / components;
}

// Every component's samples, counted before decoding allocates them.
bool sample_count_is_acceptable(const opj_image_t& image)
{
    long long samples = 0;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        samples += static_cast<long long>(component.w) * component.h;
        if (samples > J2K_MAX_SAMPLES_PER_PIXEL * decoder_pixel_limit())
            return false;
    }
    return true;
}

std::uint64_t samples_across(std::uint64_t length, std::uint32_t step)
{
    return (length + step - 1) / step;
}

// OpenJPEG's working memory for the whole decode, at its peak: a 32-bit
// sample per component for every pixel of the image, and, when there are
// several tiles, as much again for one tile (a lone tile becomes the
// image); a copy of the coded data, gathered by code block; and the code
// blocks' own records and the transform's rows, which come to less than a
// sixteenth of the samples. Measured on a 24-megapixel lossless picture:
// 327 MB at the peak for one tile (this gives 336), 305 MB for tiles of
// 1024 x 1024 (this gives 349).
std::uint64_t working_memory(opj_codec_t* codec, const opj_image_t& image, std::size_t coded_bytes)
{
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info)
        return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t width = std::uint64_t{image.x1} - image.x0;
    const std::uint64_t height = std::uint64_t{image.y1} - image.y0;
    const std::uint64_t tile_width = std::min<std::uint64_t>(info->tdx, width);
    const std::uint64_t tile_height = std::min<std::uint64_t>(info->tdy, height);
    const bool several_tiles = std::uint64_t{info->tw} * info->th > 1;
    opj_destroy_cstr_info(&info);
    std::uint64_t samples = 0;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        samples += std::uint64_t{component.w} * component.h;
        if (several_tiles && component.dx > 0 && component.dy > 0)
            samples += samples_across(tile_width, component.dx) * samples_across(tile_height, component.dy);
    }
    const std::uint64_t sample_bytes = samples * sizeof(OPJ_INT32);
    return sample_bytes + sample_bytes / 16 + coded_bytes;
}

bool j2k_starts(const std::uint8_t* data, std::size_t size)
{
    return size >= sizeof J2K_SIGNATURE && std::memcmp(data, J2K_SIGNATURE, sizeof J2K_SIGNATURE) == 0;
}

ProbeResult j2k_probe(const std::uint8_t* data, std::size_t size)
{
    j2k = J2kImage{};
    if (!j2k_starts(data, size) || !siz_segment_is_acceptable(data, size))
        return PROBE_NONE;

    CodecOwner codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (!codec)
        return PROBE_NONE;
    opj_set_error_handler(codec.get(), message_drop, nullptr);
    opj_set_warning_handler(codec.get(), message_drop, nullptr);
    opj_set_info_handler(codec.get(), message_drop, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return PROBE_NONE;

    ByteReader memory(data, size);
    StreamOwner stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return PROBE_NONE;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), stream_read);
    opj_stream_set_skip_function(stream.get(), stream_skip);
    opj_stream_set_seek_function(stream.get(), stream_seek);

    opj_image_t* header = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &header))
        return PROBE_NONE;
    ImageOwner image(header);
    if (!image || image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0)
        return PROBE_NONE;
    const long long width = static_cast<long long>(image->x1) - image->x0;
    const long long height = static_cast<long long>(image->y1) - image->y0;
    if (!decoder_size_is_acceptable(width, height) || !sample_count_is_acceptable(*image) ||
        !load_memory_fits(width, height, PROBE_RGB24, working_memory(codec.get(), *image, size)))
        return PROBE_NONE;
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return PROBE_NONE;

    // One or two components are grey (and alpha); three or more start with
    // red, green and blue.
    const OPJ_UINT32 used = image->numcomps < 3 ? 1 : 3;
    for (OPJ_UINT32 i = 0; i < used; ++i) {
        if (!component_is_usable(image->comps[i]))
            return PROBE_NONE;
    }
    j2k.image = std::move(image);
    j2k.width = static_cast<int>(width);
    j2k.height = static_cast<int>(height);
    return PROBE_RGB24;
}

// For each image column, the component's sample that covers it: a
// subsampled component is brought to full size by repeating its samples.
void column_map_make(const opj_image_t& image, const opj_image_comp_t& component, int width,
                     std::vector<OPJ_UINT32>& columns)
{
    columns.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const long long at = (static_cast<long long>(image.x0) + x) / component.dx - component.x0;
        columns[static_cast<std::size_t>(x)] = static_cast<OPJ_UINT32>(std::clamp<long long>(at, 0, component.w - 1));
    }
}

// Writes one component into every pixel's byte at channel, scaled from
// its precision to 0..255 with rounding.
void component_write(const opj_image_t& image, const opj_image_comp_t& component, int channel,
                     std::uint8_t* buffer, std::size_t stride, std::vector<OPJ_UINT32>& columns)
{
    column_map_make(image, component, j2k.width, columns);
    const long long top = (1LL << component.prec) - 1;
    const long long offset = component.sgnd ? 1LL << (component.prec - 1) : 0;
    for (int y = 0; y < j2k.height; ++y) {
        const long long at_y = (static_cast<long long>(image.y0) + y) / component.dy - component.y0;
        const OPJ_UINT32 row = static_cast<OPJ_UINT32>(std::clamp<long long>(at_y, 0, component.h - 1));
        const OPJ_INT32* samples = component.data + static_cast<std::size_t>(row) * component.w;
        std::uint8_t* out = buffer + static_cast<std::size_t>(y) * stride + channel;
        for (int x = 0; x < j2k.width; ++x, out += 3) {
            const long long value = std::clamp<long long>(samples[columns[static_cast<std::size_t>(x)]] + offset, 0, top);
            *out = static_cast<std::uint8_t>((value * 255 + top / 2) / top);
        }
    }
}

int j2k_decode(std::uint8_t* buffer, std::size_t stride)
{
    if (!j2k.image)
        return 0;
    const opj_image_t& image = *j2k.image;
    std::vector<OPJ_UINT32> columns;
    if (image.numcomps < 3) {
        for (int channel = 0; channel < 3; ++channel)
            component_write(image, image.comps[0], channel, buffer, stride, columns);
    } else {
        for (int channel = 0; channel < 3; ++channel)
            component_write(image, image.comps[channel], channel, buffer, stride, columns);
    }
    j2k = J2kImage{};
    return 1;
}

int j2k_decoded_width()
{
    return j2k.width;
}

int j2k_decoded_height()
{
    return j2k.height;
}

void j2k_release()
{
    j2k = J2kImage{};
}

}  // namespace

void j2k_decoder_register()
{
    decoder_register(ImageDecoder{j2k_probe, j2k_decode, j2k_decoded_width, j2k_decoded_height, j2k_release, j2k_starts});
}
