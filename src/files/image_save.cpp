#include "files/image_save.h"

#include "files/bmp_writer.h"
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
    return encoder ? encoder->encode(path, buffer, quality) : 0;
}
