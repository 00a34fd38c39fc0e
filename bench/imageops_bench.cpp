// The image operations on a 6000 x 4000 photo-like image, one core, with a
// memcpy of the image as the floor. Each benchmark takes an argument: the
// vector level (0 plain, 1 AVX2, 2 AVX-512), so the portable loops are
// measured beside the ones this machine picks.
//
//   imageops_bench [benchmark flags]
//   imageops_bench --write-ppm PATH WIDTH HEIGHT   (the same image for peers)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "app/program_state.h"
#include "imageops/mirror_rotate.h"
#include "imageops/resize.h"
#include "imageops/simd_level.h"
#include "imageops/tone_filters.h"
#include "imageops/view.h"
#include "photo_image.h"

namespace {

const int PHOTO_WIDTH = 6000;
const int PHOTO_HEIGHT = 4000;

// The photo at one size, made once and copied into WORK_IMAGE before each
// run, outside the timed part.
struct Photo {
    int width, height;
    PixelBuffer pixels;
};

const Photo& photo(int width, int height)
{
    static Photo large{PHOTO_WIDTH, PHOTO_HEIGHT, photo_image(PHOTO_WIDTH, PHOTO_HEIGHT)};
    static Photo small{PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2,
                       photo_image(PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2)};
    return width == small.width && height == small.height ? small : large;
}

std::size_t photo_bytes(const Photo& p)
{
    return static_cast<std::size_t>(p.width) * p.height * 3;
}

void work_image_load(const Photo& p)
{
    PixelBuffer copy = pixel_buffer_allocate(p.width, p.height);
    std::memcpy(copy.get(), p.pixels.get(), photo_bytes(p));
    image_adopt(WORK_IMAGE, std::move(copy), p.width, p.height);
}

// Runs `operation` on a fresh WORK_IMAGE in every iteration.
template <typename Operation>
void bench_on_work_image(benchmark::State& state, const Photo& p, Operation operation)
{
    simd_level_limit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        work_image_load(p);
        state.ResumeTiming();
        operation();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(photo_bytes(p)));
    simd_level_limit(SIMD_AVX512);
}

const Photo& large_photo()
{
    return photo(PHOTO_WIDTH, PHOTO_HEIGHT);
}

void BM_memcpy_floor(benchmark::State& state)
{
    const Photo& p = large_photo();
    PixelBuffer target = pixel_buffer_allocate(p.width, p.height);
    std::memset(target.get(), 0, photo_bytes(p));
    for (auto _ : state) {
        std::memcpy(target.get(), p.pixels.get(), photo_bytes(p));
        benchmark::ClobberMemory();
    }
}

void BM_brightness(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_brightness(WORK_IMAGE, 10); });
}

// 50 has a factor of exactly 0.5, whose halves go to even; 10 a float
// factor just above 0.1, whose halves go by the side of 128.
void BM_contrast(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_contrast(WORK_IMAGE, 50); });
}

void BM_contrast_10(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_contrast(WORK_IMAGE, 10); });
}

void BM_rgb_shift(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_rgb_shift(WORK_IMAGE, 50, 25, 0); });
}

void BM_grey(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_grey(WORK_IMAGE); });
}

void BM_sepia(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { filter_sepia(WORK_IMAGE); });
}

void BM_mirror_left_right(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { mirror_rotate(WORK_IMAGE, MIRROR_LEFT_RIGHT); });
}

void BM_mirror_top_bottom(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { mirror_rotate(WORK_IMAGE, MIRROR_TOP_BOTTOM); });
}

void BM_rotate_clockwise(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] { mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE); });
}

void BM_rotate_counter_clockwise(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(),
                        [] { mirror_rotate(WORK_IMAGE, ROTATE_COUNTER_CLOCKWISE); });
}

// The first turn in a fresh process: no kept block to turn into, so the
// new image's memory comes fresh from the system, page faults and zeroing
// included. The second argument says whether the process may have
// transparent huge pages (1) or not (0).
void BM_rotate_fresh_memory(benchmark::State& state)
{
    const Photo& p = large_photo();
#if defined(__linux__)
    prctl(PR_SET_THP_DISABLE, state.range(1) ? 0 : 1, 0, 0, 0);
#endif
    simd_level_limit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        image_store_shutdown();
        image_store_init();
        work_image_load(p);
        state.ResumeTiming();
        mirror_rotate(WORK_IMAGE, ROTATE_CLOCKWISE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(photo_bytes(p)));
    simd_level_limit(SIMD_AVX512);
#if defined(__linux__)
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
#endif
}

void BM_smooth_shrink(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] {
        image_resize(WORK_IMAGE, PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2, RESIZE_SMOOTH);
    });
}

// A seventh each way: vertically first, with 28 taps a pass instead of 8.
void BM_smooth_shrink_seventh(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] {
        image_resize(WORK_IMAGE, PHOTO_WIDTH / 7, PHOTO_HEIGHT / 7, RESIZE_SMOOTH);
    });
}

void BM_smooth_grow(benchmark::State& state)
{
    bench_on_work_image(state, photo(PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2),
                        [] { image_resize(WORK_IMAGE, PHOTO_WIDTH, PHOTO_HEIGHT, RESIZE_SMOOTH); });
}

void BM_raw_shrink(benchmark::State& state)
{
    bench_on_work_image(state, large_photo(), [] {
        image_resize(WORK_IMAGE, PHOTO_WIDTH / 2, PHOTO_HEIGHT / 2, RESIZE_RAW);
    });
}

// What a zoom to 200 % costs in pixels: the view paints only what is
// exposed, at most one maximised window's worth (1920 x 1080), here from the
// middle of the picture.
void BM_view_zoom_200(benchmark::State& state)
{
    work_image_load(large_photo());
    zoom_percent = 200.0f;
    view_render();
    const ViewSize shown = view_shown_size();
    const int width = 1920;
    const int height = 1080;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> window(stride * height);
    for (auto _ : state) {
        view_paint(nullptr, (shown.width - width) / 2, (shown.height - height) / 2, width, height,
                   window.data(), stride);
        benchmark::ClobberMemory();
    }
    zoom_percent = 100.0f;
}

// The vector levels this machine has, plainest first.
void simd_levels(benchmark::internal::Benchmark* bench)
{
    for (int level = SIMD_PLAIN; level <= simd_level_best(); ++level)
        bench->Arg(level);
}

// The best vector level, without and with transparent huge pages.
void best_level_huge_pages(benchmark::internal::Benchmark* bench)
{
    bench->Args({simd_level_best(), 0})->Args({simd_level_best(), 1});
}

void memcpy_args(benchmark::internal::Benchmark* bench)
{
    bench->Arg(0);
}

}  // namespace

#define IMAGEOPS_BENCH(name, levels)                                                               \
    BENCHMARK(name)->Apply(levels)->Unit(benchmark::kMillisecond)->UseRealTime()

IMAGEOPS_BENCH(BM_memcpy_floor, memcpy_args);
IMAGEOPS_BENCH(BM_brightness, simd_levels);
IMAGEOPS_BENCH(BM_contrast, simd_levels);
IMAGEOPS_BENCH(BM_contrast_10, simd_levels);
IMAGEOPS_BENCH(BM_rgb_shift, simd_levels);
IMAGEOPS_BENCH(BM_grey, simd_levels);
IMAGEOPS_BENCH(BM_sepia, simd_levels);
IMAGEOPS_BENCH(BM_mirror_left_right, simd_levels);
IMAGEOPS_BENCH(BM_mirror_top_bottom, simd_levels);
IMAGEOPS_BENCH(BM_rotate_clockwise, simd_levels);
IMAGEOPS_BENCH(BM_rotate_counter_clockwise, simd_levels);
IMAGEOPS_BENCH(BM_rotate_fresh_memory, best_level_huge_pages);
IMAGEOPS_BENCH(BM_smooth_shrink, simd_levels);
IMAGEOPS_BENCH(BM_smooth_shrink_seventh, simd_levels);
IMAGEOPS_BENCH(BM_smooth_grow, simd_levels);
IMAGEOPS_BENCH(BM_raw_shrink, simd_levels);
IMAGEOPS_BENCH(BM_view_zoom_200, memcpy_args);

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write-ppm") == 0) {
        const int width = std::atoi(argv[3]);
        const int height = std::atoi(argv[4]);
        if (!photo_image_write_ppm(argv[2], width, height)) {
            std::fprintf(stderr, "imageops_bench: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    image_store_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    image_store_shutdown();
    return 0;
}
