#include "files/jpeg_metadata.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <jerror.h>

#include "files/exif_block.h"
#include "files/image_metadata.h"

namespace {

constexpr int JPEG_APP1 = JPEG_APP0 + 1;
constexpr int JPEG_APP2 = JPEG_APP0 + 2;

constexpr std::uint8_t TIFF_BIG_ENDIAN[4] = {'M', 'M', 0, 42};
constexpr std::uint8_t TIFF_LITTLE_ENDIAN[4] = {'I', 'I', 42, 0};
constexpr std::size_t TIFF_HEADER_SIZE = sizeof TIFF_BIG_ENDIAN;
// A block continued over several segments is rare and small; one of more
// than 64 full segments is no camera's.
constexpr std::size_t EXIF_BYTES_MAX = 64 * 65536;

constexpr std::uint8_t ICC_SIGNATURE[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// The signature, then the chunk's sequence number and the number of chunks.
constexpr std::size_t ICC_HEADER_SIZE = sizeof ICC_SIGNATURE + 2;
// Sequence numbers are one byte: at most 255 chunks of at most 65,519
// bytes, about 16 MB, bound a profile.
constexpr std::size_t ICC_CHUNKS_MAX = 255;

// A segment's first bytes, enough to tell what it holds.
constexpr std::size_t SEGMENT_PREFIX_SIZE = std::max(EXIF_HEADER_SIZE + TIFF_HEADER_SIZE, ICC_HEADER_SIZE);

JpegMetadataKept& kept_of(j_decompress_ptr info)
{
    return *static_cast<JpegMetadataKept*>(info->client_data);
}

// Copies count bytes of the input to out. The decoder's memory source never
// suspends (past its end it hands out an end-of-image marker), and the
// readers below keep no state that a suspension could resume; the frames
// that a library error jumps over hold nothing to destroy.
void input_take(j_decompress_ptr info, std::uint8_t* out, std::size_t count)
{
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(info))
            ERREXIT(info, JERR_CANT_SUSPEND);
        const std::size_t step = std::min(count, source->bytes_in_buffer);
        std::memcpy(out, source->next_input_byte, step);
        out += step;
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
        count -= step;
    }
}

// The segment's data passed unread.
boolean input_skip(j_decompress_ptr info, std::size_t count)
{
    if (count > 0)
        (*info->src->skip_input_data)(info, static_cast<long>(count));
    return TRUE;
}

// The length of the segment's data, after its two length bytes; 0 for a
// length word too small to count itself, as libjpeg reads one.
std::size_t segment_length(j_decompress_ptr info)
{
    std::uint8_t bytes[2];
    input_take(info, bytes, sizeof bytes);
    const std::size_t whole = static_cast<std::size_t>(bytes[0]) << 8 | bytes[1];
    return whole > sizeof bytes ? whole - sizeof bytes : 0;
}

bool starts_with(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* prefix, std::size_t prefix_size)
{
    return size >= prefix_size && std::memcmp(bytes, prefix, prefix_size) == 0;
}

// Appends the segment's prefix and the rest of its data to block; false,
// with the block emptied and the data passed, when memory runs out.
bool block_append(j_decompress_ptr info, std::vector<std::uint8_t>& block, const std::uint8_t* prefix,
                  std::size_t prefix_size, std::size_t rest)
{
    const std::size_t start = block.size();
    try {
        block.resize(start + prefix_size + rest);
    } catch (const std::bad_alloc&) {
        block.clear();
        block.shrink_to_fit();
        input_skip(info, rest);
        return false;
    }
    // An empty chunk leaves the block empty, without any storage to copy to.
    if (prefix_size > 0)
        std::memcpy(block.data() + start, prefix, prefix_size);
    input_take(info, block.data() + start + prefix_size, rest);
    return true;
}

// An APP1 segment is kept when it opens the first Exif block, or when it
// directly follows that block's last segment and carries more of it: the
// Exif signature not followed by a TIFF header, as ExifTool reads a block
// spread over several segments. XMP and any later block are skipped.
boolean app1_read(j_decompress_ptr info)
{
    JpegMetadataKept& kept = kept_of(info);
    const std::uintptr_t segment_start = reinterpret_cast<std::uintptr_t>(info->src->next_input_byte);
    const std::size_t length = segment_length(info);
    std::uint8_t prefix[SEGMENT_PREFIX_SIZE];
    const std::size_t prefix_size = std::min(length, sizeof prefix);
    input_take(info, prefix, prefix_size);
    const std::size_t rest = length - prefix_size;
    if (!starts_with(prefix, prefix_size, EXIF_HEADER, EXIF_HEADER_SIZE))
        return input_skip(info, rest);
    if (kept.exif.empty()) {
        if (block_append(info, kept.exif, prefix, prefix_size, rest))
            kept.exif_end = info->src->next_input_byte;
        return TRUE;
    }
    const std::uint8_t* after_signature = prefix + EXIF_HEADER_SIZE;
    const std::size_t after_size = prefix_size - EXIF_HEADER_SIZE;
    const bool adjacent = kept.exif_end && segment_start == reinterpret_cast<std::uintptr_t>(kept.exif_end) + 2;
    const bool new_block = starts_with(after_signature, after_size, TIFF_BIG_ENDIAN, TIFF_HEADER_SIZE) ||
                           starts_with(after_signature, after_size, TIFF_LITTLE_ENDIAN, TIFF_HEADER_SIZE);
    if (!adjacent || new_block || kept.exif.size() + length > EXIF_BYTES_MAX)
        return input_skip(info, rest);
    if (block_append(info, kept.exif, after_signature, after_size, rest))
        kept.exif_end = info->src->next_input_byte;
    return TRUE;
}

// An APP2 segment of the ICC profile keeps its chunk under its sequence
// number. As libjpeg's own reader decides, chunks that disagree on their
// number, fall outside it or come twice leave no profile.
boolean app2_read(j_decompress_ptr info)
{
    JpegMetadataKept& kept = kept_of(info);
    const std::size_t length = segment_length(info);
    std::uint8_t prefix[SEGMENT_PREFIX_SIZE];
    const std::size_t prefix_size = std::min(length, ICC_HEADER_SIZE);
    input_take(info, prefix, prefix_size);
    const std::size_t rest = length - prefix_size;
    if (prefix_size < ICC_HEADER_SIZE || !starts_with(prefix, prefix_size, ICC_SIGNATURE, sizeof ICC_SIGNATURE) ||
        kept.icc_broken)
        return input_skip(info, rest);
    const int sequence = prefix[sizeof ICC_SIGNATURE];
    const int count = prefix[sizeof ICC_SIGNATURE + 1];
    if (kept.icc_count == 0)
        kept.icc_count = count;
    const auto chunk = static_cast<std::size_t>(sequence);
    if (count != kept.icc_count || sequence < 1 || sequence > count || kept.icc_present[chunk]) {
        kept.icc_broken = true;
        return input_skip(info, rest);
    }
    try {
        kept.icc_chunks.resize(ICC_CHUNKS_MAX + 1);
    } catch (const std::bad_alloc&) {
        kept.icc_broken = true;
        return input_skip(info, rest);
    }
    kept.icc_present[chunk] = true;
    if (!block_append(info, kept.icc_chunks[chunk], prefix, 0, rest))
        kept.icc_broken = true;
    return TRUE;
}

// The profile made of chunks 1 to count in order; empty when one is
// missing or memory runs out.
std::vector<std::uint8_t> profile_assemble(const JpegMetadataKept& kept)
{
    std::vector<std::uint8_t> profile;
    if (kept.icc_broken || kept.icc_count == 0)
        return profile;
    std::size_t total = 0;
    for (int i = 1; i <= kept.icc_count; ++i) {
        if (!kept.icc_present[static_cast<std::size_t>(i)])
            return profile;
        total += kept.icc_chunks[static_cast<std::size_t>(i)].size();
    }
    try {
        profile.reserve(total);
    } catch (const std::bad_alloc&) {
        return profile;
    }
    for (int i = 1; i <= kept.icc_count; ++i) {
        const std::vector<std::uint8_t>& chunk = kept.icc_chunks[static_cast<std::size_t>(i)];
        profile.insert(profile.end(), chunk.begin(), chunk.end());
    }
    return profile;
}

}  // namespace

void jpeg_metadata_keep(j_decompress_ptr info, JpegMetadataKept* kept)
{
    info->client_data = kept;
    jpeg_set_marker_processor(info, JPEG_APP1, app1_read);
    jpeg_set_marker_processor(info, JPEG_APP2, app2_read);
}

void jpeg_metadata_hand_off(const JpegMetadataKept& kept)
{
    if (!kept.exif.empty())
        load_exif_set(kept.exif.data(), kept.exif.size());
    const std::vector<std::uint8_t> profile = profile_assemble(kept);
    if (!profile.empty())
        load_icc_set(profile.data(), profile.size());
}
