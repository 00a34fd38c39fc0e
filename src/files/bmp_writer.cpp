#include "files/bmp_writer.h"

#include <cstdint>
#include <vector>

#include "files/atomic_file.h"
#include "toolkit/image_store.h"

namespace {

// Offsets of the fields in the 14-byte file header and the 40-byte
// information header that follows it.
enum BmpHeaderOffset {
    BMP_SIGNATURE = 0,
    BMP_FILE_SIZE = 2,
    BMP_DATA_OFFSET = 10,
    BMP_INFO_SIZE = 14,
    BMP_WIDTH = 18,
    BMP_HEIGHT = 22,
    BMP_PLANES = 26,
    BMP_BITS = 28,
    BMP_COMPRESSION = 30,
    BMP_DATA_SIZE = 34,
    BMP_HEADER_SIZE = 54,
};
constexpr std::uint32_t BMP_INFO_HEADER_SIZE = 40;

// Each row is padded to a multiple of 4 bytes; for 3 bytes per pixel the
// padding is exactly width mod 4 bytes.
std::uint64_t bmp_stride(int width)
{
    return static_cast<std::uint64_t>(width) * 3 + static_cast<std::uint64_t>(width % 4);
}

// The largest image the store holds still fits the 32-bit size fields.
static_assert(BMP_HEADER_SIZE + (std::uint64_t{IMAGE_MAX_SIDE} * 3 + IMAGE_MAX_SIDE % 4) *
                                        IMAGE_MAX_SIDE <=
                  UINT32_MAX,
              "BMP size fields are 32 bits");

void put16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value)
{
    put16(at, value & 0xFFFFu);
    put16(at + 2, value >> 16);
}

// Fields not set here (reserved words, resolutions, palette counts) are 0.
void bmp_header(std::uint8_t (&header)[BMP_HEADER_SIZE], int width, int height)
{
    const auto data_size = static_cast<std::uint32_t>(bmp_stride(width) * height);
    header[BMP_SIGNATURE] = 'B';
    header[BMP_SIGNATURE + 1] = 'M';
    put32(header + BMP_FILE_SIZE, BMP_HEADER_SIZE + data_size);
    put32(header + BMP_DATA_OFFSET, BMP_HEADER_SIZE);
    put32(header + BMP_INFO_SIZE, BMP_INFO_HEADER_SIZE);
    put32(header + BMP_WIDTH, static_cast<std::uint32_t>(width));
    put32(header + BMP_HEIGHT, static_cast<std::uint32_t>(height));
    put16(header + BMP_PLANES, 1);
    put16(header + BMP_BITS, 24);
    put32(header + BMP_COMPRESSION, 0);
    put32(header + BMP_DATA_SIZE, data_size);
}

// One file row from one image row: blue, green, red per pixel. The fill
// bytes at the end were zeroed when the row buffer was made and stay zero.
void bmp_row(const std::uint8_t* source, int width, std::uint8_t* row)
{
    for (int x = 0; x < width; ++x, source += 3, row += 3) {
        row[0] = source[2];
        row[1] = source[1];
        row[2] = source[0];
    }
}

}  // namespace

int bmp_write(const std::string& path, const SaveBuffer& image)
{
    if (!image.rows || !image_size_is_valid(image.width, image.height))
        return 0;
    std::uint8_t header[BMP_HEADER_SIZE] = {};
    bmp_header(header, image.width, image.height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bmp_stride(image.width)), 0);
    AtomicFile file;
    if (!file.open(path) || !file.write(header, sizeof header))
        return 0;
    for (int y = image.height - 1; y >= 0; --y) {
        bmp_row(image.rows + static_cast<std::size_t>(y) * image.stride, image.width, row.data());
        if (!file.write(row.data(), row.size()))
            return 0;
    }
    return file.commit() ? 1 : 0;
}
