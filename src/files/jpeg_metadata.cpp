#include "files/jpeg_metadata.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "files/image_metadata.h"

namespace {

constexpr unsigned JPEG_MARKER_LIMIT = 0xFFFF;
constexpr int JPEG_APP1 = JPEG_APP0 + 1;
constexpr int JPEG_APP2 = JPEG_APP0 + 2;
constexpr std::uint8_t EXIF_SIGNATURE[6] = {'E', 'x', 'i', 'f', 0, 0};

struct ProfileFree {
    void operator()(JOCTET* bytes) const { std::free(bytes); }
};

bool exif_segment(jpeg_saved_marker_ptr marker)
{
    return marker->marker == JPEG_APP1 && marker->data_length >= sizeof EXIF_SIGNATURE &&
           std::memcmp(marker->data, EXIF_SIGNATURE, sizeof EXIF_SIGNATURE) == 0;
}

bool tiff_header_follows(jpeg_saved_marker_ptr marker)
{
    const JOCTET* after = marker->data + sizeof EXIF_SIGNATURE;
    return marker->data_length >= sizeof EXIF_SIGNATURE + 4 &&
           (std::memcmp(after, "II*\0", 4) == 0 || std::memcmp(after, "MM\0*", 4) == 0);
}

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
        if (!exif_segment(marker))
            continue;
        // A block too large for one segment goes on in the segments right
        // after it, each with the signature and no TIFF header: the
        // whole block is their data end to end.
        std::vector<std::uint8_t> block(marker->data, marker->data + marker->data_length);
        for (marker = marker->next; marker && exif_segment(marker) && !tiff_header_follows(marker); marker = marker->next)
            block.insert(block.end(), marker->data + sizeof EXIF_SIGNATURE, marker->data + marker->data_length);
        load_exif_set(block.data(), block.size());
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
