#include "files/tiff_metadata.h"

#include <cstdint>

#include "files/image_metadata.h"

namespace {

// Exif numbers orientations as TIFF does.
constexpr int ORIENTATION_TRANSPOSE = ORIENTATION_LEFTTOP;
constexpr int ORIENTATION_TRANSVERSE = ORIENTATION_RIGHTBOT;

// The RGBA reader mirrors but never swaps rows and columns: it reads the
// four orientations whose rows run down the picture's side as the four
// whose rows run across it with the same first corner (left-top as
// top-left, right-top as top-right, right-bottom as bottom-right,
// left-bottom as bottom-left) and mirrors them top-left. What it leaves is
// a transpose when the stored first row was the picture's left column
// read downwards (left-top) or its right column read upwards
// (right-bottom), and a transverse for the other two.
int orientation_left_undone(std::uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_LEFTTOP:
    case ORIENTATION_RIGHTBOT:
        return ORIENTATION_TRANSPOSE;
    case ORIENTATION_RIGHTTOP:
    case ORIENTATION_LEFTBOT:
        return ORIENTATION_TRANSVERSE;
    default:
        return ORIENTATION_TOPLEFT;
    }
}

}  // namespace

void tiff_metadata_hand_off(TIFF* tiff)
{
    std::uint32_t size = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) && profile)
        load_icc_set(static_cast<const std::uint8_t*>(profile), size);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    load_orientation_set(orientation_left_undone(orientation));
}
