// Opening a JPEG as the editor does: one image_load into the working slot,
// then the view at 100 %. Prints the median time over the runs, or with
// --memory the process's memory before and at its peak, in kB.
// Usage: open_jpeg <file.jpg> <runs> | open_jpeg --memory <file.jpg>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "files/decoder_list.h"
#include "files/image_load.h"
#include "imageops/view.h"
#include "toolkit/image_store.h"

namespace {

long status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

bool open_and_show(const char* path)
{
    image_free(WORK_IMAGE);
    if (!image_load(WORK_IMAGE, path))
        return false;
    view_render();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file.jpg> <runs> | %s --memory <file.jpg>\n", argv[0], argv[0]);
        return 2;
    }
    image_store_init();
    jpeg_decoder_register();
    zoom_percent = 100.0f;
    if (std::strcmp(argv[1], "--memory") == 0) {
        const long before = status_kb("VmRSS:");
        if (!open_and_show(argv[2]))
            return 1;
        std::printf("%ld %ld %ld\n", before, status_kb("VmHWM:"),
                    static_cast<long>(image_width(WORK_IMAGE)) * image_height(WORK_IMAGE) * 3 / 1024);
        return 0;
    }
    std::vector<double> times;
    for (int run = 0; run < std::atoi(argv[2]); ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!open_and_show(argv[1]))
            return 1;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f\n", times[times.size() / 2]);
    return 0;
}
