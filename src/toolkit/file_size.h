#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t FILE_SIZE_UNREADABLE = -1;
constexpr std::int64_t FILE_SIZE_DIRECTORY = -2;

// The size in bytes of the file at path (the file system's own bytes),
// FILE_SIZE_UNREADABLE when it cannot be read or is not a regular file (a
// fifo, a device), FILE_SIZE_DIRECTORY for a folder. Never waits.
std::int64_t file_size(const std::string& path);
