/*
 * Builds a whole BMP file in memory. The info header, masks and palette go into their own buffer
 * first, because that buffer's length fixes the pixel offset. The pixel rows are then joined, and
 * a 14-byte file header with the total size and that offset is put before both.
 */
#include "bmp_fixtures.h"

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Little-endian, low byte first; only the low 16 bits of value are kept.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> bmp_build(const BmpFields& fields)
{
    const bool core = fields.header_size == 12;
    std::vector<std::uint8_t> header;
    put32(header, fields.header_size);
    if (core) {
        put16(header, static_cast<std::uint32_t>(fields.width));
        put16(header, static_cast<std::uint32_t>(fields.height));
        put16(header, 1);
        put16(header, fields.bits);
    } else {
        put32(header, static_cast<std::uint32_t>(fields.width));
        put32(header, static_cast<std::uint32_t>(fields.height));
        put16(header, 1);
        put16(header, fields.bits);
        put32(header, fields.compression);
        put32(header, 0);  // image size
        put32(header, 2835);
        put32(header, 2835);
        put32(header, fields.colours_used);
        put32(header, 0);  // important colours
        // Pads with zeros or cuts the header to the declared size, so masks and palette always
        // follow the declared length; a size of 20 keeps only the first 20 bytes written.
        header.resize(fields.header_size, 0);
    }
    for (std::uint32_t mask : fields.masks)
        put32(header, mask);
    for (std::uint32_t colour : fields.palette) {
        header.push_back(static_cast<std::uint8_t>(colour));
        header.push_back(static_cast<std::uint8_t>(colour >> 8));
        header.push_back(static_cast<std::uint8_t>(colour >> 16));
        // Entries are stored blue, green, red; OS/2 entries have 3 bytes, the others a fourth zero
        // byte.
        if (!core)
            header.push_back(0);
    }

    const bool compressed = fields.compression == 1 || fields.compression == 2;
    std::vector<std::uint8_t> pixels;
    for (const std::vector<std::uint8_t>& row : fields.rows) {
        pixels.insert(pixels.end(), row.begin(), row.end());
        // Padding counts from the start of the pixel data, so each uncompressed row ends on a
        // 4-byte boundary; RLE streams are kept as given.
        while (!compressed && pixels.size() % 4)
            pixels.push_back(0);
    }

    std::vector<std::uint8_t> file = {'B', 'M'};
    // Example: a 40-byte header with no palette gives offset 54, and one 24-bit pixel padded to 4
    // bytes gives size 58.
    const std::uint32_t offset = 14 + static_cast<std::uint32_t>(header.size());
    put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(file, 0);  // both reserved fields
    put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}
