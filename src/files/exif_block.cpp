#include "files/exif_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/tiff_directories.h"

namespace {

// What one JPEG APP1 segment holds, the header included.
constexpr std::size_t EXIF_SEGMENT_MOST = 0xFFFF - 2;

// Where the header holds the main directory's offset.
constexpr std::size_t TIFF_FIRST_LINK = 4;

constexpr std::uint16_t TAG_IMAGE_WIDTH = 0x0100;
constexpr std::uint16_t TAG_IMAGE_LENGTH = 0x0101;
constexpr std::uint16_t TAG_ORIENTATION = 0x0112;
constexpr std::uint16_t TAG_EXIF_DIRECTORY = 0x8769;
constexpr std::uint16_t TAG_PIXEL_X_DIMENSION = 0xA002;
constexpr std::uint16_t TAG_PIXEL_Y_DIMENSION = 0xA003;

constexpr int ORIENTATION_UPRIGHT = 1;
constexpr int ORIENTATION_LAST = 8;

// The TIFF structure after the block's header.
bool structure_open(const std::vector<std::uint8_t>& exif, TiffStructure& tiff)
{
    return exif.size() > EXIF_HEADER_SIZE && std::memcmp(exif.data(), EXIF_HEADER, EXIF_HEADER_SIZE) == 0 &&
           tiff.open(exif.data() + EXIF_HEADER_SIZE, exif.size() - EXIF_HEADER_SIZE);
}

// The offset an entry that links to a directory holds. Some writers give
// the link a type of their own; any value of 4 bytes held in the entry is
// taken as the offset, as readers do.
bool link_offset(const TiffStructure& tiff, const TiffEntry& entry, std::uint32_t& offset)
{
    std::size_t at = 0;
    std::size_t size = 0;
    return tiff.value_place(entry, at, size) && size == 4 && at == entry.at + 8 && tiff.u32_at(at, offset);
}

// The Exif directory the main one links to; false when there is none, or
// the link leads nowhere or back to the main directory.
bool exif_directory(const TiffStructure& tiff, const TiffDirectory& main, TiffDirectory& out)
{
    const TiffEntry* link = directory_entry(main, TAG_EXIF_DIRECTORY);
    std::uint32_t offset = 0;
    return link && link_offset(tiff, *link, offset) && offset != main.at && tiff.directory(offset, out);
}

// A change to a directory that cannot be made where it stands: an entry of
// one LONG for tag, replacing every entry of that tag or added.
struct LongEntry {
    std::uint16_t tag;
    std::uint32_t value;
};

// The block being saved: its bytes, and the structure read from them
// before any was changed. Changes in place keep every offset valid.
class BlockPatch {
public:
    // With may_grow false, nothing is added at the block's end.
    BlockPatch(const std::vector<std::uint8_t>& exif, bool may_grow) : bytes_(exif), may_grow_(may_grow) {}

    bool open() { return structure_open(bytes_, tiff_); }
    const TiffStructure& tiff() const { return tiff_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

    // Sets every value of an entry of SHORTs or LONGs to value; false for
    // another type, values outside the block or a value a SHORT cannot hold.
    bool integer_put(const TiffEntry& entry, std::uint32_t value)
    {
        std::size_t at = 0;
        std::size_t size = 0;
        if ((entry.type != TIFF_TYPE_SHORT && entry.type != TIFF_TYPE_LONG) || entry.count < 1 ||
            !tiff_.value_place(entry, at, size))
            return false;
        std::uint8_t* out = bytes_.data() + EXIF_HEADER_SIZE + at;
        if (entry.type == TIFF_TYPE_LONG) {
            for (std::size_t i = 0; i < size; i += 4)
                tiff_.u32_put(out + i, value);
            return true;
        }
        if (value > 0xFFFF)
            return false;
        for (std::size_t i = 0; i < size; i += 2)
            tiff_.u16_put(out + i, static_cast<std::uint16_t>(value));
        return true;
    }

    // Sets the 4 bytes at (from the structure's start) that the walk found
    // inside the block; nothing outside it.
    void u32_put(std::size_t at, std::uint32_t value)
    {
        if (at <= tiff_.size() && tiff_.size() - at >= 4)
            tiff_.u32_put(bytes_.data() + EXIF_HEADER_SIZE + at, value);
    }

    // A copy of directory with the changes made, put at the block's end;
    // its offset, or 0 when the block may not grow or would grow past what
    // offsets reach.
    std::uint32_t directory_append(const TiffDirectory& directory, std::vector<LongEntry> changes,
                                   std::uint32_t next_link)
    {
        if (!may_grow_)
            return 0;
        std::sort(changes.begin(), changes.end(),
                  [](const LongEntry& a, const LongEntry& b) { return a.tag < b.tag; });
        std::vector<std::uint8_t> entries;
        std::size_t count = 0;
        std::size_t change = 0;
        const auto change_put = [&](const LongEntry& made) {
            std::uint8_t entry[TIFF_ENTRY_SIZE] = {};
            tiff_.u16_put(entry, made.tag);
            tiff_.u16_put(entry + 2, TIFF_TYPE_LONG);
            tiff_.u32_put(entry + 4, 1);
            tiff_.u32_put(entry + 8, made.value);
            entries.insert(entries.end(), entry, entry + TIFF_ENTRY_SIZE);
            ++count;
        };
        // The changes, in the order of their tags, where they belong among
        // the entries kept, which keep their own order.
        for (const TiffEntry& entry : directory.entries) {
            bool replaced = false;
            for (const LongEntry& made : changes)
                replaced = replaced || made.tag == entry.tag;
            if (replaced)
                continue;
            while (change < changes.size() && changes[change].tag < entry.tag)
                change_put(changes[change++]);
            const std::uint8_t* from = bytes_.data() + EXIF_HEADER_SIZE + entry.at;
            entries.insert(entries.end(), from, from + TIFF_ENTRY_SIZE);
            ++count;
        }
        while (change < changes.size())
            change_put(changes[change++]);
        if (count > 0xFFFF)
            return 0;
        // Directories start on a word boundary.
        if ((bytes_.size() - EXIF_HEADER_SIZE) % 2 != 0) {
            bytes_.push_back(0);
            tiff_.moved_to(bytes_.data() + EXIF_HEADER_SIZE);
        }
        const std::size_t offset = bytes_.size() - EXIF_HEADER_SIZE;
        if (offset > UINT32_MAX - entries.size() - 6)
            return 0;
        std::uint8_t number[2];
        tiff_.u16_put(number, static_cast<std::uint16_t>(count));
        bytes_.insert(bytes_.end(), number, number + 2);
        bytes_.insert(bytes_.end(), entries.begin(), entries.end());
        std::uint8_t link[4];
        tiff_.u32_put(link, next_link);
        bytes_.insert(bytes_.end(), link, link + 4);
        tiff_.moved_to(bytes_.data() + EXIF_HEADER_SIZE);
        return static_cast<std::uint32_t>(offset);
    }

private:
    std::vector<std::uint8_t> bytes_;
    bool may_grow_;
    TiffStructure tiff_;
};

// Each entry of directory that holds a dimension gets its value where it
// stands; those that cannot are returned as changes to make in a copy.
std::vector<LongEntry> dimensions_put(BlockPatch& block, const TiffDirectory& directory,
                                      const std::vector<LongEntry>& wanted, bool add_missing)
{
    std::vector<LongEntry> changes;
    for (const LongEntry& dimension : wanted) {
        bool present = false;
        bool put = true;
        for (const TiffEntry& entry : directory.entries) {
            if (entry.tag != dimension.tag)
                continue;
            present = true;
            put = block.integer_put(entry, dimension.value) && put;
        }
        if ((present && !put) || (!present && add_missing))
            changes.push_back(dimension);
    }
    return changes;
}

// The Exif directory's pixel dimensions made true, in place or in a copy
// at the block's end that the main directory's link is turned to; a block
// without an Exif directory gets one, linked from the main directory's
// copy (main_changes). A link that leads nowhere is left as it is.
void exif_dimensions_put(BlockPatch& block, const TiffDirectory& main, std::uint32_t width, std::uint32_t height,
                         std::vector<LongEntry>& main_changes)
{
    const TiffStructure& tiff = block.tiff();
    const std::vector<LongEntry> wanted = {{TAG_PIXEL_X_DIMENSION, width}, {TAG_PIXEL_Y_DIMENSION, height}};
    TiffDirectory exif;
    const TiffEntry* link = directory_entry(main, TAG_EXIF_DIRECTORY);
    if (link && !exif_directory(tiff, main, exif))
        return;
    std::vector<LongEntry> changes = link ? dimensions_put(block, exif, wanted, true) : wanted;
    if (changes.empty())
        return;
    const std::uint32_t moved = block.directory_append(exif, changes, 0);
    if (moved == 0)
        return;
    if (link)
        block.u32_put(link->at + 8, moved);
    else
        main_changes.push_back({TAG_EXIF_DIRECTORY, moved});
}

// The block with its changes made; empty when its main directory cannot
// be read.
std::vector<std::uint8_t> block_patched(const std::vector<std::uint8_t>& exif, std::uint32_t width,
                                        std::uint32_t height, bool may_grow)
{
    BlockPatch block(exif, may_grow);
    TiffDirectory main;
    if (!block.open() || !block.tiff().directory(block.tiff().first_directory(), main))
        return {};
    for (const TiffEntry& entry : main.entries) {
        if (entry.tag == TAG_ORIENTATION)
            block.integer_put(entry, ORIENTATION_UPRIGHT);
    }
    // The thumbnail's directory is no longer linked; its bytes stay where
    // they are, unread.
    block.u32_put(main.next_link_at, 0);
    std::vector<LongEntry> main_changes;
    exif_dimensions_put(block, main, width, height, main_changes);
    const std::vector<LongEntry> sizes =
        dimensions_put(block, main, {{TAG_IMAGE_WIDTH, width}, {TAG_IMAGE_LENGTH, height}}, false);
    main_changes.insert(main_changes.end(), sizes.begin(), sizes.end());
    if (!main_changes.empty()) {
        const std::uint32_t moved = block.directory_append(main, main_changes, 0);
        if (moved != 0)
            block.u32_put(TIFF_FIRST_LINK, moved);
    }
    return std::move(block.bytes());
}

}  // namespace

int exif_orientation(const std::vector<std::uint8_t>& exif)
{
    TiffStructure tiff;
    TiffDirectory main;
    if (!structure_open(exif, tiff) || !tiff.directory(tiff.first_directory(), main))
        return ORIENTATION_UPRIGHT;
    const TiffEntry* entry = directory_entry(main, TAG_ORIENTATION);
    std::uint32_t value = 0;
    if (!entry || !tiff.integer(*entry, value))
        return ORIENTATION_UPRIGHT;
    return value >= ORIENTATION_UPRIGHT && value <= ORIENTATION_LAST ? static_cast<int>(value) : ORIENTATION_UPRIGHT;
}

std::vector<std::uint8_t> exif_for_saving(const std::vector<std::uint8_t>& exif, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> saved = block_patched(exif, w, h, true);
    // What is added at the end must not take a block that fits one JPEG
    // segment past it: then only what changes in place is changed.
    if (exif.size() <= EXIF_SEGMENT_MOST && saved.size() > EXIF_SEGMENT_MOST)
        saved = block_patched(exif, w, h, false);
    return saved;
}
