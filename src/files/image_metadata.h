// What travels with a picture besides its pixels: the Exif block and the
// colour profile of the file it was opened from, kept per image slot.
//
// A load gathers them while it runs (the decoder that accepted the file
// fills the load's record) and hands them to its slot only when it
// succeeds; a slot that is emptied or loaded again loses them. Saving as
// JPEG or PNG writes them back; BMP keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImageMetadata {
    // "Exif\0\0" and the TIFF structure after it, as a JPEG's APP1 segment
    // holds them; empty when the file had none.
    std::vector<std::uint8_t> exif;
    // An ICC profile of RGB data, its bytes as the file held them; empty
    // when the file had none, or one for other data (grey, CMYK), which no
    // longer describes the RGB pixels the editor makes of them.
    std::vector<std::uint8_t> icc;
};

// The load under way. Cleared at the start of every load.
void load_metadata_clear();
// An Exif block from the file, given with or without its "Exif\0\0"
// header (PNG's eXIf chunk has none). Its Orientation is the turn the
// pixels get unless the decoder sets one itself afterwards.
void load_exif_set(const std::uint8_t* data, std::size_t size);
// The file's colour profile; kept only when it describes RGB data.
void load_icc_set(const std::uint8_t* data, std::size_t size);
// The mirror or turn, in Exif's Orientation numbers (1 to 8; 1 changes
// nothing), that makes the decoded pixels stand upright.
void load_orientation_set(int orientation);
// The memory that standing the load's picture of width x height upright
// takes beside it: a second block of its size for a quarter turn.
std::uint64_t load_orientation_bytes(int width, int height);
// After the load decoded into slot: turns its pixels upright and gives it
// the load's metadata. When memory for the turn ran out after all, the
// slot is emptied and the load fails (false): a picture on its side would
// be saved as standing upright.
bool load_metadata_finish(int slot);

// The slot's metadata; empty for a slot that has none.
const ImageMetadata& image_metadata(int slot);
void image_metadata_drop(int slot);
// When a picture moves from one slot to another, its metadata moves with
// it: target's is replaced by source's, and source keeps none.
void image_metadata_move(int source, int target);
