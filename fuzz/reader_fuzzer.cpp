// libFuzzer entry point for one reader. Each run loads the input through
// image_load_bytes, so the probe, the decode, the buffer handling and the
// store all take part. Built with FUZZ_REGISTER naming one decoder's
// registration, the list holds that decoder alone; without it the list is
// empty and only the BMP reader, always tried first, reads the input.
#include <cstddef>
#include <cstdint>

#include "files/decoder_list.h"
#include "files/image_load.h"
#include "fuzz_support.h"
#include "toolkit/image_store.h"

// Headers can ask for pictures of a billion pixels; a million is
// enough to reach every path without the runs slowing to a crawl.
constexpr long long FUZZ_PIXEL_LIMIT = 1 << 20;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_store_init();
    decoder_pixel_limit_set(FUZZ_PIXEL_LIMIT);
#ifdef FUZZ_REGISTER
    FUZZ_REGISTER();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    image_load_bytes(WORK_IMAGE, data, size);
    image_free(WORK_IMAGE);
    return 0;
}
