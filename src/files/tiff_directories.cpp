/*
 * Reads a TIFF header and its directories from bytes in memory, in the byte order the header
 * names. open must run first: it records the bytes, their size, the byte order and the first
 * directory's offset, which every later read uses. u16_at and u32_at read only inside those bytes
 * and report failure otherwise; directory builds a directory's entry list, value_place finds where
 * an entry's value lies, and integer reads the first SHORT or LONG value through value_place.
 */
#include "files/tiff_directories.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t HEADER_SIZE = 8;
constexpr std::uint16_t TIFF_MAGIC = 42;
// A directory is its entry count, its entries and the next one's offset.
constexpr std::size_t COUNT_SIZE = 2;
constexpr std::size_t LINK_SIZE = 4;
constexpr std::size_t INLINE_VALUE = 4;

// The bytes one value of a type takes; 0 for a type TIFF does not define.
std::size_t type_size(std::uint16_t type)
{
    // Indexed by the type code: a SHORT (3) takes 2 bytes and a RATIONAL (5) takes 8; code 0 and
    // codes past the table give 0.
    static const std::uint8_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < sizeof sizes ? sizes[type] : 0;
}

}  // namespace

bool TiffStructure::open(const std::uint8_t* data, std::size_t size)
{
    data_ = data;
    size_ = size;
    if (!data || size < HEADER_SIZE)
        return false;
    if (std::memcmp(data, "II", 2) == 0)
        little_ = true;
    else if (std::memcmp(data, "MM", 2) == 0)
        little_ = false;
    else
        return false;
    std::uint16_t magic = 0;
    // The 8-byte header is the byte order (2 bytes), magic 42 (2 bytes) and the first directory's
    // offset (4 bytes); a header whose magic is 43 is refused.
    return u16_at(2, magic) && magic == TIFF_MAGIC && u32_at(4, first_);
}

bool TiffStructure::u16_at(std::size_t at, std::uint16_t& value) const
{
    // Tested as size_ - at rather than at + 2, so an at near SIZE_MAX cannot wrap past the check.
    if (at > size_ || size_ - at < 2)
        return false;
    const std::uint8_t* b = data_ + at;
    value = static_cast<std::uint16_t>(little_ ? b[0] | b[1] << 8 : b[0] << 8 | b[1]);
    return true;
}

bool TiffStructure::u32_at(std::size_t at, std::uint32_t& value) const
{
    if (at > size_ || size_ - at < 4)
        return false;
    const std::uint8_t* b = data_ + at;
    value = 0;
    // i counts from the least significant byte, which big-endian order stores at byte 3 - i.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(b[little_ ? i : 3 - i]) << (8 * i);
    return true;
}

void TiffStructure::u16_put(std::uint8_t* out, std::uint16_t value) const
{
    // Nothing is checked here: out must have room for 2 bytes.
    out[little_ ? 0 : 1] = static_cast<std::uint8_t>(value);
    out[little_ ? 1 : 0] = static_cast<std::uint8_t>(value >> 8);
}

void TiffStructure::u32_put(std::uint8_t* out, std::uint32_t value) const
{
    for (int i = 0; i < 4; ++i)
        out[little_ ? i : 3 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool TiffStructure::directory(std::uint32_t offset, TiffDirectory& out) const
{
    std::uint16_t count = 0;
    // An offset below 8 would lie inside the header.
    if (offset < HEADER_SIZE || !u16_at(offset, count))
        return false;
    // At most 65535 entries of 12 bytes: no overflow in a size_t.
    const std::size_t entries_size = std::size_t{count} * TIFF_ENTRY_SIZE;
    const std::size_t start = std::size_t{offset} + COUNT_SIZE;
    // Example: 2 entries at offset 8 give start 10 and 24 entry bytes, so the structure needs at
    // least 10 + 24 + 4 = 38 bytes.
    if (start > size_ || size_ - start < entries_size + LINK_SIZE)
        return false;
    out.at = offset;
    out.entries.clear();
    out.entries.reserve(count);
    for (std::size_t at = start; at < start + entries_size; at += TIFF_ENTRY_SIZE) {
        TiffEntry entry;
        entry.at = at;
        // Results are ignored because the check above already places every entry inside the bytes.
        u16_at(at, entry.tag);
        u16_at(at + 2, entry.type);
        u32_at(at + 4, entry.count);
        out.entries.push_back(entry);
    }
    out.next_link_at = start + entries_size;
    return true;
}

bool TiffStructure::value_place(const TiffEntry& entry, std::size_t& at, std::size_t& size) const
{
    const std::size_t one = type_size(entry.type);
    // Refusing count > SIZE_MAX / one keeps one * count from overflowing.
    if (one == 0 || entry.count > SIZE_MAX / one)
        return false;
    size = one * entry.count;
    // A value of up to 4 bytes, such as 2 SHORTs, sits in the entry's last 4 bytes, at entry.at +
    // 8; that place is not checked again.
    if (size <= INLINE_VALUE) {
        at = entry.at + 8;
        return true;
    }
    std::uint32_t offset = 0;
    if (!u32_at(entry.at + 8, offset))
        return false;
    at = offset;
    return at <= size_ && size_ - at >= size;
}

bool TiffStructure::integer(const TiffEntry& entry, std::uint32_t& value) const
{
    std::size_t at = 0;
    std::size_t size = 0;
    if (entry.count < 1 || (entry.type != TIFF_TYPE_SHORT && entry.type != TIFF_TYPE_LONG) ||
        !value_place(entry, at, size))
        return false;
    if (entry.type == TIFF_TYPE_LONG)
        return u32_at(at, value);
    std::uint16_t short_value = 0;
    if (!u16_at(at, short_value))
        return false;
    value = short_value;
    return true;
}

const TiffEntry* directory_entry(const TiffDirectory& directory, std::uint16_t tag)
{
    // Only the first entry with a tag is found; later duplicates are ignored.
    for (const TiffEntry& entry : directory.entries)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}
