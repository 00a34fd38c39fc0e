#include "files/image_save.h"

#include "files/bmp_writer.h"
#include "files/exif_block.h"
#include "files/image_metadata.h"
#include "toolkit/image_store.h"

namespace {

// The store keeps each image as top-first RGB rows, exactly what the
// writers read, so the save buffer is a view of the slot's own memory and
// no copy of the image is made. The read-only access leaves the slot
// unchanged in the store's eyes, so saving renders nothing again.
SaveBuffer save_buffer_of(int slot)
{
    SaveBuffer buffer;
    buffer.rows = image_pixels_read(slot);
    buffer.width = image_width(slot);
    buffer.height = image_height(slot);
    buffer.stride = static_cast<std::size_t>(buffer.width) * 3;
    return buffer;
}

// The slot's metadata as it goes with the picture it now holds, which
// stands upright and may have been turned or resized since it was opened.
ImageMetadata metadata_for_saving(int slot, int width, int height)
{
    const ImageMetadata& kept = image_metadata(slot);
    ImageMetadata saved;
    saved.exif = exif_for_saving(kept.exif, width, height);
    saved.icc = kept.icc;
    return saved;
}

}  // namespace

int image_save(int slot, const std::string& path, ImageFormat format, int quality)
{
    if (!image_is_valid(slot) || path.empty())
        return 0;
    const SaveBuffer buffer = save_buffer_of(slot);
    if (!buffer.rows || !image_size_is_valid(buffer.width, buffer.height))
        return 0;
    if (format == IMAGE_FORMAT_BMP)
        return bmp_write(path, buffer);
    const ImageEncoder* encoder = encoder_find(format);
    if (!encoder)
        return 0;
    const ImageMetadata saved = metadata_for_saving(slot, buffer.width, buffer.height);
    SaveBuffer with_metadata = buffer;
    with_metadata.metadata = &saved;
    return encoder->encode(path, with_metadata, quality);
}
