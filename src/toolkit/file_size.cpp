#include "toolkit/file_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::int64_t file_size(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return FILE_SIZE_DIRECTORY;
        return FILE_SIZE_UNREADABLE;
    }
    struct stat info;
    const int status = ::fstat(fd, &info);
    ::close(fd);
    if (status != 0)
        return FILE_SIZE_UNREADABLE;
    if (S_ISDIR(info.st_mode))
        return FILE_SIZE_DIRECTORY;
    return static_cast<std::int64_t>(info.st_size);
}
