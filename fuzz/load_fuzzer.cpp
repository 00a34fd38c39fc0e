// libFuzzer entry point for opening a file as the program does: the input
// is written to a file and read back by image_load, which tries the BMP test
// and then every decoder in the program's order, so each reader also sees
// the files that the readers before it turned down.
//
// Built with FUZZ_FULL_SIZE, pictures may be as large as the store holds
// (32767 x 32767) and only the readers' own limits apply; the load is told
// that the process can get FUZZ_MEMORY_BYTES, and the run's
// -malloc_limit_mb and -rss_limit_mb turn anything that takes much more
// into a finding, as an input that takes more than FUZZ_CPU_SECONDS of
// processor time does. Without it, pictures are capped at a million pixels,
// so that the runs stay quick and reach every path.
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/decoder_list.h"
#include "files/image_formats.h"
#include "files/image_load.h"
#include "files/load_memory.h"
#include "fuzz_support.h"
#include "toolkit/image_store.h"

namespace {

#ifdef FUZZ_FULL_SIZE
// Half the run's 2 GB limits: the rest holds libFuzzer's corpus, the
// sanitizers' own memory and what the load's estimate may leave out.
constexpr std::uint64_t FUZZ_MEMORY_BYTES = std::uint64_t{1} << 30;

// The slowest real pictures this build loads, the largest the memory limit
// lets through, take about a minute of processor time with the sanitizers
// and the coverage counters in every pixel loop; a bomb takes far more.
// Processor time, not the wall clock that libFuzzer's -timeout reads: at the
// lowest priority on a busy machine an input may wait many times its own
// time for the processor.
constexpr long FUZZ_CPU_SECONDS = 120;

void cpu_time_exceeded(int)
{
    static const char message[] = "an input took more than its processor time\n";
    const ssize_t ignored = ::write(STDOUT_FILENO, message, sizeof message - 1);
    (void)ignored;
    std::abort();  // libFuzzer keeps the input and reports where it was
}

void cpu_alarm_set(long seconds)
{
    itimerval alarm{};
    alarm.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_PROF, &alarm, nullptr);
}

void limits_set()
{
    load_memory_limit_set(FUZZ_MEMORY_BYTES);
    std::signal(SIGPROF, cpu_time_exceeded);
}

// Armed for one input. Each input is opened as by a fresh program: the
// store keeps the blocks of released images for reuse, which the memory
// given to the load does not count, so they go with the input that made
// them.
struct InputScope {
    InputScope() { cpu_alarm_set(FUZZ_CPU_SECONDS); }
    ~InputScope()
    {
        cpu_alarm_set(0);
        image_store_shutdown();
        image_store_init();
    }
};
#else
constexpr long long FUZZ_PIXEL_LIMIT = 1 << 20;

void limits_set()
{
    decoder_pixel_limit_set(FUZZ_PIXEL_LIMIT);
}

// The wall-clock -timeout is enough for pictures this small.
struct InputScope {};
#endif

std::string input_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_store_init();
    limits_set();
    image_formats_register();
    input_path = fuzz_scratch_folder() + "/input";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_file_write(input_path, data, size);
    [[maybe_unused]] const InputScope scope;
    image_load(WORK_IMAGE, input_path);
    image_free(WORK_IMAGE);
    return 0;
}
