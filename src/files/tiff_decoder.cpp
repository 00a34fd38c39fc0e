// TIFF through libtiff's RGBA image reader, over the file bytes in memory.
// Only the first image of a file is read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "files/byte_reader.h"
#include "files/decoder_list.h"
#include "files/load_memory.h"
#include "files/tiff_metadata.h"

namespace {

// Old-style JPEG and Deflate under its early code number: refused.
constexpr std::uint16_t TIFF_OLD_JPEG = 6;
constexpr std::uint16_t TIFF_OLD_DEFLATE = 32946;

// libtiff decodes a whole strip or tile at a time, sized from the declared
// samples per pixel: a 0.5 KB file declaring 65535 of them asks for 16 GB.
// Sixteen bytes a pixel holds 16-bit RGBA twice over; a strip or tile may
// need no more, so libtiff never takes more than four times our raster.
constexpr std::uint64_t TIFF_MOST_BYTES_PER_PIXEL = 16;

static const std::uint8_t TIFF_SIGNATURES[][4] = {
    {'I', 'I', 42, 0}, {'M', 'M', 0, 42},  // classic
    {'I', 'I', 43, 0}, {'M', 'M', 0, 43},  // BigTIFF
};

tmsize_t stream_read(thandle_t handle, void* buffer, tmsize_t count)
{
    ByteReader* in = static_cast<ByteReader*>(handle);
    if (count <= 0)
        return 0;
    const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(count), in->remaining());
    std::memcpy(buffer, in->take(step), step);
    return static_cast<tmsize_t>(step);
}

tmsize_t stream_write(thandle_t, void*, tmsize_t)
{
    return -1;
}

// A position past the end is refused, so libtiff reports a read error.
toff_t stream_seek(thandle_t handle, toff_t offset, int whence)
{
    ByteReader* in = static_cast<ByteReader*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = in->position();
    else if (whence == SEEK_END)
        base = in->size();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    if (offset > in->size() - base || !in->seek(static_cast<std::size_t>(base + offset)))
        return static_cast<toff_t>(-1);
    return base + offset;
}

int stream_close(thandle_t)
{
    return 0;
}

toff_t stream_size(thandle_t handle)
{
    return static_cast<ByteReader*>(handle)->size();
}

// The bytes are already in memory: libtiff takes them as a mapped file,
// which it only reads, and checks every strip and tile against their size.
// Read through stream_read instead, libtiff 4.5 wrongly finds an
// uncompressed tile that reaches past the image's edge short, and fails.
int stream_map(thandle_t handle, void** base, toff_t* size)
{
    ByteReader* in = static_cast<ByteReader*>(handle);
    *base = const_cast<std::uint8_t*>(in->data());
    *size = in->size();
    return 1;
}

void stream_unmap(thandle_t, void*, toff_t) {}

struct TiffSession {
    ByteReader stream;
    TIFF* tiff = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TiffSession(const std::uint8_t* data, std::size_t size) : stream(data, size) {}
    ~TiffSession()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

std::unique_ptr<TiffSession> session;

bool signature_is_tiff(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return false;
    for (const std::uint8_t (&signature)[4] : TIFF_SIGNATURES) {
        if (std::memcmp(data, signature, 4) == 0)
            return true;
    }
    return false;
}

// The RGBA reader multiplies unassociated alpha into the colours, so a
// transparent pixel would come out black; called associated, the alpha is
// passed through and the stored colours kept.
void unassociated_alpha_hide(TIFF* tiff)
{
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds)
        return;
    std::vector<std::uint16_t> changed(kinds, kinds + count);
    if (std::find(changed.begin(), changed.end(), EXTRASAMPLE_UNASSALPHA) == changed.end())
        return;
    std::replace(changed.begin(), changed.end(), std::uint16_t{EXTRASAMPLE_UNASSALPHA},
                 std::uint16_t{EXTRASAMPLE_ASSOCALPHA});
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, changed.data());
}

// Whether the strip or tile libtiff will decode into is within bounds.
bool block_size_is_acceptable(TIFF* tiff, std::uint32_t width, std::uint32_t height)
{
    std::uint64_t pixels = 0;
    std::uint64_t bytes = 0;
    if (TIFFIsTiled(tiff)) {
        std::uint32_t tile_width = 0;
        std::uint32_t tile_height = 0;
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height))
            return false;
        pixels = std::uint64_t{tile_width} * tile_height;
        bytes = TIFFTileSize64(tiff);
    } else {
        std::uint32_t rows = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        pixels = std::uint64_t{width} * std::min(rows, height);
        bytes = TIFFStripSize64(tiff);
    }
    // bytes <= pixels * 16, divided so that nothing wraps; libtiff reports a
    // size it cannot compute as 0.
    return bytes != 0 && (bytes - 1) / TIFF_MOST_BYTES_PER_PIXEL < pixels;
}

// The RGBA reader decodes into one strip or tile at a time; with the
// samples in separate planes, one for each of up to four planes. A tile
// can be far larger than the image: a 149-byte file of 16 x 16 pixels
// may declare one tile of 8192 x 8192.
std::uint64_t working_memory(TIFF* tiff)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const std::uint64_t block = TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    return block * (planar == PLANARCONFIG_SEPARATE ? 4 : 1);
}

// Whether libtiff's RGBA reader both takes the file and can start on it:
// its first test passes some files (16-bit CMYK, YCbCr with unusable
// coefficients) that its start then refuses.
bool rgba_reader_accepts(TIFF* tiff)
{
    char message[1024] = "";
    bool accepted = TIFFRGBAImageOK(tiff, message) != 0;
    if (accepted) {
        TIFFRGBAImage reader;
        accepted = TIFFRGBAImageBegin(&reader, tiff, 0, message) != 0;
        if (accepted)
            TIFFRGBAImageEnd(&reader);
    }
    if (!accepted && message[0])
        std::fprintf(stderr, "tiff: %s\n", message);
    return accepted;
}

ProbeResult tiff_probe(const std::uint8_t* data, std::size_t size)
{
    session.reset();
    // Checked here so that other files do not draw libtiff's complaint.
    if (!signature_is_tiff(data, size))
        return PROBE_NONE;
    std::unique_ptr<TiffSession> candidate(new TiffSession(data, size));
    candidate->tiff = TIFFClientOpen("tiff", "r", &candidate->stream, stream_read, stream_write,
                                     stream_seek, stream_close, stream_size, stream_map, stream_unmap);
    if (!candidate->tiff)
        return PROBE_NONE;
    TIFF* tiff = candidate->tiff;
    std::uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &candidate->width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &candidate->height) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression))
        return PROBE_NONE;
    if (compression == TIFF_OLD_JPEG || compression == TIFF_OLD_DEFLATE ||
        !decoder_size_is_acceptable(candidate->width, candidate->height) ||
        !block_size_is_acceptable(tiff, candidate->width, candidate->height) ||
        !load_memory_fits(candidate->width, candidate->height, PROBE_RGBA32, working_memory(tiff)))
        return PROBE_NONE;
    // A file the RGBA reader cannot read would load as a black picture.
    if (!TIFFIsCODECConfigured(compression) || !rgba_reader_accepts(tiff))
        return PROBE_NONE;
    tiff_metadata_hand_off(tiff);
    session = std::move(candidate);
    return PROBE_RGBA32;
}

int tiff_decode(std::uint8_t* buffer, std::size_t stride)
{
    if (!session || stride != static_cast<std::size_t>(session->width) * 4)
        return 0;
    TIFF* tiff = session->tiff;
    unassociated_alpha_hide(tiff);
    // The raster is the buffer itself: fresh from the allocator, so aligned
    // for 32-bit words. Each word holds red in its low byte up to alpha in
    // its high byte.
    std::uint32_t* raster = reinterpret_cast<std::uint32_t*>(buffer);
    const int complete = TIFFReadRGBAImageOriented(tiff, session->width, session->height, raster,
                                                   ORIENTATION_TOPLEFT, 0);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
        const std::size_t pixels = static_cast<std::size_t>(session->width) * session->height;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint32_t word = raster[i];
            buffer[4 * i] = static_cast<std::uint8_t>(TIFFGetR(word));
            buffer[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(word));
            buffer[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(word));
            buffer[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(word));
        }
    }
    session.reset();
    return complete ? 1 : 0;
}

int tiff_decoded_width()
{
    return session ? static_cast<int>(session->width) : 0;
}

int tiff_decoded_height()
{
    return session ? static_cast<int>(session->height) : 0;
}

void tiff_release()
{
    session.reset();
}

}  // namespace

void tiff_decoder_register()
{
    decoder_register(ImageDecoder{tiff_probe, tiff_decode, tiff_decoded_width, tiff_decoded_height, tiff_release, signature_is_tiff});
}
