#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t FILE_SIZE_UNREADABLE = -1;
constexpr std::int64_t FILE_SIZE_DIRECTORY = -2;

// The size in bytes of the file at path (the file system's own bytes),
// FILE_SIZE_UNREADABLE when it cannot be read, FILE_SIZE_DIRECTORY for a folder.
std::int64_t file_size(const std::string& path);
