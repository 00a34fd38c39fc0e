// One zlib stream compressed by several threads at once.
//
// The data is cut into bands compressed side by side with raw deflate. Each
// band starts with the last 32 KB before it as its dictionary, so matches
// reach across the cut as they would in one stream, and ends on a byte
// boundary (a sync flush; the last band finishes the stream). The pieces,
// joined behind a zlib header and followed by the Adler-32 of the whole data
// (combined from the bands' own), are one valid zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Fills out with the length bytes of the data that start at offset.
using DeflateSource = std::function<void(std::size_t offset, std::size_t length, std::uint8_t* out)>;
// Takes the next piece of the stream, in order; false stops the work.
using DeflateSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

struct DeflateSettings {
    int level = 9;
    std::size_t band_size = 4 << 20;  // bytes of data per band, at least 1
    unsigned threads = 0;  // 0: one for each core the process may run on
};

// Compresses size bytes read from source and hands the stream to sink.
// False when memory, a thread, zlib or the sink fails; the sink may then
// have been given part of the stream.
bool deflate_parallel(std::size_t size, const DeflateSource& source, const DeflateSink& sink,
                      const DeflateSettings& settings);
