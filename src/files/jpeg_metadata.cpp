#include "files/jpeg_metadata.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/image_metadata.h"

namespace {

constexpr unsigned JPEG_MARKER_LIMIT = 0xFFFF;
constexpr int JPEG_APP1 = JPEG_APP0 + 1;
constexpr int JPEG_APP2 = JPEG_APP0 + 2;
constexpr std::uint8_t EXIF_SIGNATURE[6] = {'E', 'x', 'i', 'f', 0, 0};

struct ProfileFree {
    void operator()(JOCTET* bytes) const { std::free(bytes); }
};

}  // namespace

void jpeg_metadata_keep(j_decompress_ptr info)
{
    jpeg_save_markers(info, JPEG_APP1, JPEG_MARKER_LIMIT);
    jpeg_save_markers(info, JPEG_APP2, JPEG_MARKER_LIMIT);
}

void jpeg_metadata_hand_off(j_decompress_ptr info)
{
    // APP1 also holds XMP; Exif's segment starts with its signature.
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP1 || marker->data_length < sizeof EXIF_SIGNATURE ||
            std::memcmp(marker->data, EXIF_SIGNATURE, sizeof EXIF_SIGNATURE) != 0)
            continue;
        load_exif_set(marker->data, marker->data_length);
        break;
    }
    JOCTET* profile = nullptr;
    unsigned int size = 0;
    // False, with a warning, for segments that do not make one whole profile.
    const bool found = jpeg_read_icc_profile(info, &profile, &size);
    const std::unique_ptr<JOCTET, ProfileFree> owner(profile);
    if (found)
        load_icc_set(profile, size);
}
