// The directories of a TIFF structure held in memory, as an Exif block
// holds one after its "Exif\0\0": read where they lie, in either byte
// order. Every offset and count is checked against the bytes there are, so
// a damaged structure yields a failure, never a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint16_t TIFF_TYPE_SHORT = 3;
constexpr std::uint16_t TIFF_TYPE_LONG = 4;
// An entry is its tag, type, count and value or the value's offset.
constexpr std::size_t TIFF_ENTRY_SIZE = 12;

struct TiffEntry {
    std::size_t at = 0;  // where the entry lies, from the structure's start
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
};

struct TiffDirectory {
    std::size_t at = 0;
    std::vector<TiffEntry> entries;
    // Where the offset of the next directory lies.
    std::size_t next_link_at = 0;
};

class TiffStructure {
public:
    // False unless the bytes start with one of TIFF's two headers.
    bool open(const std::uint8_t* data, std::size_t size);

    // The same bytes, copied to data (a buffer that grew); what was read
    // stays valid.
    void moved_to(const std::uint8_t* data) { data_ = data; }

    std::size_t size() const { return size_; }
    bool little_endian() const { return little_; }
    std::uint32_t first_directory() const { return first_; }

    bool u16_at(std::size_t at, std::uint16_t& value) const;
    bool u32_at(std::size_t at, std::uint32_t& value) const;
    // value in the structure's byte order, into the bytes at out.
    void u16_put(std::uint8_t* out, std::uint16_t value) const;
    void u32_put(std::uint8_t* out, std::uint32_t value) const;

    // The directory at offset with every entry inside the structure;
    // false when it does not fit.
    bool directory(std::uint32_t offset, TiffDirectory& out) const;
    // Where an entry's value lies (in the entry itself when 4 bytes hold
    // it) and its size; false for a type TIFF does not define or a value
    // that is not wholly inside the structure.
    bool value_place(const TiffEntry& entry, std::size_t& at, std::size_t& size) const;
    // The first value of an entry of SHORTs or LONGs; false for any other.
    bool integer(const TiffEntry& entry, std::uint32_t& value) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool little_ = true;
    std::uint32_t first_ = 0;
};

// The first entry of the directory with tag, or null.
const TiffEntry* directory_entry(const TiffDirectory& directory, std::uint16_t tag);
