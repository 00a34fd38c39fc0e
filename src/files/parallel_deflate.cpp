#include "files/parallel_deflate.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Deflate's window: the most a match can reach back.
constexpr std::size_t DICTIONARY_SIZE = 32768;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
// libpng's own memory level, so that the stream is as small as libpng's.
constexpr int MEMORY_LEVEL = 8;
// A band's size is kept below what zlib's 32-bit counts hold.
constexpr std::size_t LARGEST_BAND = std::size_t{1} << 30;

// A raw deflate stream (no zlib header or trailer), ended with the object.
class RawDeflater {
public:
    explicit RawDeflater(int level)
    {
        ok_ = deflateInit2(&stream_, level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, MEMORY_LEVEL,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~RawDeflater()
    {
        if (ok_)
            deflateEnd(&stream_);
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// Bytes left uninitialised until written: a band's data and its stream
// are written whole before they are read.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;

    // Room for at least wanted bytes; the first size bytes are kept.
    void reserve(std::size_t wanted)
    {
        if (wanted <= capacity)
            return;
        std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[wanted]);
        if (size > 0)
            std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        capacity = wanted;
    }
};

// Deflates the length bytes after input's first dictionary bytes, which
// stand for what came before them; the last band finishes the stream, any
// other ends on a byte boundary with an empty stored block.
bool band_deflate(z_stream& z, const std::uint8_t* input, std::size_t dictionary,
                  std::size_t length, bool last, Buffer& out)
{
    if (deflateReset(&z) != Z_OK)
        return false;
    if (dictionary > 0 && deflateSetDictionary(&z, input, static_cast<uInt>(dictionary)) != Z_OK)
        return false;
    // The bound covers the data; the flush adds a few bytes, and the loop
    // grows the buffer should it still be short.
    out.size = 0;
    out.reserve(deflateBound(&z, length) + 16);
    z.next_in = const_cast<Bytef*>(input + dictionary);
    z.avail_in = static_cast<uInt>(length);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        if (out.size == out.capacity)
            out.reserve(out.capacity * 2);
        z.next_out = out.bytes.get() + out.size;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.capacity - out.size, UINT_MAX));
        const int result = deflate(&z, flush);
        out.size = static_cast<std::size_t>(z.next_out - out.bytes.get());
        if (result == Z_STREAM_ERROR)
            return false;
        if (last ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}

// The two bytes before a deflate stream with a 32 KB window.
Bytes zlib_header(int level)
{
    const unsigned method = 0x78;  // deflate, 32 KB window
    const unsigned level_bits = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flags = level_bits << 6;
    flags += 31 - (method << 8 | flags) % 31;
    return {static_cast<std::uint8_t>(method), static_cast<std::uint8_t>(flags)};
}

Bytes zlib_trailer(uLong adler)
{
    return {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
}

struct Band {
    Buffer stream;  // the band's deflate data
    uLong adler = 1;  // Adler-32 of the band's own data
    std::size_t length = 0;  // bytes of data in the band
    bool done = false;
};

// Workers take the bands in order and compress them; the calling thread
// hands the results to the sink in order. A worker stays at most a few
// bands ahead of the sink, so only those are held in memory, and the
// buffers of bands written are used again rather than fresh memory.
class BandWork {
public:
    BandWork(std::size_t size, const DeflateSource& source, const DeflateSettings& settings)
        : size_(size), source_(source), level_(settings.level),
          band_size_(std::clamp<std::size_t>(settings.band_size, 1, LARGEST_BAND))
    {
        count_ = std::max<std::size_t>(1, size_ / band_size_ + (size_ % band_size_ != 0));
        bands_.resize(count_);
    }

    bool run(unsigned threads, const DeflateSink& sink)
    {
        const unsigned wanted =
            static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count_));
        ahead_ = 2 * static_cast<std::size_t>(wanted);
        std::vector<std::thread> workers;
        try {
            workers.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i)
                workers.emplace_back(&BandWork::work, this);
        } catch (const std::exception&) {
            // Fewer threads than wanted still do the work.
        }
        bool written = false;
        try {
            written = !workers.empty() && write(sink);
        } catch (const std::exception&) {
            // The sink ran out of memory; the workers must still be stopped.
        }
        stop();
        for (std::thread& worker : workers)
            worker.join();
        return written;
    }

private:
    // A thread's loop; its deflate stream and data buffer serve band after
    // band. Any failure, memory included, stops the whole work.
    void work() noexcept
    {
        try {
            RawDeflater deflater(level_);
            if (!deflater.ok()) {
                stop();
                return;
            }
            Buffer input;
            std::size_t index = 0;
            Band band;
            while (take(index, band.stream)) {
                const bool compressed = compress(index, deflater.stream(), input, band);
                finish(index, std::move(band), compressed);
                band = Band();
            }
        } catch (const std::exception&) {
            stop();
        }
    }

    bool compress(std::size_t index, z_stream& z, Buffer& input, Band& band) const
    {
        const std::size_t start = index * band_size_;
        const std::size_t length = std::min(band_size_, size_ - start);
        const std::size_t dictionary = std::min(start, DICTIONARY_SIZE);
        input.size = 0;
        input.reserve(dictionary + length);
        if (dictionary + length > 0)
            source_(start - dictionary, dictionary + length, input.bytes.get());
        input.size = dictionary + length;
        band.adler = adler32_z(1, input.bytes.get() + dictionary, length);
        band.length = length;
        return band_deflate(z, input.bytes.get(), dictionary, length, index + 1 == count_,
                            band.stream);
    }

    // The next band to compress and a spare buffer for its stream, if
    // there is one; false when there is no more work.
    bool take(std::size_t& index, Buffer& stream)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || next_ >= count_ || next_ < written_ + ahead_; });
        if (stopped_ || next_ >= count_)
            return false;
        index = next_++;
        if (!spare_.empty()) {
            stream = std::move(spare_.back());
            spare_.pop_back();
        }
        return true;
    }

    void finish(std::size_t index, Band&& band, bool compressed)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (compressed) {
                bands_[index] = std::move(band);
                bands_[index].done = true;
            } else {
                stopped_ = true;
            }
        }
        changed_.notify_all();
    }

    // The next band once it is compressed; false when the work stopped.
    bool wait_for(std::size_t index, Band& band)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || bands_[index].done; });
        if (stopped_)
            return false;
        band = std::move(bands_[index]);
        return true;
    }

    void written_one(Buffer&& stream)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++written_;
            spare_.push_back(std::move(stream));
        }
        changed_.notify_all();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

    bool write(const DeflateSink& sink)
    {
        const Bytes header = zlib_header(level_);
        if (!sink(header.data(), header.size()))
            return false;
        uLong adler = adler32(0, nullptr, 0);
        for (std::size_t i = 0; i < count_; ++i) {
            Band band;
            if (!wait_for(i, band))
                return false;
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
            if (!sink(band.stream.bytes.get(), band.stream.size))
                return false;
            written_one(std::move(band.stream));
        }
        const Bytes trailer = zlib_trailer(adler);
        return sink(trailer.data(), trailer.size());
    }

    const std::size_t size_;
    const DeflateSource& source_;
    const int level_;
    const std::size_t band_size_;
    std::size_t count_ = 1;
    std::size_t ahead_ = 2;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Band> bands_;
    std::vector<Buffer> spare_;  // streams of bands written, for reuse
    std::size_t next_ = 0;  // the next band a worker takes
    std::size_t written_ = 0;  // bands handed to the sink
    bool stopped_ = false;
};

// The cores this process may run on: all of the machine's unless its
// affinity keeps it to fewer (taskset, a container's share), where more
// threads would only take turns on the same cores.
unsigned machine_threads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

bool deflate_parallel(std::size_t size, const DeflateSource& source, const DeflateSink& sink,
                      const DeflateSettings& settings)
{
    try {
        BandWork work(size, source, settings);
        return work.run(settings.threads ? settings.threads : machine_threads(), sink);
    } catch (const std::exception&) {
        return false;
    }
}
