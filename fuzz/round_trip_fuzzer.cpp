// libFuzzer entry point for the writers: an input that loads (as opening a
// file does, every reader in the program's order) is saved through
// image_save as BMP, PNG and JPEG into a scratch folder and each file is
// loaded again. BMP and PNG must give back every pixel exactly; JPEG, being
// lossy, must load at the same size. Any other outcome aborts the run,
// which libFuzzer reports as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/decoder_list.h"
#include "files/image_formats.h"
#include "files/image_load.h"
#include "files/image_save.h"
#include "fuzz_support.h"
#include "toolkit/image_store.h"

namespace {

// Every row length and every reader's path is reachable within a quarter
// of a million pixels, on which three saves, the PNG writer's strongest
// compression among them, stay quick.
constexpr long long FUZZ_PIXEL_LIMIT = 1 << 18;
// The slot the saved files are loaded back into.
constexpr int RELOADED_IMAGE = PREVIEW_IMAGE;

struct RoundTrip {
    const char* name;
    ImageFormat format;
    bool exact;
};

const RoundTrip round_trips[] = {
    {"saved.bmp", IMAGE_FORMAT_BMP, true},
    {"saved.png", IMAGE_FORMAT_PNG, true},
    {"saved.jpg", IMAGE_FORMAT_JPEG, false},
};

std::string input_path;

[[noreturn]] void round_trip_fail(const RoundTrip& trip, const char* what)
{
    // The runs keep the libraries' chatter on the standard error stream out
    // of their logs; the standard output reaches them.
    std::printf("round trip through %s: %s (%d x %d)\n", trip.name, what, image_width(WORK_IMAGE),
                image_height(WORK_IMAGE));
    std::fflush(stdout);
    std::abort();
}

bool pixels_equal(int slot, int other)
{
    const std::size_t bytes = static_cast<std::size_t>(image_width(slot)) * image_height(slot) * 3;
    return std::memcmp(image_pixels_read(slot), image_pixels_read(other), bytes) == 0;
}

void round_trip_check(const RoundTrip& trip)
{
    const std::string path = fuzz_scratch_folder() + "/" + trip.name;
    if (!image_save(WORK_IMAGE, path, trip.format))
        round_trip_fail(trip, "the save failed");
    if (!image_load(RELOADED_IMAGE, path))
        round_trip_fail(trip, "the saved file does not load");
    if (image_width(RELOADED_IMAGE) != image_width(WORK_IMAGE) ||
        image_height(RELOADED_IMAGE) != image_height(WORK_IMAGE))
        round_trip_fail(trip, "the saved file loads at another size");
    if (trip.exact && !pixels_equal(WORK_IMAGE, RELOADED_IMAGE))
        round_trip_fail(trip, "the saved file loads with other pixels");
    image_free(RELOADED_IMAGE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_store_init();
    decoder_pixel_limit_set(FUZZ_PIXEL_LIMIT);
    image_formats_register();
    input_path = fuzz_scratch_folder() + "/input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_file_write(input_path, data, size);
    if (image_load(WORK_IMAGE, input_path))
        for (const RoundTrip& trip : round_trips)
            round_trip_check(trip);
    image_free(WORK_IMAGE);
    return 0;
}
