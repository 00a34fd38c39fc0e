#include "files/exif_block.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <libexif/exif-data.h>

namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataOwner = std::unique_ptr<ExifData, ExifDataUnref>;

struct ExifEntryUnref {
    void operator()(ExifEntry* entry) const { exif_entry_unref(entry); }
};
using ExifEntryOwner = std::unique_ptr<ExifEntry, ExifEntryUnref>;

struct BytesFree {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

constexpr int ORIENTATION_UPRIGHT = 1;
constexpr int ORIENTATION_LAST = 8;

// The block as libexif reads it, every entry kept as stored: by default it
// drops the tags it does not know, adds the ones the standard asks for and
// rewrites maker notes, none of which a picture's own data should suffer.
ExifDataOwner exif_parse(const std::vector<std::uint8_t>& exif)
{
    if (exif.empty() || exif.size() > UINT_MAX)
        return nullptr;
    ExifDataOwner data(exif_data_new());
    if (!data)
        return nullptr;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), exif.data(), static_cast<unsigned>(exif.size()));
    return data;
}

// The first value of an entry of one SHORT or LONG, or -1.
long long entry_integer(const ExifEntry* entry, ExifByteOrder order)
{
    if (!entry || !entry->data || entry->components < 1)
        return -1;
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
        return exif_get_long(entry->data, order);
    return -1;
}

// Sets an entry of one SHORT or LONG that exists to value; false when it
// has another form.
bool entry_integer_set(ExifEntry* entry, ExifByteOrder order, std::uint32_t value)
{
    if (!entry->data || entry->components != 1)
        return false;
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2 && value <= 0xFFFF) {
        exif_set_short(entry->data, order, static_cast<ExifShort>(value));
        return true;
    }
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
        exif_set_long(entry->data, order, value);
        return true;
    }
    return false;
}

// Makes the directory's entry for tag one LONG of value, whatever it held.
void dimension_set(ExifContent* directory, ExifTag tag, ExifByteOrder order, std::uint32_t value)
{
    ExifEntry* entry = exif_content_get_entry(directory, tag);
    if (entry && entry_integer_set(entry, order, value))
        return;
    if (entry)
        exif_content_remove_entry(directory, entry);
    const ExifEntryOwner made(exif_entry_new());
    if (!made)
        return;
    exif_content_add_entry(directory, made.get());
    exif_entry_initialize(made.get(), tag);
    if (made->format != EXIF_FORMAT_LONG || !entry_integer_set(made.get(), order, value))
        exif_content_remove_entry(directory, made.get());
}

// The thumbnail's directory and the image it points to.
void thumbnail_drop(ExifData* data)
{
    ExifContent* directory = data->ifd[EXIF_IFD_1];
    while (directory->count > 0)
        exif_content_remove_entry(directory, directory->entries[directory->count - 1]);
    // libexif's default allocator is malloc's.
    std::free(data->data);
    data->data = nullptr;
    data->size = 0;
}

// Every Orientation entry of the main picture's directory (a damaged block
// may have several, of any form) replaced by one SHORT of 1, when there
// was any.
void orientation_make_upright(ExifContent* directory)
{
    bool found = false;
    for (unsigned i = directory->count; i-- > 0;) {
        if (directory->entries[i]->tag != EXIF_TAG_ORIENTATION)
            continue;
        exif_content_remove_entry(directory, directory->entries[i]);
        found = true;
    }
    if (!found)
        return;
    const ExifEntryOwner made(exif_entry_new());
    if (!made)
        return;
    exif_content_add_entry(directory, made.get());
    // libexif's initial Orientation is one SHORT of 1, upright.
    exif_entry_initialize(made.get(), EXIF_TAG_ORIENTATION);
    if (entry_integer(made.get(), exif_data_get_byte_order(directory->parent)) != ORIENTATION_UPRIGHT)
        exif_content_remove_entry(directory, made.get());
}

bool has_entries(const ExifData* data)
{
    for (const ExifContent* directory : data->ifd)
        if (directory && directory->count > 0)
            return true;
    return false;
}

}  // namespace

int exif_orientation(const std::vector<std::uint8_t>& exif)
{
    const ExifDataOwner data = exif_parse(exif);
    if (!data)
        return ORIENTATION_UPRIGHT;
    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    const long long value = entry_integer(entry, exif_data_get_byte_order(data.get()));
    return value >= ORIENTATION_UPRIGHT && value <= ORIENTATION_LAST ? static_cast<int>(value)
                                                                      : ORIENTATION_UPRIGHT;
}

std::vector<std::uint8_t> exif_for_saving(const std::vector<std::uint8_t>& exif, int width, int height)
{
    const ExifDataOwner data = exif_parse(exif);
    if (!data)
        return {};
    ExifData* d = data.get();
    thumbnail_drop(d);
    if (!has_entries(d))
        return {};
    const ExifByteOrder order = exif_data_get_byte_order(d);
    orientation_make_upright(d->ifd[EXIF_IFD_0]);
    dimension_set(d->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION, order, static_cast<std::uint32_t>(width));
    dimension_set(d->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION, order, static_cast<std::uint32_t>(height));
    // A main picture's own size tags, where the block has them, too.
    if (exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_IMAGE_WIDTH))
        dimension_set(d->ifd[EXIF_IFD_0], EXIF_TAG_IMAGE_WIDTH, order, static_cast<std::uint32_t>(width));
    if (exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_IMAGE_LENGTH))
        dimension_set(d->ifd[EXIF_IFD_0], EXIF_TAG_IMAGE_LENGTH, order, static_cast<std::uint32_t>(height));
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(d, &saved, &size);
    const std::unique_ptr<unsigned char, BytesFree> owner(saved);
    if (!saved || size == 0)
        return {};
    return std::vector<std::uint8_t>(saved, saved + size);
}
