// libFuzzer entry point for opening a file as the program does: the input
// is written to a file and read back by image_load, which tries the BMP test
// and then every decoder in the program's order, so each reader also sees
// the files that the readers before it turned down.
//
// Built with FUZZ_FULL_SIZE, pictures may be as large as the store holds
// (32767 x 32767) and only the readers' own limits apply; the load is told
// how much memory the process can have, and the run's -malloc_limit_mb and
// -rss_limit_mb turn anything that takes more into a finding. Without it,
// pictures are capped at a million pixels, so that the runs stay quick and
// reach every path.
#include <cstddef>
#include <cstdint>

#include "files/decoder_list.h"
#include "files/image_formats.h"
#include "files/image_load.h"
#include "fuzz_support.h"
#include "toolkit/image_store.h"

namespace {

#ifndef FUZZ_FULL_SIZE
constexpr long long FUZZ_PIXEL_LIMIT = 1 << 20;
#endif

std::string input_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_store_init();
#ifndef FUZZ_FULL_SIZE
    decoder_pixel_limit_set(FUZZ_PIXEL_LIMIT);
#endif
    image_formats_register();
    input_path = fuzz_scratch_folder() + "/input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_file_write(input_path, data, size);
    image_load(WORK_IMAGE, input_path);
    image_free(WORK_IMAGE);
    return 0;
}
