// The list of image decoders that image_load offers a file to, in
// registration order, and the protocol each decoder follows.
//
// A load runs probe on each decoder until one accepts; then, for that one,
// decoded_width and decoded_height, decode (unless the load stops before
// it) and always release. The file bytes given to probe stay valid and
// unchanged until release, so a decoder may keep pointers into them instead
// of a copy. One load is in progress at a time.
#pragma once

#include <cstddef>
#include <cstdint>

enum ProbeResult {
    PROBE_NONE = 0,    // not this decoder's file
    PROBE_RGB24 = 1,   // decode writes 3 bytes per pixel: red, green, blue
    PROBE_RGBA32 = 2,  // decode writes 4 bytes per pixel: red, green, blue, alpha
};

struct ImageDecoder {
    // Looks at the whole file; keeps what decode needs.
    ProbeResult (*probe)(const std::uint8_t* data, std::size_t size);
    // Fills the buffer (rows top first, stride bytes apart, zeroed by the
    // caller); non-zero when the whole image was decoded.
    int (*decode)(std::uint8_t* buffer, std::size_t stride);
    int (*decoded_width)();
    int (*decoded_height)();
    // Drops whatever the last probe kept; harmless when it kept nothing.
    void (*release)();
    // Whether a file starting with these bytes (its first FILE_START_BYTES,
    // or all of a shorter file) may be this decoder's: the whole file is
    // read only when some reader says so.
    bool (*starts)(const std::uint8_t* data, std::size_t size);
};

constexpr std::size_t FILE_START_BYTES = 32;

// Appends a decoder; a record already in the list is left as it is, so
// registering twice changes nothing.
void decoder_register(const ImageDecoder& decoder);
std::size_t decoder_count();
// The decoder at a position in registration order, or null past the end.
const ImageDecoder* decoder_at(std::size_t index);

// Each registers its decoder the first time it is called and does nothing
// later. Startup calls them in this order.
void jpeg_decoder_register();
void j2k_decoder_register();
void png_decoder_register();
void tga_decoder_register();
void tiff_decoder_register();

// The work of the last JPEG load, counted rather than timed: one step per
// row of blocks read from the file, scan after scan, and one per group of
// rows handed out.
long long jpeg_decoder_steps();

// The most pixels a reader accepts: width * height beyond it is refused
// before anything is allocated, as is any side outside 1..32767. By default
// only the store's sides limit it; the fuzz targets lower it to keep each
// run small.
void decoder_pixel_limit_set(long long pixels);
long long decoder_pixel_limit();
bool decoder_size_is_acceptable(long long width, long long height);
