#include "toolkit/file_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Only a regular file is opened, to see that it can be read: opening a fifo
// waits for a writer and a device may act on being opened, so those count
// as unreadable. The open does not wait either, in case a fifo took the
// name after the first look.
std::int64_t file_size(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return FILE_SIZE_UNREADABLE;
    if (S_ISDIR(info.st_mode))
        return FILE_SIZE_DIRECTORY;
    if (!S_ISREG(info.st_mode))
        return FILE_SIZE_UNREADABLE;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FILE_SIZE_UNREADABLE;
    const int status = ::fstat(fd, &info);
    ::close(fd);
    if (status != 0 || !S_ISREG(info.st_mode))
        return FILE_SIZE_UNREADABLE;
    return static_cast<std::int64_t>(info.st_size);
}
