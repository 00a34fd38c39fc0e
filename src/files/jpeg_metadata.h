// The Exif block and colour profile of a JPEG file, handed from libjpeg's
// decompressor to the load (files/image_metadata.h).
//
// Only the segments that are kept are read: the Exif block's APP1
// segments and the profile's APP2 chain, each bounded by what the format
// lets a real file hold. Every other APP1 and APP2 segment (XMP, vendor
// data, a second Exif block) is skipped unread, so a file of hundreds of
// large segments costs no more than its bytes take to pass.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

// What the decompressor kept of one file's segments. Owned by the caller's
// session, so that a longjmp out of the library skips no destructor.
struct JpegMetadataKept {
    // "Exif\0\0" and the TIFF structure, continued by the APP1 segments
    // that follow it directly and carry the rest of the same block.
    std::vector<std::uint8_t> exif;
    // Where the kept block's last segment ended in the input, so that a
    // continuation is recognised only right after it.
    const JOCTET* exif_end = nullptr;
    // The profile's chunks by sequence number (1 to 255), each the data
    // after its 14-byte header, and which numbers came; count is the
    // number of chunks the first one announced.
    std::vector<std::vector<std::uint8_t>> icc_chunks;
    std::array<bool, 256> icc_present{};
    int icc_count = 0;
    bool icc_broken = false;
};

// Has the decompressor read the APP1 and APP2 segments into kept, which
// must outlive it. Before jpeg_read_header.
void jpeg_metadata_keep(j_decompress_ptr info, JpegMetadataKept* kept);
// Gives the load the Exif block and the profile made of the ICC chunks,
// when they make one whole profile. After jpeg_read_header.
void jpeg_metadata_hand_off(const JpegMetadataKept& kept);
