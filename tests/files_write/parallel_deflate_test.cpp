#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/parallel_deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of a photo-like picture, three bytes a pixel: smooth gradients that
// change slowly from row to row, hard edges and sparse noise.
Bytes photo_like(std::size_t width, std::size_t height)
{
    Bytes data;
    data.reserve(width * height * 3);
    std::uint32_t state = 12345;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                state = state * 1103515245u + 12345u;
                const int noise = state >> 28 == 0 ? static_cast<int>(state >> 24 & 7) - 3 : 0;
                const int edge = (x / 37 + y / 23) % 5 == 0 ? 60 : 0;
                const int value = static_cast<int>((x * (c + 1) / 3 + y / 8) % 190) + edge + noise;
                data.push_back(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
            }
    return data;
}

// The whole stream, or empty when deflate_parallel failed.
Bytes compress(const Bytes& data, std::size_t band_size, unsigned threads)
{
    const DeflateSource source = [&](std::size_t offset, std::size_t length, std::uint8_t* out) {
        std::memcpy(out, data.data() + offset, length);
    };
    Bytes stream;
    const DeflateSink sink = [&](const std::uint8_t* piece, std::size_t size) {
        stream.insert(stream.end(), piece, piece + size);
        return true;
    };
    DeflateSettings settings;
    settings.band_size = band_size;
    settings.threads = threads;
    if (!deflate_parallel(data.size(), source, sink, settings))
        stream.clear();
    return stream;
}

// zlib's own inflate checks the header and the Adler-32 at the end.
bool inflates_to(const Bytes& stream, const Bytes& data)
{
    Bytes out(data.size() + 1);
    uLongf size = out.size();
    if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK)
        return false;
    out.resize(size);
    return out == data;
}

TEST(ParallelDeflate, StreamInflatesToTheDataForAnyBandsAndThreads)
{
    struct Case {
        std::size_t size, band_size;
        unsigned threads;
    };
    // Bands smaller and larger than the 32 KB window, a last band of one
    // byte, one thread, more threads than bands, the machine's count.
    static const Case cases[] = {
        {0, 1000, 1},        {1, 1000, 2},          {5000, 1000, 1},     {5001, 1000, 2},
        {100000, 40000, 3},  {100000, 32768, 2},    {300000, 50001, 0},  {70000, 100000, 4},
        {20000, 7, 2},
    };
    const Bytes photo = photo_like(500, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in bands of " + std::to_string(c.band_size) +
                     ", " + std::to_string(c.threads) + " threads");
        const Bytes data(photo.begin(), photo.begin() + c.size);
        const Bytes stream = compress(data, c.band_size, c.threads);
        ASSERT_GE(stream.size(), 6u);
        // Deflate, 32 KB window, maximum compression.
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ(stream[1] >> 6, 3);
        EXPECT_TRUE(inflates_to(stream, data));
    }
}

// Each band starts with the data before it as its dictionary: the bands
// together compress nearly as well as one stream.
TEST(ParallelDeflate, BandsCompressAsWellAsOneStream)
{
    const Bytes data = photo_like(1000, 400);
    Bytes single(compressBound(data.size()));
    uLongf single_size = single.size();
    ASSERT_EQ(compress2(single.data(), &single_size, data.data(), data.size(), 9), Z_OK);
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Bytes stream = compress(data, 48 * 1024, threads);
        ASSERT_TRUE(inflates_to(stream, data));
        EXPECT_LE(stream.size(), single_size + single_size / 100)
            << "one stream: " << single_size << " bytes";
    }
}

// Memory running out in a worker (here while it reads its band) fails the
// work instead of ending the program, in the first band, a middle one and
// the last.
TEST(ParallelDeflate, MemoryRunningOutInAWorkerFailsTheWork)
{
    const Bytes data = photo_like(300, 300);
    for (std::size_t failing : {std::size_t{0}, data.size() / 2, data.size() - 1}) {
        SCOPED_TRACE("failing at byte " + std::to_string(failing));
        const DeflateSource source = [&](std::size_t offset, std::size_t length, std::uint8_t* out) {
            if (offset <= failing && failing < offset + length)
                throw std::bad_alloc();
            std::memcpy(out, data.data() + offset, length);
        };
        std::size_t pieces = 0;
        const DeflateSink sink = [&](const std::uint8_t*, std::size_t) { return ++pieces > 0; };
        DeflateSettings settings;
        settings.band_size = 10000;
        settings.threads = 2;
        EXPECT_FALSE(deflate_parallel(data.size(), source, sink, settings));
    }
}

TEST(ParallelDeflate, FailingSinkFailsTheWork)
{
    const Bytes data = photo_like(300, 300);
    const DeflateSource source = [&](std::size_t offset, std::size_t length, std::uint8_t* out) {
        std::memcpy(out, data.data() + offset, length);
    };
    DeflateSettings settings;
    settings.band_size = 10000;
    settings.threads = 2;
    // The header, a band in the middle, the trailer.
    const std::size_t pieces = 2 + (data.size() + 9999) / 10000;
    for (std::size_t failing : {std::size_t{0}, pieces / 2, pieces - 1}) {
        SCOPED_TRACE("failing piece " + std::to_string(failing));
        std::size_t calls = 0;
        const DeflateSink sink = [&](const std::uint8_t*, std::size_t) { return calls++ != failing; };
        EXPECT_FALSE(deflate_parallel(data.size(), source, sink, settings));
        EXPECT_EQ(calls, failing + 1);
    }
}

}  // namespace
