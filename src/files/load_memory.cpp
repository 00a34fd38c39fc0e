#include "files/load_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/image_store.h"

namespace {

constexpr std::uint64_t UNLIMITED = std::numeric_limits<std::uint64_t>::max();

std::uint64_t limit_override = 0;

// A whole decimal number making up all of text, else false ("max" in a
// control group's file means no limit).
bool number_read(const std::string& text, std::uint64_t& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// What the machine can give: MemAvailable of /proc/meminfo (free memory
// and the page cache that can be dropped, without swapping) and the free
// swap, where the kernel can put other pages.
std::uint64_t machine_available(const std::string& root)
{
    std::ifstream in(root + "/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::uint64_t available = UNLIMITED;
    std::uint64_t swap_free = 0;
    while (in >> key >> kilobytes) {
        if (key == "MemAvailable:")
            available = kilobytes * 1024;
        else if (key == "SwapFree:")
            swap_free = kilobytes * 1024;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return available == UNLIMITED ? UNLIMITED : available + swap_free;
}

// What RLIMIT_AS leaves beyond the address space already in use.
std::uint64_t address_space_left()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UNLIMITED;
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(in >> pages))
        return limit.rlim_cur;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// A mounted control group hierarchy that limits memory.
struct CgroupMount {
    std::string root;   // the hierarchy's folder shown at the mount point
    std::string point;
    bool unified;       // version 2: memory.max and memory.current
};

bool option_listed(const std::string& options, const std::string& option)
{
    std::istringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == option)
            return true;
    return false;
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as
// a backslash and three octal digits.
std::string mount_path_decode(const std::string& text)
{
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '\\' && i + 3 < text.size() && text[i + 1] <= '3' &&
                            is_octal(text[i + 1]) && is_octal(text[i + 2]) && is_octal(text[i + 3]);
        if (!escape) {
            path += text[i];
            continue;
        }
        path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
        i += 3;
    }
    return path;
}

std::vector<CgroupMount> cgroup_mounts(const std::string& root)
{
    std::vector<CgroupMount> mounts;
    std::ifstream in(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream before(line.substr(0, dash));
        std::istringstream after(line.substr(dash + 3));
        std::string id, parent, device, folder, point, type, source, options;
        if (!(before >> id >> parent >> device >> folder >> point) || !(after >> type >> source >> options))
            continue;
        if (type == "cgroup2")
            mounts.push_back({mount_path_decode(folder), mount_path_decode(point), true});
        else if (type == "cgroup" && option_listed(options, "memory"))
            mounts.push_back({mount_path_decode(folder), mount_path_decode(point), false});
    }
    return mounts;
}

std::uint64_t file_number(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::uint64_t value = 0;
    if (!(in >> text) || !number_read(text, value))
        return UNLIMITED;
    return value;
}

// The clean file cache of a group's memory.stat: the file pages on both
// lists, less those that are dirty or under writeback. Version 1 gives the
// group's own subtree as total_* fields.
std::uint64_t clean_file_cache(const std::string& path, bool unified)
{
    const std::string prefix = unified ? "" : "total_";
    const std::string cached[] = {prefix + "active_file", prefix + "inactive_file"};
    const std::string unwritten[] = {unified ? "file_dirty" : "total_dirty",
                                     unified ? "file_writeback" : "total_writeback"};
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    std::uint64_t cache = 0;
    std::uint64_t dirty = 0;
    while (in >> key >> value) {
        if (key == cached[0] || key == cached[1])
            cache += value;
        else if (key == unwritten[0] || key == unwritten[1])
            dirty += value;
    }
    return cache > dirty ? cache - dirty : 0;
}

// What a group really holds: its usage counts the page cache of the files
// its processes read and wrote, which the kernel drops as soon as memory
// is wanted. Clean cache on both lists counts as free: a file read again
// moves to the active list, and a group that read the same photos a few
// times holds mostly active cache, which the kernel reclaims within the
// group once the inactive list runs short. Dirty pages must reach the disk
// first and count as used.
std::uint64_t group_working_set(const std::string& folder, bool unified)
{
    const std::uint64_t usage = file_number(folder + (unified ? "/memory.current" : "/memory.usage_in_bytes"));
    if (usage == UNLIMITED)
        return 0;
    const std::uint64_t clean = clean_file_cache(folder + "/memory.stat", unified);
    return usage > clean ? usage - clean : 0;
}

// The least that the limits of a group and of every group above it leave.
std::uint64_t cgroup_left(const std::string& root, const CgroupMount& mount, const std::string& group)
{
    std::string relative = group;
    if (mount.root != "/") {
        if (group.compare(0, mount.root.size(), mount.root) != 0)
            return UNLIMITED;
        relative = group.substr(mount.root.size());
    }
    const std::string limit_file = mount.unified ? "/memory.max" : "/memory.limit_in_bytes";
    std::uint64_t least = UNLIMITED;
    const std::string top = root + mount.point;
    for (std::string folder = top + relative;;) {
        const std::uint64_t limit = file_number(folder + limit_file);
        if (limit != UNLIMITED) {
            const std::uint64_t used = group_working_set(folder, mount.unified);
            least = std::min(least, limit > used ? limit - used : 0);
        }
        const std::size_t slash = folder.find_last_of('/');
        if (folder.size() <= top.size() || slash == std::string::npos || slash < top.size())
            break;
        folder.erase(slash);
    }
    return least;
}

// /proc/self/cgroup names the process's group in each hierarchy: "0::path"
// for version 2, "id:controllers:path" for version 1.
std::uint64_t cgroups_left(const std::string& root)
{
    const std::vector<CgroupMount> mounts = cgroup_mounts(root);
    if (mounts.empty())
        return UNLIMITED;
    std::ifstream in(root + "/proc/self/cgroup");
    std::string line;
    std::uint64_t least = UNLIMITED;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        const bool unified = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!unified && !option_listed(controllers, "memory"))
            continue;
        for (const CgroupMount& mount : mounts) {
            if (mount.unified == unified)
                least = std::min(least, cgroup_left(root, mount, group));
        }
    }
    return least;
}

// The decode buffer, which becomes the image. The view needs nothing more:
// it shows the image's own pixels and paints a zoomed picture a small band
// at a time.
std::uint64_t own_bytes(long long width, long long height, ProbeResult layout)
{
    const std::uint64_t pixel_bytes = layout == PROBE_RGBA32 ? 4 : 3;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * pixel_bytes;
}

// The measure of the load in progress, taken once when it started.
struct LoadMeasure {
    int depth = 0;
    std::uint64_t obtainable = 0;  // with the held bytes taken off
    bool held_fit = true;
};

LoadMeasure load_measure;

std::uint64_t limit_now()
{
    if (load_measure.depth > 0)
        return load_measure.obtainable;
    return limit_override != 0 ? limit_override : memory_obtainable();
}

}  // namespace

std::uint64_t memory_obtainable()
{
    return memory_obtainable_under("");
}

std::uint64_t memory_obtainable_under(const std::string& root)
{
    return std::min({machine_available(root), address_space_left(), cgroups_left(root)});
}

LoadMemoryScope::LoadMemoryScope(std::uint64_t held_bytes)
{
    if (load_measure.depth++ > 0)
        return;
    std::uint64_t obtainable = limit_override;
    if (obtainable == 0) {
        // Blocks the store keeps for reuse count as used everywhere the
        // kernel is asked; given back, they are what they are: free.
        pixel_spares_release();
        obtainable = memory_obtainable();
    }
    load_measure.held_fit = held_bytes < obtainable;
    load_measure.obtainable = load_measure.held_fit ? obtainable - held_bytes : 0;
}

LoadMemoryScope::~LoadMemoryScope()
{
    --load_measure.depth;
}

bool LoadMemoryScope::held_bytes_fit() const
{
    return load_measure.held_fit;
}

void load_memory_limit_set(std::uint64_t bytes)
{
    limit_override = bytes;
}

std::uint64_t load_memory_for_library(long long width, long long height, ProbeResult layout)
{
    if (!image_size_is_valid(width, height))
        return 0;
    const std::uint64_t obtainable = limit_now();
    const std::uint64_t own = own_bytes(width, height, layout);
    return obtainable > own ? obtainable - own : 0;
}

bool load_memory_fits(long long width, long long height, ProbeResult layout, std::uint64_t library_bytes)
{
    if (!image_size_is_valid(width, height))
        return false;
    const std::uint64_t obtainable = limit_now();
    const std::uint64_t own = own_bytes(width, height, layout);
    return own <= obtainable && library_bytes <= obtainable - own;
}
