// The process's peak resident memory, for tests that show a load did not
// read or hold what it must not: the kernel's own count, reset on demand.
#pragma once

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

// The peak resident memory since the last reset, in bytes.
inline std::uint64_t resident_peak()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> kilobytes)
            return kilobytes * 1024;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Starts the peak again from what is resident now.
inline void resident_peak_reset()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
