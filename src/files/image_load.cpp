#include "files/image_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "files/bmp_reader.h"
#include "files/decoder_list.h"
#include "files/image_metadata.h"
#include "files/load_memory.h"
#include "toolkit/image_store.h"

namespace {

constexpr std::size_t HUGE_PAGE_BYTES = 2 << 20;

struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

struct FileDescriptor {
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to size bytes at the file's current position; fewer only at
// its end.
bool bytes_read(int fd, std::uint8_t* to, std::size_t size, std::size_t& done)
{
    done = 0;
    while (done < size) {
        const ssize_t count = ::read(fd, to + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;  // the file shrank meanwhile: read what is there
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Whether some reader may take a file that starts with these bytes.
bool start_is_known(const std::uint8_t* data, std::size_t size)
{
    if (bmp_is_bmp(data, size))
        return true;
    for (std::size_t index = 0; index < decoder_count(); ++index) {
        if (decoder_at(index)->starts(data, size))
            return true;
    }
    return false;
}

// The whole file in one block, read only when its first bytes are some
// reader's and it fits in the memory the load may take. Only regular
// files: opening a fifo waits for a writer, a device may act on being
// opened, and either may never end. So the kind is checked before opening,
// and again on what was opened, without waiting, in case another kind took
// the name meanwhile.
bool file_bytes_read(const std::string& path, FileBytes& bytes, std::optional<LoadMemoryScope>& memory)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return false;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    std::uint8_t start[FILE_START_BYTES];
    std::size_t start_size = 0;
    if (!bytes_read(file.fd, start, std::min(size, sizeof start), start_size) || !start_is_known(start, start_size))
        return false;
    memory.emplace(size);
    if (!memory->held_bytes_fit())
        return false;
    bytes.data.reset(new (std::nothrow) std::uint8_t[size > 0 ? size : 1]);
    if (!bytes.data)
        return false;
    // The read is the first touch of the block: a 24-megapixel photo's
    // file took some 1,500 page faults of its own, most of a first open's
    // time in the kernel. A block smaller than a huge page may share the
    // heap with others and is left as it is.
    if (size >= HUGE_PAGE_BYTES)
        memory_huge_pages_advise(bytes.data.get(), size);
    std::memcpy(bytes.data.get(), start, start_size);
    std::size_t rest = 0;
    if (!bytes_read(file.fd, bytes.data.get() + start_size, size - start_size, rest))
        return false;
    bytes.size = start_size + rest;
    return true;
}

// The reader chosen for a file and the layout of its decode buffer.
struct LoadPlan {
    bool accepted = false;
    bool bmp = false;
    BmpLayout bmp_layout;
    const ImageDecoder* decoder = nullptr;
    ProbeResult layout = PROBE_NONE;
    int width = 0;
    int height = 0;
};

// A decoder that accepted keeps state until released, whatever happens.
struct DecoderRelease {
    const ImageDecoder* decoder;
    void now()
    {
        if (decoder)
            decoder->release();
        decoder = nullptr;
    }
    ~DecoderRelease() { now(); }
};

void plan_make(const std::uint8_t* data, std::size_t size, LoadPlan& plan)
{
    if (bmp_is_bmp(data, size)) {
        plan.bmp = true;
        plan.layout = PROBE_RGB24;
        if (bmp_layout_read(data, size, plan.bmp_layout)) {
            plan.accepted = true;
            plan.width = plan.bmp_layout.width;
            plan.height = plan.bmp_layout.height;
        }
        return;
    }
    for (std::size_t index = 0; index < decoder_count(); ++index) {
        const ImageDecoder* decoder = decoder_at(index);
        const ProbeResult result = decoder->probe(data, size);
        if (result == PROBE_NONE)
            continue;
        plan.accepted = true;
        plan.decoder = decoder;
        plan.layout = result;
        plan.width = decoder->decoded_width();
        plan.height = decoder->decoded_height();
        return;
    }
}

// Unwritten pixels are black. The RGB layout comes from the store, which
// hands back the memory of a released image before asking for fresh pages;
// the rare 32-bit layout is fresh zeroed memory.
PixelBuffer decode_buffer_allocate(int width, int height, ProbeResult layout)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (layout == PROBE_RGBA32)
        return PixelBuffer(static_cast<std::uint8_t*>(std::calloc(pixels, 4)));
    return pixel_buffer_allocate_zeroed(width, height);
}

// Drops the alpha bytes in place, front to back: pixel i's three bytes land
// at 3i, never past the 4i where its own bytes start, so no source byte is
// overwritten before it is read. The block then shrinks to the RGB size.
PixelBuffer rgba_compact(PixelBuffer buffer, std::size_t pixels)
{
    std::uint8_t* p = buffer.get();
    for (std::size_t i = 0; i < pixels; ++i) {
        p[3 * i] = p[4 * i];
        p[3 * i + 1] = p[4 * i + 1];
        p[3 * i + 2] = p[4 * i + 2];
    }
    void* smaller = std::realloc(p, pixels * 3);
    if (!smaller)
        return buffer;
    buffer.release();
    return PixelBuffer(static_cast<std::uint8_t*>(smaller));
}

}  // namespace

int image_load_bytes(int slot, const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t nothing = 0;
    if (!data)
        data = &nothing;
    const LoadMemoryScope memory(0);
    load_metadata_clear();
    LoadPlan plan;
    plan_make(data, size, plan);
    DecoderRelease release{plan.decoder};

    image_free(slot);
    image_metadata_drop(slot);
    if (!plan.accepted || !decoder_size_is_acceptable(plan.width, plan.height) ||
        !load_memory_fits(plan.width, plan.height, plan.layout, load_orientation_bytes(plan.width, plan.height)))
        return 0;
    PixelBuffer buffer = decode_buffer_allocate(plan.width, plan.height, plan.layout);
    if (!buffer)
        return 0;
    const std::size_t stride = static_cast<std::size_t>(plan.width) * (plan.layout == PROBE_RGBA32 ? 4 : 3);
    // What the reader reports is not consulted: a file that fails part-way
    // shows what was decoded, the rest black.
    if (plan.bmp)
        bmp_convert(data, size, plan.bmp_layout, buffer.get(), stride);
    else
        plan.decoder->decode(buffer.get(), stride);
    // A decoder may hold a whole decoded image (JPEG 2000 does): gone
    // before the slot takes the buffer.
    release.now();
    if (plan.layout == PROBE_RGBA32)
        buffer = rgba_compact(std::move(buffer), static_cast<std::size_t>(plan.width) * plan.height);
    if (!image_adopt(slot, std::move(buffer), plan.width, plan.height))
        return 0;
    return load_metadata_finish(slot) ? 1 : 0;
}

int image_load(int slot, const std::string& path)
{
    FileBytes bytes;
    std::optional<LoadMemoryScope> memory;
    if (!file_bytes_read(path, bytes, memory))
        return image_load_bytes(slot, nullptr, 0);
    return image_load_bytes(slot, bytes.data.get(), bytes.size);
}
