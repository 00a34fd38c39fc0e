// Truevision TGA, true-colour images only: type 2 (uncompressed) and type
// 10 (run-length), 16, 24 or 32 bits per pixel, any origin.
#include <algorithm>
#include <cstring>

#include "files/byte_reader.h"
#include "files/decoder_list.h"

namespace {

constexpr std::size_t TGA_ID_LENGTH = 0;
constexpr std::size_t TGA_MAP_TYPE = 1;
constexpr std::size_t TGA_IMAGE_TYPE = 2;
constexpr std::size_t TGA_MAP_LENGTH = 5;
constexpr std::size_t TGA_MAP_ENTRY_BITS = 7;
constexpr std::size_t TGA_WIDTH = 12;
constexpr std::size_t TGA_HEIGHT = 14;
constexpr std::size_t TGA_BITS = 16;
constexpr std::size_t TGA_DESCRIPTOR = 17;
constexpr std::size_t TGA_HEADER_SIZE = 18;

constexpr std::uint8_t TGA_TRUE_COLOUR = 2;
constexpr std::uint8_t TGA_TRUE_COLOUR_RLE = 10;
constexpr std::uint8_t TGA_RIGHT_TO_LEFT = 0x10;  // descriptor bit 4
constexpr std::uint8_t TGA_TOP_FIRST = 0x20;      // descriptor bit 5

struct TgaImage {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int width = 0;
    int height = 0;
    int pixel_bytes = 0;
    bool run_length = false;
    bool top_first = false;
    bool right_to_left = false;
    std::size_t pixel_offset = 0;
};

TgaImage tga;

// 16 bits hold 5-5-5 with red highest, each value shifted left by 3; 24 and
// 32 bits are blue, green, red (and alpha, dropped).
inline void pixel_convert(const std::uint8_t* source, int bytes, std::uint8_t* out)
{
    if (bytes == 2) {
        const unsigned value = source[0] | (source[1] << 8u);
        out[0] = static_cast<std::uint8_t>(((value >> 10) & 31) << 3);
        out[1] = static_cast<std::uint8_t>(((value >> 5) & 31) << 3);
        out[2] = static_cast<std::uint8_t>((value & 31) << 3);
    } else {
        out[0] = source[2];
        out[1] = source[1];
        out[2] = source[0];
    }
}

// Places pixels in file order: each stored row goes to its place by the
// origin, and right-to-left rows are mirrored.
class PixelPlacer {
public:
    PixelPlacer(std::uint8_t* buffer, std::size_t stride) : buffer_(buffer), stride_(stride) {}

    bool done() const { return row_ >= tga.height; }

    void put(const std::uint8_t* source)
    {
        const int row = tga.top_first ? row_ : tga.height - 1 - row_;
        const int column = tga.right_to_left ? tga.width - 1 - x_ : x_;
        pixel_convert(source, tga.pixel_bytes,
                      buffer_ + static_cast<std::size_t>(row) * stride_ + 3 * static_cast<std::size_t>(column));
        if (++x_ == tga.width) {
            x_ = 0;
            ++row_;
        }
    }

private:
    std::uint8_t* buffer_;
    std::size_t stride_;
    int x_ = 0;
    int row_ = 0;
};

// A true-colour file may carry a colour map it does not use; one that says
// it does has entries, each of one to 32 bits.
bool colour_map_is_sane(const std::uint8_t* header)
{
    const std::uint8_t map_type = header[TGA_MAP_TYPE];
    if (map_type == 0)
        return true;
    const unsigned map_length = header[TGA_MAP_LENGTH] | header[TGA_MAP_LENGTH + 1] << 8u;
    const int entry_bits = header[TGA_MAP_ENTRY_BITS];
    return map_type == 1 && map_length > 0 && entry_bits >= 1 && entry_bits <= 32;
}

// TGA has no signature: a true-colour type, a colour-map type of 0 or 1
// and a pixel size in the header, which no PPM, PGM or PBM has (their
// second byte is a digit, 49 and up).
bool tga_starts(const std::uint8_t* data, std::size_t size)
{
    if (size < TGA_HEADER_SIZE)
        return false;
    const std::uint8_t type = data[TGA_IMAGE_TYPE];
    const int bits = data[TGA_BITS];
    return (type == TGA_TRUE_COLOUR || type == TGA_TRUE_COLOUR_RLE) && (bits == 16 || bits == 24 || bits == 32) &&
           colour_map_is_sane(data);
}

// Whether the file goes on past its pixel data's start by at least one
// pixel: a run-length packet's header and its first value, or one value.
bool first_pixel_is_held(std::size_t size)
{
    const std::size_t first = (tga.run_length ? 1 : 0) + static_cast<std::size_t>(tga.pixel_bytes);
    return tga.pixel_offset < size && size - tga.pixel_offset >= first;
}

ProbeResult tga_probe(const std::uint8_t* data, std::size_t size)
{
    tga = TgaImage{};
    if (!tga_starts(data, size))
        return PROBE_NONE;
    const int bits = data[TGA_BITS];
    const ByteReader file(data, size);
    std::uint16_t width = 0, height = 0, map_length = 0;
    file.u16le_at(TGA_WIDTH, width);
    file.u16le_at(TGA_HEIGHT, height);
    file.u16le_at(TGA_MAP_LENGTH, map_length);
    if (!decoder_size_is_acceptable(width, height))
        return PROBE_NONE;
    const std::size_t map_entry_bytes = (data[TGA_MAP_ENTRY_BITS] + 7u) / 8;

    tga.data = data;
    tga.size = size;
    tga.width = width;
    tga.height = height;
    tga.pixel_bytes = bits / 8;
    tga.run_length = data[TGA_IMAGE_TYPE] == TGA_TRUE_COLOUR_RLE;
    tga.top_first = (data[TGA_DESCRIPTOR] & TGA_TOP_FIRST) != 0;
    tga.right_to_left = (data[TGA_DESCRIPTOR] & TGA_RIGHT_TO_LEFT) != 0;
    tga.pixel_offset = TGA_HEADER_SIZE + data[TGA_ID_LENGTH] + map_length * map_entry_bytes;
    if (!first_pixel_is_held(size)) {
        tga = TgaImage{};
        return PROBE_NONE;
    }
    return PROBE_RGB24;
}

// Packets may run across rows; the data stops at the last whole pixel
// value, and a packet that would run past the image is cut at its end.
bool run_length_decode(ByteReader& in, PixelPlacer& placer)
{
    const std::size_t bytes = static_cast<std::size_t>(tga.pixel_bytes);
    while (!placer.done()) {
        std::uint8_t header = 0;
        if (!in.u8(header))
            return false;
        const int count = (header & 127) + 1;
        if (header & 128) {
            const std::uint8_t* value = in.take(bytes);
            if (!value)
                return false;
            for (int i = 0; i < count && !placer.done(); ++i)
                placer.put(value);
        } else {
            for (int i = 0; i < count && !placer.done(); ++i) {
                const std::uint8_t* value = in.take(bytes);
                if (!value)
                    return false;
                placer.put(value);
            }
        }
    }
    return true;
}

bool plain_decode(ByteReader& in, PixelPlacer& placer)
{
    const std::size_t bytes = static_cast<std::size_t>(tga.pixel_bytes);
    while (!placer.done()) {
        const std::uint8_t* value = in.take(bytes);
        if (!value)
            return false;
        placer.put(value);
    }
    return true;
}

int tga_decode(std::uint8_t* buffer, std::size_t stride)
{
    if (!tga.data)
        return 0;
    ByteReader in(tga.data, tga.size);
    if (!in.seek(tga.pixel_offset))
        return 0;
    PixelPlacer placer(buffer, stride);
    return (tga.run_length ? run_length_decode(in, placer) : plain_decode(in, placer)) ? 1 : 0;
}

int tga_decoded_width()
{
    return tga.width;
}

int tga_decoded_height()
{
    return tga.height;
}

void tga_release()
{
    tga = TgaImage{};
}

}  // namespace

void tga_decoder_register()
{
    decoder_register(ImageDecoder{tga_probe, tga_decode, tga_decoded_width, tga_decoded_height, tga_release, tga_starts});
}
