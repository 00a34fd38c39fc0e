/*
 * Turns BMP bytes held in memory into red, green, blue rows in two calls. bmp_layout_read checks
 * the signature, reads the OS/2 or Windows header, refuses unsupported depth, compression and size
 * pairs, and gathers masks and palette into a BmpLayout. bmp_convert then needs only that layout
 * and the same bytes to fill the caller's buffer. Uncompressed data is converted row by row at
 * fixed offsets, while RLE data is replayed as a stream of runs and escapes. Every read goes
 * through ByteReader, so a short file ends conversion early.
 */
#include "files/bmp_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "files/byte_reader.h"
#include "files/decoder_list.h"

namespace {

// The 14-byte file header.
constexpr std::size_t BMP_RESERVED1 = 6;
constexpr std::size_t BMP_RESERVED2 = 8;
constexpr std::size_t BMP_PIXEL_OFFSET = 10;
constexpr std::size_t BMP_INFO = 14;  // the information header, starting with its size

// The Windows information headers, at BMP_INFO.
constexpr std::size_t INFO_WIDTH = 4;
constexpr std::size_t INFO_HEIGHT = 8;
constexpr std::size_t INFO_BITS = 14;
constexpr std::size_t INFO_COMPRESSION = 16;
constexpr std::size_t INFO_COLOURS_USED = 32;
constexpr std::size_t INFO_MASKS = 40;  // inside a header of 52 bytes or more, else just after it
constexpr std::uint32_t INFO_SIZE = 40;

// The OS/2 header: 16-bit sizes, 3-byte palette entries.
constexpr std::uint32_t CORE_SIZE = 12;
constexpr std::size_t CORE_WIDTH = 4;
constexpr std::size_t CORE_HEIGHT = 6;
constexpr std::size_t CORE_BITS = 10;

enum BmpCompression : std::uint32_t {
    BMP_RGB = 0,
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3,
    BMP_ALPHABITFIELDS = 6,
};

struct BmpVariant {
    int bits;
    std::uint32_t compression;
    BmpPixels pixels;
};

// Every depth and compression pair the reader accepts, with the converter it selects; any other
// pair, such as 24 bits with masks or RLE8 with 4 bits, makes variant_find return null and the
// file is refused.
static const BmpVariant BMP_VARIANTS[] = {
    {1, BMP_RGB, BMP_PIXELS_INDEXED},         {4, BMP_RGB, BMP_PIXELS_INDEXED},
    {8, BMP_RGB, BMP_PIXELS_INDEXED},         {4, BMP_RLE4, BMP_PIXELS_RLE4},
    {8, BMP_RLE8, BMP_PIXELS_RLE8},           {16, BMP_RGB, BMP_PIXELS_MASKED},
    {16, BMP_BITFIELDS, BMP_PIXELS_MASKED},   {16, BMP_ALPHABITFIELDS, BMP_PIXELS_MASKED},
    {24, BMP_RGB, BMP_PIXELS_BGR24},          {32, BMP_RGB, BMP_PIXELS_MASKED},
    {32, BMP_BITFIELDS, BMP_PIXELS_MASKED},   {32, BMP_ALPHABITFIELDS, BMP_PIXELS_MASKED},
};

static const std::uint32_t BMP_INFO_SIZES[] = {INFO_SIZE, 52, 56, 108, 124};

// Without masks in the file, 16 bits are 5-5-5 and 32 bits are blue,
// green, red and an unused byte.
static const std::uint32_t BMP_MASKS_16[3] = {0x7C00, 0x03E0, 0x001F};
static const std::uint32_t BMP_MASKS_32[3] = {0xFF0000, 0xFF00, 0xFF};

// Raw fields before validation; long long holds any signed 32-bit height and its negation, so
// -2147483648 becomes 2147483648, which the size check refuses.
struct BmpHeader {
    long long width = 0;
    long long height = 0;
    int bits = 0;
    std::uint32_t compression = BMP_RGB;
    std::uint32_t colours_used = 0;
    std::uint32_t header_size = 0;
    std::uint32_t pixel_offset = 0;
};

// The OS/2 branch reads unsigned 16-bit sides, so such a file is never top-down, and leaves
// compression at BMP_RGB and colours_used at 0; a 12-byte header with 24 bits thus matches the
// uncompressed 24-bit variant.
bool header_read(const ByteReader& file, BmpHeader& header)
{
    if (!file.u32le_at(BMP_PIXEL_OFFSET, header.pixel_offset) ||
        !file.u32le_at(BMP_INFO, header.header_size))
        return false;
    if (header.header_size == CORE_SIZE) {
        std::uint16_t width = 0, height = 0, bits = 0;
        if (!file.u16le_at(BMP_INFO + CORE_WIDTH, width) ||
            !file.u16le_at(BMP_INFO + CORE_HEIGHT, height) ||
            !file.u16le_at(BMP_INFO + CORE_BITS, bits))
            return false;
        header.width = width;
        header.height = height;
        header.bits = bits;
        return true;
    }
    if (std::find(std::begin(BMP_INFO_SIZES), std::end(BMP_INFO_SIZES), header.header_size) ==
        std::end(BMP_INFO_SIZES))
        return false;
    std::int32_t width = 0, height = 0;
    std::uint16_t bits = 0;
    if (!file.s32le_at(BMP_INFO + INFO_WIDTH, width) ||
        !file.s32le_at(BMP_INFO + INFO_HEIGHT, height) ||
        !file.u16le_at(BMP_INFO + INFO_BITS, bits) ||
        !file.u32le_at(BMP_INFO + INFO_COMPRESSION, header.compression) ||
        !file.u32le_at(BMP_INFO + INFO_COLOURS_USED, header.colours_used))
        return false;
    header.width = width;
    header.height = height;
    header.bits = bits;
    return true;
}

const BmpVariant* variant_find(const BmpHeader& header)
{
    for (const BmpVariant& variant : BMP_VARIANTS) {
        if (variant.bits == header.bits && variant.compression == header.compression)
            return &variant;
    }
    return nullptr;
}

// Called only for masked variants, so bits is 16 or 32. Otherwise the three masks come from file
// offset 54 (14 + 40); an alpha mask after them is not read, and a file too short for them is
// refused.
bool masks_read(const ByteReader& file, const BmpHeader& header, BmpLayout& layout)
{
    if (header.compression == BMP_RGB) {
        const std::uint32_t* masks = header.bits == 16 ? BMP_MASKS_16 : BMP_MASKS_32;
        std::copy(masks, masks + 3, layout.masks);
        return true;
    }
    for (int channel = 0; channel < 3; ++channel) {
        if (!file.u32le_at(BMP_INFO + INFO_MASKS + 4 * static_cast<std::size_t>(channel),
                           layout.masks[channel]))
            return false;
    }
    return true;
}

// Reads the entries the file holds; every index past them shows entry 0,
// so no pixel can look up outside the table.
void palette_read(const ByteReader& file, const BmpHeader& header, BmpLayout& layout)
{
    const bool core = header.header_size == CORE_SIZE;
    const std::size_t entry_size = core ? 3 : 4;
    std::size_t start = BMP_INFO + header.header_size;
    if (header.header_size == INFO_SIZE && header.compression == BMP_BITFIELDS)
        start += 12;
    if (header.header_size == INFO_SIZE && header.compression == BMP_ALPHABITFIELDS)
        start += 16;

    // colours_used is capped at 2^bits, and 0 means 2^bits: an 8-bit file claiming 300 reads 256.
    // For an OS/2 file with pixels at offset 32, the palette starts at 26 and holds (32 - 26) / 3
    // = 2 entries.
    const std::size_t most = std::size_t{1} << header.bits;
    std::size_t count = header.colours_used == 0 ? most : std::min<std::size_t>(header.colours_used, most);
    // The OS/2 header has no count: the palette fills the gap before the pixels.
    if (core && header.pixel_offset > start)
        count = std::min(count, (header.pixel_offset - start) / entry_size);

    // If start lies past the end or an entry is cut short, reading stops and read counts only
    // whole entries.
    ByteReader entries(file);
    std::size_t read = 0;
    if (entries.seek(start)) {
        for (; read < count; ++read) {
            const std::uint8_t* entry = entries.take(entry_size);
            if (!entry)
                break;
            // Stored blue, green, red; a 4-byte entry's fourth byte is ignored.
            layout.palette[read][0] = entry[2];
            layout.palette[read][1] = entry[1];
            layout.palette[read][2] = entry[0];
        }
    }
    // Entry 0 is still zero from the reset in bmp_layout_read when nothing was read; filling all
    // 256 keeps every 8-bit or RLE8 index inside the table.
    for (std::size_t index = read; index < 256; ++index)
        std::memcpy(layout.palette[index], layout.palette[0], 3);
}

struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

// For 0x03E0, shift is 5 and 0x03E0 >> 5 = 0x1F spans 5 bits. A zero mask returns before the
// builtins, which are undefined for 0, so its channel always reads 0.
ChannelMask channel_mask_make(std::uint32_t mask)
{
    ChannelMask channel;
    channel.mask = mask;
    if (mask == 0)
        return channel;
    channel.shift = __builtin_ctz(mask);
    channel.bits = 32 - __builtin_clz(mask >> channel.shift);
    return channel;
}

// Brings the channel to 8 bits by shifting, as the 5-5-5 layout has always
// been read (each 5-bit value shifted left by 3).
inline std::uint8_t channel_value(const ChannelMask& channel, std::uint32_t pixel)
{
    // A 5-bit 31 gives 248; a 10-bit 1023 gives 1023 >> 2 = 255.
    const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
    if (channel.bits > 8)
        return static_cast<std::uint8_t>(value >> (channel.bits - 8));
    return static_cast<std::uint8_t>(value << (8 - channel.bits));
}

void row_indexed(const std::uint8_t* source, int count, const BmpLayout& layout, std::uint8_t* out)
{
    const int bits = layout.bits;
    // Pixels fill each byte from its high bits: for 4 bits, pixel 0 has shift 4 and pixel 1 shift
    // 0, both in byte 0. The caller's count keeps x / per_byte inside the bytes taken.
    const int per_byte = 8 / bits;
    const unsigned value_mask = (1u << bits) - 1;
    for (int x = 0; x < count; ++x) {
        const int shift = 8 - bits * (x % per_byte + 1);
        const unsigned index = (source[x / per_byte] >> shift) & value_mask;
        std::memcpy(out + 3 * x, layout.palette[index], 3);
    }
}

void row_masked(const std::uint8_t* source, int count, const BmpLayout& layout,
                const ChannelMask (&channels)[3], std::uint8_t* out)
{
    const int bytes = layout.bits / 8;
    for (int x = 0; x < count; ++x, source += bytes, out += 3) {
        std::uint32_t pixel = static_cast<std::uint32_t>(source[0]) | (static_cast<std::uint32_t>(source[1]) << 8);
        if (bytes == 4)
            pixel |= (static_cast<std::uint32_t>(source[2]) << 16) | (static_cast<std::uint32_t>(source[3]) << 24);
        out[0] = channel_value(channels[0], pixel);
        out[1] = channel_value(channels[1], pixel);
        out[2] = channel_value(channels[2], pixel);
    }
}

void row_bgr(const std::uint8_t* source, int count, std::uint8_t* out)
{
    for (int x = 0; x < count; ++x, source += 3, out += 3) {
        out[0] = source[2];
        out[1] = source[1];
        out[2] = source[0];
    }
}

void rows_convert(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                  std::uint8_t* buffer, std::size_t stride)
{
    const ChannelMask channels[3] = {channel_mask_make(layout.masks[0]),
                                     channel_mask_make(layout.masks[1]),
                                     channel_mask_make(layout.masks[2])};
    // Rows are padded to 4 bytes; at most 32767 * 32 bits, no overflow.
    const std::size_t row_bytes = (static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32 * 4;
    ByteReader in(data, size);
    for (int n = 0; n < layout.height; ++n) {
        // Each row is found by offset, so padding needs no skipping; the first row starting past
        // the end stops the loop and later rows stay as they were.
        if (!in.seek(layout.pixel_offset + static_cast<std::size_t>(n) * row_bytes))
            break;
        // A row cut short by the end of the file converts the whole pixels it holds.
        const std::size_t have = std::min(row_bytes, in.remaining());
        const std::uint8_t* source = in.take(have);
        // A 16-byte, 24-bit row cut to 10 bytes yields 80 / 24 = 3 pixels.
        const int count = static_cast<int>(std::min<std::size_t>(layout.width, have * 8 / layout.bits));
        const int row = layout.top_down ? n : layout.height - 1 - n;
        std::uint8_t* out = buffer + static_cast<std::size_t>(row) * stride;
        switch (layout.pixels) {
        case BMP_PIXELS_INDEXED:
            row_indexed(source, count, layout, out);
            break;
        case BMP_PIXELS_MASKED:
            row_masked(source, count, layout, channels, out);
            break;
        case BMP_PIXELS_BGR24:
            row_bgr(source, count, out);
            break;
        case BMP_PIXELS_RLE8:
        case BMP_PIXELS_RLE4:
            return;
        }
    }
}

// Run-length data counts rows from the bottom. Pixels that fall outside the
// image (runs past a row's end, deltas past the edge) are dropped; pixels
// the data never reaches stay as they are.
void rle_convert(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                 std::uint8_t* buffer, std::size_t stride)
{
    ByteReader in(data, size);
    if (!in.seek(layout.pixel_offset))
        return;
    const bool nibbles = layout.pixels == BMP_PIXELS_RLE4;
    const long long width = layout.width;
    const long long height = layout.height;
    long long x = 0;
    long long y = 0;
    // y is below height whenever put runs, as it only grows at escapes, which return to the loop
    // test; rows count from the bottom, hence height - 1 - y.
    auto put = [&](long long column, unsigned index) {
        if (column < width) {
            std::uint8_t* out = buffer + static_cast<std::size_t>(height - 1 - y) * stride + 3 * column;
            std::memcpy(out, layout.palette[index], 3);
        }
    };
    while (y < height) {
        std::uint8_t count = 0, value = 0;
        if (!in.u8(count) || !in.u8(value))
            return;
        // For RLE4 the nibbles alternate, so count 5 with 0x12 gives indices 1, 2, 1, 2, 1.
        // Clamping x at width drops later runs on that row until an end of line.
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(x + i, nibbles ? (i % 2 ? value & 15u : value >> 4u) : value);
            x = std::min(x + count, width);
            continue;
        }
        // Escape 0 ends the line, 1 ends the bitmap, 2 is a delta, 3 and above an absolute run.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            std::uint8_t dx = 0, dy = 0;
            if (!in.u8(dx) || !in.u8(dy))
                return;
            // dy moves up the image; moving past the top ends the loop.
            x = std::min(x + dx, width);
            y += dy;
        } else {
            // value literal pixels, their bytes padded to a 16-bit boundary.
            const std::size_t bytes = nibbles ? (value + 1u) / 2 : value;
            const std::uint8_t* run = in.take(bytes);
            if (!run)
                return;
            for (int i = 0; i < value; ++i)
                put(x + i, nibbles ? (i % 2 ? run[i / 2] & 15u : run[i / 2] >> 4u) : run[i]);
            x = std::min(x + value, width);
            in.skip(bytes % 2);
        }
    }
}

}  // namespace

// The reserved fields sit at offsets 6 and 8, so a file shorter than 10 bytes fails.
bool bmp_is_bmp(const std::uint8_t* data, std::size_t size)
{
    const ByteReader file(data, size);
    std::uint16_t reserved1 = 1, reserved2 = 1;
    return size >= 2 && data[0] == 'B' && data[1] == 'M' &&
           file.u16le_at(BMP_RESERVED1, reserved1) && file.u16le_at(BMP_RESERVED2, reserved2) &&
           reserved1 == 0 && reserved2 == 0;
}

bool bmp_layout_read(const std::uint8_t* data, std::size_t size, BmpLayout& layout)
{
    const ByteReader file(data, size);
    BmpHeader header;
    if (!bmp_is_bmp(data, size) || !header_read(file, header))
        return false;
    const bool top_down = header.height < 0;
    const long long height = top_down ? -header.height : header.height;
    if (!decoder_size_is_acceptable(header.width, height))
        return false;
    const BmpVariant* variant = variant_find(header);
    if (!variant)
        return false;
    // Compressed rows are counted from the bottom; a top-down file cannot hold them.
    if (top_down && (variant->pixels == BMP_PIXELS_RLE8 || variant->pixels == BMP_PIXELS_RLE4))
        return false;

    // The reset zeroes masks and palette, which palette_read relies on; the int casts are exact
    // because both sides passed the size check.
    layout = BmpLayout{};
    layout.width = static_cast<int>(header.width);
    layout.height = static_cast<int>(height);
    layout.top_down = top_down;
    layout.bits = header.bits;
    layout.pixels = variant->pixels;
    layout.pixel_offset = header.pixel_offset;
    if (variant->pixels == BMP_PIXELS_MASKED && !masks_read(file, header, layout))
        return false;
    if (header.bits <= 8)
        palette_read(file, header, layout);
    return true;
}

// buffer must hold height rows, stride bytes apart, of at least width * 3 bytes each.
void bmp_convert(const std::uint8_t* data, std::size_t size, const BmpLayout& layout,
                 std::uint8_t* buffer, std::size_t stride)
{
    if (layout.pixels == BMP_PIXELS_RLE8 || layout.pixels == BMP_PIXELS_RLE4)
        rle_convert(data, size, layout, buffer, stride);
    else
        rows_convert(data, size, layout, buffer, stride);
}
