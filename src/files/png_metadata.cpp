#include "files/png_metadata.h"

#include "files/exif_block.h"
#include "files/image_metadata.h"

namespace {

// The name a written profile gets; readers do not interpret it.
constexpr const char* PNG_PROFILE_NAME = "ICC profile";

}  // namespace

void png_metadata_hand_off(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_size) != 0)
        load_icc_set(profile, profile_size);
    png_bytep exif = nullptr;
    png_uint_32 exif_size = 0;
    if (png_get_eXIf_1(png, info, &exif_size, &exif) != 0)
        load_exif_set(exif, exif_size);
}

void png_metadata_set(png_structp png, png_infop info, const ImageMetadata& metadata)
{
    // libpng refuses a few sRGB profiles that cameras and programs still
    // write (the 3,144-byte "sRGB IEC61966-2.1" among them) as known to
    // be wrong; the profile is the file's own and goes with its picture as
    // it came, as in a JPEG. A profile libpng finds unfit for another
    // reason is a benign error, reported as a warning: the profile is left
    // out and the picture still saved.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_benign_errors(png, 1);
    if (!metadata.icc.empty() && metadata.icc.size() <= PNG_UINT_31_MAX)
        png_set_iCCP(png, info, PNG_PROFILE_NAME, PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                     static_cast<png_uint_32>(metadata.icc.size()));
    // eXIf holds the TIFF structure without the Exif header before it.
    if (metadata.exif.size() > EXIF_HEADER_SIZE && metadata.exif.size() - EXIF_HEADER_SIZE <= PNG_UINT_31_MAX)
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(metadata.exif.size() - EXIF_HEADER_SIZE),
                       const_cast<png_bytep>(metadata.exif.data() + EXIF_HEADER_SIZE));
}
