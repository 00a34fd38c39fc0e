#include "dialogs/preview.h"

#include <cstring>
#include <utility>

#include "dialogs/preview_reduction.h"
#include "toolkit/image_store.h"

namespace {

// The smooth resize of the working image to the preview's size, mostly
// made ahead while the program waited for the user: on a large photo it
// costs far more than everything else the dialog does before it shows.
// False when there is nothing to reduce, or no memory for it.
bool preview_reduce()
{
    PreviewSize size{0, 0};
    const std::uint8_t* reduced = preview_reduction_finish(size);
    if (!reduced)
        return false;
    PixelBuffer copy = pixel_buffer_allocate(size.width, size.height);
    if (!copy)
        return false;
    std::memcpy(copy.get(), reduced,
                static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
    return image_adopt(PREVIEW_IMAGE, std::move(copy), size.width, size.height);
}

}  // namespace

void preview_prepare()
{
    // A picture already small enough is copied as it is, and so is one
    // that finds no memory for its reduction; an empty working slot leaves
    // the preview as it was.
    if (!preview_reduce())
        image_copy(WORK_IMAGE, PREVIEW_IMAGE);
    image_copy(PREVIEW_IMAGE, PREVIEW_SOURCE_IMAGE);
}
