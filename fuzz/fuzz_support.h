// What the fuzz targets share: the image store for the whole run, and a
// scratch folder of the process's own for the files a target writes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "toolkit/image_store.h"

// The store keeps released blocks for reuse; shut down at exit, it frees
// them before the leak check would count them.
inline void fuzz_store_init()
{
    image_store_init();
    std::atexit(image_store_shutdown);
}

inline std::string& fuzz_scratch_path()
{
    static std::string path;
    return path;
}

inline void fuzz_scratch_remove()
{
    std::error_code ignored;
    std::filesystem::remove_all(fuzz_scratch_path(), ignored);
}

// A fresh folder under $TMPDIR (else /tmp), removed with its files at exit.
// A target that cannot make it cannot test anything, so it stops at once.
inline const std::string& fuzz_scratch_folder()
{
    std::string& path = fuzz_scratch_path();
    if (path.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brivane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz scratch folder");
            std::abort();
        }
        path = pattern;
        std::atexit(fuzz_scratch_remove);
    }
    return path;
}

// Writes the bytes as the whole file at path; a failure stops the target,
// since everything after it would test nothing.
inline void fuzz_file_write(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && (size == 0 || std::fwrite(data, 1, size, file) == size);
    if (!file || std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        std::abort();
    }
}
