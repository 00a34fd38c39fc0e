/*
 * Keeps one metadata record per slot in a map, plus one record for the load under way. A load
 * calls load_metadata_clear, then the setters as its decoder finds Exif, a profile or a turn, then
 * load_metadata_finish. That last call turns the pixels, moves the load's record into the slot's
 * map entry and clears it again.
 */
#include "files/image_metadata.h"

#include <cstring>
#include <map>

#include "files/exif_block.h"
#include "files/picture_orientation.h"
#include "toolkit/image_store.h"

namespace {

// Where an ICC profile's header names the colour space of its data.
constexpr std::size_t ICC_DATA_SPACE = 16;
// A profile shorter than its header is dropped, which also keeps the four bytes read at 16 inside
// it.
constexpr std::size_t ICC_HEADER_SIZE = 128;

std::map<int, ImageMetadata> slot_metadata;

ImageMetadata load_found;
int load_orientation = 1;

}  // namespace

void load_metadata_clear()
{
    load_found = ImageMetadata();
    load_orientation = 1;
}

void load_exif_set(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t>& exif = load_found.exif;
    exif.clear();
    if (!data || size == 0)
        return;
    const bool headed = size >= EXIF_HEADER_SIZE && std::memcmp(data, EXIF_HEADER, EXIF_HEADER_SIZE) == 0;
    if (!headed)
        exif.assign(EXIF_HEADER, EXIF_HEADER + EXIF_HEADER_SIZE);
    exif.insert(exif.end(), data, data + size);
    // A later load_orientation_set call overrides this turn.
    load_orientation = exif_orientation(exif);
}

void load_icc_set(const std::uint8_t* data, std::size_t size)
{
    load_found.icc.clear();
    if (data && size >= ICC_HEADER_SIZE && std::memcmp(data + ICC_DATA_SPACE, "RGB ", 4) == 0)
        load_found.icc.assign(data, data + size);
}

void load_orientation_set(int orientation)
{
    load_orientation = orientation;
}

std::uint64_t load_orientation_bytes(int width, int height)
{
    if (!picture_orientation_turns(load_orientation) || width <= 0 || height <= 0)
        return 0;
    // The 64-bit product cannot overflow: 6000 x 4000 gives 72,000,000 bytes.
    return std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height) * 3;
}

bool load_metadata_finish(int slot)
{
    const bool upright = picture_orientation_apply(slot, load_orientation);
    if (upright)
        slot_metadata[slot] = std::move(load_found);
    else
        image_free(slot);
    load_metadata_clear();
    return upright;
}

const ImageMetadata& image_metadata(int slot)
{
    static const ImageMetadata none;
    const auto found = slot_metadata.find(slot);
    return found == slot_metadata.end() ? none : found->second;
}

void image_metadata_drop(int slot)
{
    slot_metadata.erase(slot);
}

void image_metadata_move(int source, int target)
{
    if (source == target)
        return;
    const auto found = slot_metadata.find(source);
    if (found == slot_metadata.end()) {
        slot_metadata.erase(target);
        return;
    }
    // The map's insert leaves found valid, so source is read before it is erased.
    slot_metadata[target] = std::move(found->second);
    slot_metadata.erase(source);
}
