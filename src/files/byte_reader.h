// A cursor over file bytes held in memory.
//
// Every read says whether the bytes were there; a read past the end moves
// nothing and leaves the output untouched, so a reader can check once per
// packet or header and never touch memory outside (data, size).
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }
    bool has(std::size_t count) const { return count <= remaining(); }

    bool seek(std::size_t position)
    {
        if (position > size_)
            return false;
        position_ = position;
        return true;
    }

    bool skip(std::size_t count)
    {
        if (!has(count))
            return false;
        position_ += count;
        return true;
    }

    // The next count bytes, or null when fewer are left; moves past them.
    const std::uint8_t* take(std::size_t count)
    {
        if (!has(count))
            return nullptr;
        const std::uint8_t* bytes = data_ + position_;
        position_ += count;
        return bytes;
    }

    bool u8(std::uint8_t& value)
    {
        if (!has(1))
            return false;
        value = data_[position_++];
        return true;
    }

    bool u16le(std::uint16_t& value)
    {
        const std::uint8_t* b = take(2);
        if (!b)
            return false;
        value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }

    bool u32le(std::uint32_t& value)
    {
        const std::uint8_t* b = take(4);
        if (!b)
            return false;
        value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }

    bool u16be(std::uint16_t& value)
    {
        const std::uint8_t* b = take(2);
        if (!b)
            return false;
        value = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        return true;
    }

    bool u32be(std::uint32_t& value)
    {
        const std::uint8_t* b = take(4);
        if (!b)
            return false;
        value = (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
                (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
        return true;
    }

    bool s32le(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        if (!u32le(raw))
            return false;
        // Two's complement by arithmetic: no implementation-defined conversion.
        value = raw <= 0x7FFFFFFFu ? static_cast<std::int32_t>(raw)
                                   : -static_cast<std::int32_t>(~raw) - 1;
        return true;
    }

    // Reads at an absolute offset, leaving the cursor where it was.
    bool u16le_at(std::size_t offset, std::uint16_t& value) const
    {
        ByteReader at(*this);
        return at.seek(offset) && at.u16le(value);
    }

    bool u32le_at(std::size_t offset, std::uint32_t& value) const
    {
        ByteReader at(*this);
        return at.seek(offset) && at.u32le(value);
    }

    bool s32le_at(std::size_t offset, std::int32_t& value) const
    {
        ByteReader at(*this);
        return at.seek(offset) && at.s32le(value);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};
