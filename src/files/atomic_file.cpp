#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "files/atomic_file_fault.h"

namespace {

// Large enough that the encoders' small writes cost no system call each.
constexpr std::size_t ATOMIC_BUFFER_SIZE = 256 * 1024;
// How much of the target's name the temporary name repeats, so that a file
// left by a crash still says what it was for without passing the name limit.
constexpr std::size_t ATOMIC_NAME_KEEP = 64;
constexpr int ATOMIC_NAME_ATTEMPTS = 100;

long long fault_limit = -1;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// Writing through a symbolic link replaces the file it points at and keeps
// the link. A dangling link has nothing to keep, so it is replaced itself.
std::string target_resolve(const std::string& path)
{
    struct stat link_status;
    if (lstat(path.c_str(), &link_status) != 0 || !S_ISLNK(link_status.st_mode))
        return path;
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    return resolved ? std::string(resolved.get()) : path;
}

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Not secret, only unlikely to repeat; O_EXCL makes a clash harmless.
std::string name_suffix()
{
    static std::uint64_t counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t bits = mix(static_cast<std::uint64_t>(getpid()) ^
                             (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
                             static_cast<std::uint64_t>(now.tv_sec) ^ mix(++counter));
    static const char DIGITS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += DIGITS[bits % 36];
        bits /= 36;
    }
    return suffix;
}

// The folder part of path including its final "/", or "" for a bare name.
std::string folder_prefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int temporary_create(const std::string& target, std::string& name)
{
    const std::string prefix = folder_prefix(target);
    const std::string base = target.substr(prefix.size(), ATOMIC_NAME_KEEP);
    for (int attempt = 0; attempt < ATOMIC_NAME_ATTEMPTS; ++attempt) {
        name = prefix + "." + base + "." + name_suffix() + ".tmp";
        // 0666 lets the umask decide a new file's bits, as for any new file.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    name.clear();
    return -1;
}

bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// The folder's entry for the renamed file reaches the disk only when the
// folder is synced too. The new file is already in place, so a failure here
// cannot undo the save and is not reported.
void folder_sync(const std::string& target)
{
    std::string folder = folder_prefix(target);
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

void atomic_file_fail_after(long long bytes)
{
    fault_limit = bytes < 0 ? -1 : bytes;
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(const std::string& path)
{
    discard();
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
    const std::string target = target_resolve(path);
    struct stat old_status;
    const bool exists = stat(target.c_str(), &old_status) == 0;
    if (!exists && errno != ENOENT)
        return false;
    // A folder, a device or a pipe is not an image file to be replaced, and
    // a file the user may not write must not be swapped out from under them.
    if (exists && (!S_ISREG(old_status.st_mode) || access(target.c_str(), W_OK) != 0))
        return false;
    fd_ = temporary_create(target, temporary_);
    if (fd_ < 0)
        return false;
    target_ = target;
    if (exists) {
        // Only root may give a file away; for anyone else the file simply
        // stays theirs, which is what a newly written file would be.
        if (old_status.st_uid != geteuid() || old_status.st_gid != getegid())
            static_cast<void>(fchown(fd_, old_status.st_uid, old_status.st_gid));
        // The read and write bits are kept; set-id bits are not carried over
        // to new content.
        if (fchmod(fd_, old_status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) {
            discard();
            return false;
        }
    }
    buffer_.resize(ATOMIC_BUFFER_SIZE);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size)
{
    if (fd_ < 0 || failed_)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (size > buffer_.size() - buffered_) {
        if (!flush())
            return false;
        if (size >= buffer_.size())
            return write_through(bytes, size);
    }
    std::memcpy(buffer_.data() + buffered_, bytes, size);
    buffered_ += size;
    return true;
}

bool AtomicFile::flush()
{
    const std::size_t size = buffered_;
    buffered_ = 0;
    return size == 0 || write_through(buffer_.data(), size);
}

bool AtomicFile::write_through(const unsigned char* data, std::size_t size)
{
    if (fault_limit >= 0 && static_cast<long long>(size) > fault_limit - written_) {
        const long long allowed = fault_limit > written_ ? fault_limit - written_ : 0;
        if (write_all(fd_, data, static_cast<std::size_t>(allowed)))
            written_ += allowed;
        errno = ENOSPC;
        failed_ = true;
        return false;
    }
    if (!write_all(fd_, data, size)) {
        failed_ = true;
        return false;
    }
    written_ += static_cast<long long>(size);
    return true;
}

bool AtomicFile::commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && flush() && fsync(fd_) == 0;
    // close can report a write that failed late (a full disk on a network
    // file system), so its result counts too.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    folder_sync(target_);
    discard();
    return true;
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        close(fd_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    fd_ = -1;
    target_.clear();
    temporary_.clear();
    buffer_.clear();
    buffered_ = 0;
    written_ = 0;
    failed_ = false;
}
