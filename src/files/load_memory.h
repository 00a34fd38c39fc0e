// The memory a load may take, worked out before anything large is
// allocated: a small file can declare a picture, or ask a library for
// working memory, far beyond what the machine has.
#pragma once

#include <cstdint>
#include <string>

#include "files/decoder_list.h"

// The most bytes the process can still get: the least of the memory the
// machine has available, what its address space limit (RLIMIT_AS) leaves
// and what the memory limits of its control groups leave. UINT64_MAX when
// none of them can be read.
std::uint64_t memory_obtainable();
// The same with /proc and the control group folders read under root, a
// folder laid out like "/" ("" is "/" itself). The address space limit is
// the process's own.
std::uint64_t memory_obtainable_under(const std::string& root);

// The memory of one load, measured once as it starts and used by every
// check until the scope ends: the store's spare blocks are given back
// first, and held_bytes (the file's own bytes, kept while the readers
// work) are taken off. A scope opened inside another keeps the outer
// measure.
class LoadMemoryScope {
public:
    explicit LoadMemoryScope(std::uint64_t held_bytes);
    ~LoadMemoryScope();
    LoadMemoryScope(const LoadMemoryScope&) = delete;
    LoadMemoryScope& operator=(const LoadMemoryScope&) = delete;
    // Whether the held bytes themselves fit in what was measured.
    bool held_bytes_fit() const;
};

// Loads take this many bytes as what the process can get, instead of
// asking the system; 0 asks the system again.
void load_memory_limit_set(std::uint64_t bytes);

// The memory left for a decoder's library while it decodes a width x
// height picture into a decode buffer of the layout: what the process can
// get less that buffer, which becomes the image. The view takes no memory
// of its size at any zoom. 0 when the buffer alone does not fit.
std::uint64_t load_memory_for_library(long long width, long long height, ProbeResult layout);

// Whether the decode buffer and library_bytes of the library's working
// memory both fit.
bool load_memory_fits(long long width, long long height, ProbeResult layout, std::uint64_t library_bytes);
