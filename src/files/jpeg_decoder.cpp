// JPEG through libjpeg's 6b interface, from the file bytes in memory.
//
// libjpeg reports errors by calling error_exit, which must not return: ours
// jumps back to the setjmp of the function that called into the library.
// A longjmp that skips a destructor is undefined in C++, so the functions
// that setjmp hold only plain locals and every owner lives in their caller.
#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "files/decoder_list.h"
#include "files/jpeg_metadata.h"
#include "files/load_memory.h"

namespace {

// Every scan is one pass over the blocks of its components, whether it
// holds data or not, so a small hostile file can ask for hundreds of
// passes (a 5.6 KB file of 500 empty scans took 16 s at 16384 x 16384).
// A valid scan script sends each coefficient of each component at a lower
// bit position than before: first at its starting position (at most 13),
// then one refinement per bit down to 0. So every scan of a valid file
// brings some coefficient to a position it never had, and such scans are
// bounded by 64 coefficients x 14 positions per component. Scans that
// bring nothing new (a repeated scan, a first scan sent again) may visit
// the blocks of one whole image in all; at the next such scan, input
// stops and the picture shows what the scans before decoded.
constexpr int JPEG_NO_POSITION = 14;

// Rows of blocks per component that decoding, upsampling and colour
// conversion hold at once, counted generously.
constexpr std::uint64_t JPEG_WORKING_ROWS = 4;

constexpr unsigned char JPEG_MARKER = 0xFF;
constexpr unsigned char JPEG_START = 0xD8;

struct JpegErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer is ours
    std::jmp_buf jump;
};

// Counts the work of the input: blocks visited, scan by scan.
struct JpegProgress {
    jpeg_progress_mgr base;  // first, so the library's pointer is ours
    int scans_counted = 0;
    std::uint64_t idle_visits = 0;  // blocks visited by scans that brought nothing new
    // The lowest bit position each coefficient of each component was sent at.
    std::array<std::array<std::int8_t, DCTSIZE2>, MAX_COMPONENTS> lowest;
    JpegProgress()
    {
        for (std::array<std::int8_t, DCTSIZE2>& component : lowest)
            component.fill(JPEG_NO_POSITION);
    }
};

struct JpegSession {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    jpeg_source_mgr source{};
    JpegProgress progress;
    JpegMetadataKept kept;
    bool created = false;
    bool cmyk = false;
    ~JpegSession()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

std::unique_ptr<JpegSession> session;

[[noreturn]] void error_exit(j_common_ptr common)
{
    (*common->err->output_message)(common);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(common->err)->jump, 1);
}

long long steps_taken = 0;

// No more input is read: the marker the library reads next is taken as
// the end of the image. The scan under way goes on without data, as in a
// cut file; what earlier scans decoded stays.
void input_stop(j_decompress_ptr info)
{
    info->unread_marker = JPEG_EOI;
}

std::uint64_t blocks_of(const jpeg_component_info& component)
{
    return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

// Whether the scan now starting sends some coefficient of its components
// at a lower bit position than any scan before it; records the positions.
bool scan_is_new(j_decompress_ptr info, JpegProgress& progress)
{
    const int first = std::clamp(info->Ss, 0, DCTSIZE2 - 1);
    const int last = std::clamp(info->Se, first, DCTSIZE2 - 1);
    const std::int8_t position = static_cast<std::int8_t>(std::clamp(info->Al, 0, JPEG_NO_POSITION - 1));
    bool brought = false;
    for (int i = 0; i < info->comps_in_scan; ++i) {
        const int index = info->cur_comp_info[i]->component_index;
        if (index < 0 || index >= MAX_COMPONENTS)
            continue;
        std::array<std::int8_t, DCTSIZE2>& lowest = progress.lowest[static_cast<std::size_t>(index)];
        for (int k = first; k <= last; ++k) {
            if (position < lowest[static_cast<std::size_t>(k)]) {
                lowest[static_cast<std::size_t>(k)] = position;
                brought = true;
            }
        }
    }
    return brought;
}

std::uint64_t image_blocks_of(j_decompress_ptr info)
{
    std::uint64_t blocks = 0;
    for (int i = 0; i < info->num_components; ++i)
        blocks += blocks_of(info->comp_info[i]);
    return blocks;
}

// Called before each row of blocks is read and each group of rows is
// handed out. A new scan that brings nothing new counts the blocks it
// will visit as idle. Damaged data is no reason to stop: libjpeg picks up
// again at the next restart marker and the next scan.
void work_count(j_common_ptr common)
{
    ++steps_taken;
    if (!common->is_decompressor)
        return;
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    JpegProgress* progress = reinterpret_cast<JpegProgress*>(info->progress);
    if (info->input_scan_number <= progress->scans_counted)
        return;
    progress->scans_counted = info->input_scan_number;
    if (scan_is_new(info, *progress))
        return;
    if (progress->idle_visits >= image_blocks_of(info)) {
        input_stop(info);
        return;
    }
    for (int i = 0; i < info->comps_in_scan; ++i)
        progress->idle_visits += blocks_of(*info->cur_comp_info[i]);
}

void source_init(j_decompress_ptr) {}

// The data ran dry: warn as libjpeg does and hand out an end-of-image
// marker, so a cut file decodes as far as its data goes.
boolean source_fill(j_decompress_ptr info)
{
    static const JOCTET end_of_image[2] = {JPEG_MARKER, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = end_of_image;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

// A skip past the end stops at the end; the next read then gets the marker.
void source_skip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    const std::size_t step = std::min<std::size_t>(static_cast<unsigned long>(count), source->bytes_in_buffer);
    source->next_input_byte += step;
    source->bytes_in_buffer -= step;
}

void source_term(j_decompress_ptr) {}

std::uint64_t rounded_up(std::uint64_t value, std::uint64_t step)
{
    return (value + step - 1) / step * step;
}

// libjpeg's working memory once the header is read: for a file of several
// scans, a block of 64 coefficients of 2 bytes for every block of the
// image, read whole before any row comes out; for any file, a few rows of
// blocks of each component to decode, upsample and convert.
std::uint64_t working_memory(j_decompress_ptr info)
{
    const bool whole_image = jpeg_has_multiple_scans(info);
    std::uint64_t bytes = 0;
    for (int i = 0; i < info->num_components; ++i) {
        const jpeg_component_info& component = info->comp_info[i];
        const std::uint64_t columns = rounded_up(component.width_in_blocks, component.h_samp_factor);
        const std::uint64_t rows = rounded_up(component.height_in_blocks, component.v_samp_factor);
        if (whole_image)
            bytes += columns * rows * sizeof(JBLOCK);
        bytes += columns * component.v_samp_factor * JPEG_WORKING_ROWS * sizeof(JBLOCK);
    }
    return bytes;
}

// Plain locals only (see the top of the file).
bool decompress_start(JpegSession* s, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(s->error.jump))
        return false;
    s->created = true;
    jpeg_create_decompress(&s->info);
    s->source.init_source = source_init;
    s->source.fill_input_buffer = source_fill;
    s->source.skip_input_data = source_skip;
    s->source.resync_to_restart = jpeg_resync_to_restart;
    s->source.term_source = source_term;
    s->source.next_input_byte = data;
    s->source.bytes_in_buffer = size;
    s->info.src = &s->source;
    s->progress.base.progress_monitor = work_count;
    s->info.progress = &s->progress.base;
    jpeg_metadata_keep(&s->info, &s->kept);
    if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK)
        return false;
    s->info.dct_method = JDCT_ISLOW;
    switch (s->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s->info.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg turns YCCK into CMYK; the ink to light step is ours.
        s->info.out_color_space = JCS_CMYK;
        s->cmyk = true;
        break;
    default:
        break;
    }
    jpeg_calc_output_dimensions(&s->info);
    const long long width = s->info.output_width;
    const long long height = s->info.output_height;
    if (s->info.out_color_components != (s->cmyk ? 4 : 3) || !decoder_size_is_acceptable(width, height))
        return false;
    // What is left beside the decode buffer; the library's
    // working memory (never none) must fit in it, and the library checks
    // its large arrays against it too.
    const std::uint64_t for_library = load_memory_for_library(width, height, PROBE_RGB24);
    if (working_memory(&s->info) > for_library)
        return false;
    s->info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(for_library, LONG_MAX));
    // A progressive file is read whole here.
    jpeg_start_decompress(&s->info);
    jpeg_metadata_hand_off(s->kept);
    return true;
}

inline std::uint8_t light_times_light(unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// Four-component samples are 255 minus the ink, as Adobe writes them, so
// each is already the light its ink lets through. They are read so with
// or without the Adobe segment, as djpeg and ImageMagick read them: every
// libjpeg writer adds the segment to CMYK data, and a file without it
// has most likely lost it on its way.
void cmyk_row_convert(const std::uint8_t* cmyk, JDIMENSION width, std::uint8_t* out)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, out += 3) {
        out[0] = light_times_light(cmyk[0], cmyk[3]);
        out[1] = light_times_light(cmyk[1], cmyk[3]);
        out[2] = light_times_light(cmyk[2], cmyk[3]);
    }
}

// Plain locals only. RGB rows go straight into the buffer; CMYK rows pass
// through the caller's one-row buffer.
bool rows_read(JpegSession* s, std::uint8_t* buffer, std::size_t stride, std::uint8_t* cmyk_row)
{
    if (setjmp(s->error.jump))
        return false;
    jpeg_decompress_struct& info = s->info;
    while (info.output_scanline < info.output_height) {
        std::uint8_t* out = buffer + static_cast<std::size_t>(info.output_scanline) * stride;
        if (cmyk_row) {
            JSAMPROW row = cmyk_row;
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
                return false;
            cmyk_row_convert(cmyk_row, info.output_width, out);
            continue;
        }
        JSAMPROW rows[4];
        const JDIMENSION left = info.output_height - info.output_scanline;
        const JDIMENSION count = left < 4 ? left : 4;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = out + i * stride;
        if (jpeg_read_scanlines(&info, rows, count) == 0)
            return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool jpeg_starts(const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[0] == JPEG_MARKER && data[1] == JPEG_START;
}

ProbeResult jpeg_probe(const std::uint8_t* data, std::size_t size)
{
    session.reset();
    if (!jpeg_starts(data, size))
        return PROBE_NONE;
    std::unique_ptr<JpegSession> candidate(new JpegSession);
    candidate->info.err = jpeg_std_error(&candidate->error.base);
    candidate->error.base.error_exit = error_exit;
    steps_taken = 0;
    if (!decompress_start(candidate.get(), data, size))
        return PROBE_NONE;
    session = std::move(candidate);
    return PROBE_RGB24;
}

int jpeg_decode(std::uint8_t* buffer, std::size_t stride)
{
    if (!session || stride < static_cast<std::size_t>(session->info.output_width) * 3)
        return 0;
    std::vector<std::uint8_t> cmyk_row;
    if (session->cmyk)
        cmyk_row.resize(static_cast<std::size_t>(session->info.output_width) * 4);
    const bool complete = rows_read(session.get(), buffer, stride, session->cmyk ? cmyk_row.data() : nullptr);
    session.reset();
    return complete ? 1 : 0;
}

int jpeg_decoded_width()
{
    return session ? static_cast<int>(session->info.output_width) : 0;
}

int jpeg_decoded_height()
{
    return session ? static_cast<int>(session->info.output_height) : 0;
}

void jpeg_release()
{
    session.reset();
}

}  // namespace

long long jpeg_decoder_steps()
{
    return steps_taken;
}

void jpeg_decoder_register()
{
    decoder_register(ImageDecoder{jpeg_probe, jpeg_decode, jpeg_decoded_width, jpeg_decoded_height, jpeg_release, jpeg_starts});
}
