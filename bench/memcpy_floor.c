/* The floor for the whole-image operations: a memcpy of an image of
 * WIDTH x HEIGHT RGB pixels between two blocks already touched, so that
 * neither page faults nor the first use of the memory take part, on huge
 * pages where the system gives them, as the editor's image memory is.
 * Prints the median of RUNS copies in ms.
 * Usage: memcpy_floor WIDTH HEIGHT RUNS */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* A block on 2 MiB boundaries, with huge pages asked for; null when memory
 * runs out. */
static unsigned char* block_allocate(size_t bytes)
{
    void* block = NULL;
    if (posix_memalign(&block, (size_t)2 << 20, bytes) != 0)
        return NULL;
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT RUNS\n", argv[0]);
        return 2;
    }
    const size_t bytes = (size_t)atol(argv[1]) * (size_t)atol(argv[2]) * 3;
    const int runs = atoi(argv[3]);
    unsigned char* from = block_allocate(bytes);
    unsigned char* to = block_allocate(bytes);
    double* times = malloc(sizeof(double) * (size_t)(runs > 0 ? runs : 1));
    if (!from || !to || !times || runs < 1)
        return 1;
    for (size_t i = 0; i < bytes; ++i)
        from[i] = (unsigned char)(i * 7);
    memset(to, 0, bytes);
    for (int run = 0; run < runs; ++run) {
        const double start = now_ms();
        memcpy(to, from, bytes);
        __asm__ volatile("" : : "r"(to) : "memory");
        times[run] = now_ms() - start;
    }
    qsort(times, (size_t)runs, sizeof(double), by_value);
    printf("%.3f\n", runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2);
    free(times);
    free(from);
    free(to);
    return 0;
}
