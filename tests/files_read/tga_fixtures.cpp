/*
 * Lays out the 18-byte TGA header from the fields, multi-byte values low byte first, with
 * colour-map start and origin zero. Filler for the id and map follows, then the data unchanged.
 */
#include "tga_fixtures.h"

std::vector<std::uint8_t> tga_build(const TgaFields& fields)
{
    std::vector<std::uint8_t> file = {
        fields.id_length,
        fields.map_type.value_or(fields.map_length ? 1 : 0),
        fields.type,
        0, 0,  // first colour-map entry
        static_cast<std::uint8_t>(fields.map_length), static_cast<std::uint8_t>(fields.map_length >> 8),
        fields.map_entry_bits,
        0, 0, 0, 0,  // origin
        static_cast<std::uint8_t>(fields.width), static_cast<std::uint8_t>(fields.width >> 8),
        static_cast<std::uint8_t>(fields.height), static_cast<std::uint8_t>(fields.height >> 8),
        fields.bits,
        fields.descriptor,
    };
    // Map entries take whole bytes, so 3 entries of 15 bits need 3 × 2 = 6.
    const std::size_t filler = fields.id_length + static_cast<std::size_t>(fields.map_length) * ((fields.map_entry_bits + 7) / 8);
    file.insert(file.end(), filler, 0xEE);
    file.insert(file.end(), fields.data.begin(), fields.data.end());
    return file;
}
