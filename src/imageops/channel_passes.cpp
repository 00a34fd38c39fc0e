#include "imageops/channel_passes.h"

#include <cstring>

#include "imageops/simd_level.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// x -> clamp(x + delta) as three byte operations, min(x, high), max(x, low)
// and a wrapping add, which vector units do 32 or 64 bytes at a time. The
// clamp comes first, so the add never leaves 0..255.
struct ChannelShift {
    std::uint8_t low;
    std::uint8_t high;
    std::uint8_t add;
};

ChannelShift channel_shift(int delta)
{
    // A delta beyond +-255 saturates every channel just as +-255 does.
    const int d = delta < -255 ? -255 : delta > 255 ? 255 : delta;
    return ChannelShift{static_cast<std::uint8_t>(d < 0 ? -d : 0),
                        static_cast<std::uint8_t>(d > 0 ? 255 - d : 255),
                        static_cast<std::uint8_t>(d & 255)};
}

// Grey, then tint[c] added to channel c with saturation: (0, 0, 0) is plain
// grey, (50, 25, 0) sepia.
void pixels_grey_plain(std::uint8_t* p, std::size_t from, std::size_t to, const std::uint8_t tint[3])
{
    for (std::size_t i = from; i < to; ++i) {
        std::uint8_t* q = p + i * 3;
        const int v = (q[0] + q[1] + q[2]) / 3;
        for (int c = 0; c < 3; ++c)
            q[c] = static_cast<std::uint8_t>(v + tint[c] > 255 ? 255 : v + tint[c]);
    }
}

void pixels_shift_plain(std::uint8_t* p, std::size_t from, std::size_t to,
                        const ChannelShift shift[3])
{
    std::uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const int clamped = v < shift[c].low    ? shift[c].low
                                : v > shift[c].high ? shift[c].high
                                                    : v;
            table[c][v] = static_cast<std::uint8_t>(clamped + shift[c].add);
        }
    for (std::size_t i = from; i < to; ++i) {
        std::uint8_t* q = p + i * 3;
        q[0] = table[0][q[0]];
        q[1] = table[1][q[1]];
        q[2] = table[2][q[2]];
    }
}

void bytes_map_plain(std::uint8_t* p, std::size_t from, std::size_t to,
                     const std::uint8_t table[256])
{
    for (std::size_t i = from; i < to; ++i)
        p[i] = table[p[i]];
}

#if defined(__x86_64__)

// The passes below read each byte once, in order, and write it back in
// place; the processor's own prefetch leaves them waiting on memory part
// of the time, so they ask for the bytes 4 kB ahead themselves (measured:
// about a fifth off contrast and grey at 24 MP; 2 kB ahead did a little
// less). A prefetch past the end of the pixels is only a hint and never
// faults; its address is formed as a number, not as a pointer beyond them.
constexpr std::uintptr_t PREFETCH_AHEAD = 4096;

inline void prefetch_ahead(const std::uint8_t* p)
{
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(p) + PREFETCH_AHEAD;
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
}

// Grey, 16 pixels (48 bytes) per step. Two 16-byte loads per lane, bytes
// 0..15 and 8..23 in the low lane and the same 24 bytes further on in the
// high lane, hold pixels 0..7 and 8..15 in the same places; two shuffles
// of each gather every pixel's red and green into one 16-bit lane, summed
// by a multiply-add with weights 1 (at most 510, so its saturation never
// applies), and its blue into another. v / 3 for
// v <= 765 is exactly (v * 21846) >> 16. Two more shuffles spread each
// lane's eight grey values over its 24 output bytes, again as bytes 0..15
// and 8..23.
struct GreyShuffles {
    __m256i red_green[2]; // from the load at 0 and the one at 8
    __m256i blue[2];
    __m256i spread[2];    // output bytes 0..15 and 8..23
    __m256i tint[2];
};

// 16 bytes, at any address, in both 128-bit lanes.
__attribute__((target("avx2"))) inline __m256i both_lanes(const void* bytes)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(bytes)));
}

__attribute__((target("avx2"))) GreyShuffles grey_shuffles(const std::uint8_t tint[3])
{
    alignas(16) std::int8_t red_green[2][16], blue[2][16], spread[2][16];
    alignas(16) std::uint8_t tints[2][16];
    for (int from = 0; from < 2; ++from)
        for (int k = 0; k < 16; ++k) {
            // Lane k / 2 takes pixel k / 2's red and green, or its blue and a zero.
            const int pair_byte = 3 * (k / 2) + k % 2;
            const int blue_byte = 3 * (k / 2) + 2;
            const int start = 8 * from;
            const auto pick = [start](int byte) {
                // Bytes 8..15 are in both loads; the first takes them.
                const bool here = start == 0 ? byte < 16 : byte >= 16;
                return static_cast<std::int8_t>(here ? byte - start : -128);
            };
            red_green[from][k] = pick(pair_byte);
            blue[from][k] = k % 2 ? static_cast<std::int8_t>(-128) : pick(blue_byte);
            // Output byte start + k belongs to pixel (start + k) / 3, whose
            // grey value is the low byte of 16-bit lane (start + k) / 3.
            spread[from][k] = static_cast<std::int8_t>(2 * ((start + k) / 3));
            tints[from][k] = tint[(start + k) % 3];
        }
    GreyShuffles s;
    for (int from = 0; from < 2; ++from) {
        s.red_green[from] = both_lanes(red_green[from]);
        s.blue[from] = both_lanes(blue[from]);
        s.spread[from] = both_lanes(spread[from]);
        s.tint[from] = both_lanes(tints[from]);
    }
    return s;
}

__attribute__((target("avx2"))) inline __m256i two_lanes_load(const std::uint8_t* low,
                                                              const std::uint8_t* high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) inline void two_lanes_store(std::uint8_t* low, std::uint8_t* high,
                                                            __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

template <bool Tinted>
__attribute__((target("avx2"))) inline void grey_block(std::uint8_t* p, const GreyShuffles& s)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i third = _mm256_set1_epi16(21846);
    prefetch_ahead(p);
    const __m256i at0 = two_lanes_load(p, p + 24);
    const __m256i at8 = two_lanes_load(p + 8, p + 32);
    const __m256i red_green = _mm256_or_si256(_mm256_shuffle_epi8(at0, s.red_green[0]),
                                              _mm256_shuffle_epi8(at8, s.red_green[1]));
    const __m256i blue = _mm256_or_si256(_mm256_shuffle_epi8(at0, s.blue[0]),
                                         _mm256_shuffle_epi8(at8, s.blue[1]));
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(red_green, ones), blue);
    const __m256i grey = _mm256_mulhi_epu16(sum, third);
    __m256i out0 = _mm256_shuffle_epi8(grey, s.spread[0]);
    __m256i out8 = _mm256_shuffle_epi8(grey, s.spread[1]);
    if (Tinted) {
        out0 = _mm256_adds_epu8(out0, s.tint[0]);
        out8 = _mm256_adds_epu8(out8, s.tint[1]);
    }
    // Bytes 8..15 and 32..39 are written twice with the same values.
    two_lanes_store(p, p + 24, out0);
    two_lanes_store(p + 8, p + 32, out8);
}

template <bool Tinted>
__attribute__((target("avx2"))) std::size_t pixels_grey_blocks(std::uint8_t* p, std::size_t pixels,
                                                               const GreyShuffles& s)
{
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16)
        grey_block<Tinted>(p + 3 * i, s);
    return i;
}

__attribute__((target("avx2"))) std::size_t pixels_grey_avx2(std::uint8_t* p, std::size_t pixels,
                                                             const std::uint8_t tint[3])
{
    const GreyShuffles s = grey_shuffles(tint);
    return tint[0] | tint[1] | tint[2] ? pixels_grey_blocks<true>(p, pixels, s)
                                       : pixels_grey_blocks<false>(p, pixels, s);
}

// The three channels repeat every 3 bytes, so 96 bytes (three vectors) have
// a fixed pattern of limits.
__attribute__((target("avx2"))) std::size_t pixels_shift_avx2(std::uint8_t* p, std::size_t pixels,
                                                              const ChannelShift shift[3])
{
    __m256i low[3], high[3], add[3];
    for (int s = 0; s < 3; ++s) {
        alignas(32) std::uint8_t l[32], h[32], a[32];
        for (int k = 0; k < 32; ++k) {
            const ChannelShift& c = shift[(32 * s + k) % 3];
            l[k] = c.low;
            h[k] = c.high;
            a[k] = c.add;
        }
        low[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
        high[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(h));
        add[s] = _mm256_load_si256(reinterpret_cast<const __m256i*>(a));
    }
    const std::size_t bytes = pixels * 3;
    std::size_t base = 0;
    for (; base + 96 <= bytes; base += 96) {
        prefetch_ahead(p + base);
        prefetch_ahead(p + base + 64);
        for (int s = 0; s < 3; ++s) {
            __m256i* q = reinterpret_cast<__m256i*>(p + base + 32 * s);
            __m256i v = _mm256_loadu_si256(q);
            v = _mm256_max_epu8(_mm256_min_epu8(v, high[s]), low[s]);
            _mm256_storeu_si256(q, _mm256_add_epi8(v, add[s]));
        }
    }
    return base / 3;
}

// A 256-entry byte table with AVX2's 16-entry byte shuffles, which give 0
// for an index byte whose top bit is set. Take the bytes below 128, whose
// high nibble k is 0..7, and the table's slices S_0..S_7 (S_h[l] =
// table[16 h + l]). With D_h = S_(h-1) ^ S_h, S_k = S_7 ^ D_7 ^ ... ^ D_(k+1):
// the shuffle of D_h at index x + 16 (8 - h) has its top bit clear exactly
// when h > k, so the lookups of D_1..D_7 XORed onto that of S_7 leave S_k at
// x's low nibble, with no compare and no dependency from one to the next.
// The bytes from 128 up do the same with S_8..S_15 on x - 128, and x's top
// bit picks the half.
struct ByteTableHalves {
    __m256i base[2];      // S_7 and S_15, in both lanes
    __m256i change[2][8]; // D_1..D_7 of each half (index 0 unused)
};

__attribute__((target("avx2"))) inline __m256i slice_load(const std::uint8_t* table, int h)
{
    return both_lanes(table + 16 * h);
}

__attribute__((target("avx2"))) inline __m256i byte_table_half(const ByteTableHalves& t, int half,
                                                               __m256i x)
{
    __m256i a = _mm256_shuffle_epi8(t.base[half], x);
    __m256i b = _mm256_setzero_si256();
#pragma GCC unroll 7
    for (int h = 1; h < 8; ++h) {
        const __m256i index = _mm256_add_epi8(x, _mm256_set1_epi8(static_cast<char>(16 * (8 - h))));
        const __m256i part = _mm256_shuffle_epi8(t.change[half][h], index);
        if (h % 2)
            a = _mm256_xor_si256(a, part);
        else
            b = _mm256_xor_si256(b, part);
    }
    return _mm256_xor_si256(a, b);
}

__attribute__((target("avx2"))) inline void bytes_map32(const ByteTableHalves& t, __m256i top,
                                                        std::uint8_t* at)
{
    __m256i* q = reinterpret_cast<__m256i*>(at);
    const __m256i x = _mm256_loadu_si256(q);
    const __m256i low = byte_table_half(t, 0, x);
    const __m256i high = byte_table_half(t, 1, _mm256_xor_si256(x, top));
    _mm256_storeu_si256(q, _mm256_blendv_epi8(low, high, x));
}

__attribute__((target("avx2"))) std::size_t bytes_map_avx2(std::uint8_t* p, std::size_t count,
                                                           const std::uint8_t table[256])
{
    ByteTableHalves t;
    for (int half = 0; half < 2; ++half) {
        t.base[half] = slice_load(table, 8 * half + 7);
        for (int h = 1; h < 8; ++h)
            t.change[half][h] = _mm256_xor_si256(slice_load(table, 8 * half + h - 1),
                                                 slice_load(table, 8 * half + h));
    }
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
    std::size_t i = 0;
    // Two vectors a step give the shuffle units two independent chains.
    for (; i + 64 <= count; i += 64) {
        prefetch_ahead(p + i);
        bytes_map32(t, top, p + i);
        bytes_map32(t, top, p + i + 32);
    }
    for (; i + 32 <= count; i += 32)
        bytes_map32(t, top, p + i);
    return i;
}

// A 256-entry byte table in four registers: two 128-entry permutes, and
// the index's top bit picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
bytes_map_avx512(std::uint8_t* p, std::size_t count, const std::uint8_t table[256])
{
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i index = _mm512_loadu_si512(p + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
        _mm512_storeu_si512(p + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
    }
    return i;
}

// A HundredthsLine in 16-bit lanes. With N = b * slope + offset, the
// nearest integer to N / 100 is (N + 50) / 100 rounded down when halves go
// up, and (N + 49) / 100 when they go down; the two differ only at halves.
// 12900 more (129 hundreds, taken off again at the end) keeps the dividend
// above 0 for the lines of contrast, and x / 100 rounded down is
// (x * 41944) >> 22 for x below 43690; above that it may come out one too
// big, but it is then above 255 either way. A line whose dividend leaves
// 0..65535 gives wrong bytes, which the check against the table catches.
struct LineVectors {
    __m256i slope;
    __m256i offset;    // offset + 12900 + 49 or 50
    __m256i hundredth; // 41944
    __m256i bias;      // 129
    // Even halves: 1 for the bytes whose half rounds down, by the byte's
    // low 4 bits. Where halves and the parity of their neighbours repeat
    // every 16 byte values, as with the quarters of contrast, this is every
    // byte's; elsewhere the check against the table finds it is not.
    __m256i even_down;
    __m256i low_bits;  // 15
};

std::uint8_t even_half_down(const HundredthsLine& line, int b)
{
    const long long up = static_cast<long long>(b) * line.slope + line.offset + 50;
    return static_cast<std::uint8_t>(up % 100 == 0 && (up / 100) % 2 != 0);
}

__attribute__((target("avx2"))) LineVectors line_vectors(const HundredthsLine& line)
{
    const int half = line.halves == HalfRounding::up_from_128 ? 49 : 50;
    const auto word = [](long long v) { return static_cast<short>(static_cast<std::uint16_t>(v)); };
    alignas(16) std::uint8_t even_down[16];
    for (int b = 0; b < 16; ++b)
        even_down[b] = even_half_down(line, b);
    return LineVectors{_mm256_set1_epi16(word(line.slope)),
                       _mm256_set1_epi16(word(static_cast<long long>(line.offset) + 12900 + half)),
                       _mm256_set1_epi16(word(41944)),
                       _mm256_set1_epi16(129),
                       both_lanes(even_down),
                       _mm256_set1_epi8(15)};
}

// The line for 16 bytes widened to words, before the clamp. Halves rounded
// up from 128 add 1 to the dividend for bytes from 128 (from N + 49 to
// N + 50); halves rounded down from 128 take 1 off them (from N + 50 to
// N + 49); even halves take off `even_down`.
template <HalfRounding Halves>
__attribute__((target("avx2"))) inline __m256i line_words(__m256i b, __m256i even_down,
                                                          const LineVectors& v)
{
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(b, v.slope), v.offset);
    if (Halves == HalfRounding::up_from_128)
        x = _mm256_add_epi16(x, _mm256_srli_epi16(b, 7));
    else if (Halves == HalfRounding::down_from_128)
        x = _mm256_sub_epi16(x, _mm256_srli_epi16(b, 7));
    else
        x = _mm256_sub_epi16(x, even_down);
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(x, v.hundredth), 6);
    return _mm256_sub_epi16(q, v.bias);
}

// The bytes widen to words and pack back in the same lane, so they keep
// their order; the signed-to-unsigned pack is the clamp to 0..255.
template <HalfRounding Halves>
__attribute__((target("avx2"))) std::size_t bytes_line_avx2(std::uint8_t* p, std::size_t count,
                                                            const HundredthsLine& line)
{
    const LineVectors v = line_vectors(line);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        prefetch_ahead(p + i);
        const __m256i b = _mm256_loadu_si256(q);
        __m256i down = zero;
        if (Halves == HalfRounding::even)
            down = _mm256_shuffle_epi8(v.even_down, _mm256_and_si256(b, v.low_bits));
        const __m256i low = line_words<Halves>(_mm256_unpacklo_epi8(b, zero),
                                               _mm256_unpacklo_epi8(down, zero), v);
        const __m256i high = line_words<Halves>(_mm256_unpackhi_epi8(b, zero),
                                                _mm256_unpackhi_epi8(down, zero), v);
        _mm256_storeu_si256(q, _mm256_packus_epi16(low, high));
    }
    return i;
}

std::size_t bytes_line(std::uint8_t* p, std::size_t count, const HundredthsLine& line)
{
    switch (line.halves) {
    case HalfRounding::up_from_128:
        return bytes_line_avx2<HalfRounding::up_from_128>(p, count, line);
    case HalfRounding::down_from_128:
        return bytes_line_avx2<HalfRounding::down_from_128>(p, count, line);
    case HalfRounding::even:
        break;
    }
    return bytes_line_avx2<HalfRounding::even>(p, count, line);
}

// The vector loop on every byte value: each byte's result depends on that
// byte alone, so these 256 decide every byte of any image.
bool line_matches_table(const std::uint8_t table[256], const HundredthsLine& line)
{
    alignas(32) std::uint8_t bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<std::uint8_t>(b);
    bytes_line(bytes, 256, line);
    return std::memcmp(bytes, table, 256) == 0;
}

#endif

}  // namespace

void pixels_grey(std::uint8_t* rgb, std::size_t pixels, const std::uint8_t tint[3])
{
    std::size_t done = 0;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2)
        done = pixels_grey_avx2(rgb, pixels, tint);
#endif
    pixels_grey_plain(rgb, done, pixels, tint);
}

void pixels_shift(std::uint8_t* rgb, std::size_t pixels, const int delta[3])
{
    const ChannelShift shift[3] = {channel_shift(delta[0]), channel_shift(delta[1]),
                                   channel_shift(delta[2])};
    std::size_t done = 0;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX2)
        done = pixels_shift_avx2(rgb, pixels, shift);
#endif
    if (done < pixels)
        pixels_shift_plain(rgb, done, pixels, shift);
}

void bytes_map(std::uint8_t* bytes, std::size_t count, const std::uint8_t table[256])
{
    std::size_t done = 0;
#if defined(__x86_64__)
    if (simd_level() >= SIMD_AVX512)
        done = bytes_map_avx512(bytes, count, table);
    else if (simd_level() >= SIMD_AVX2)
        done = bytes_map_avx2(bytes, count, table);
#endif
    bytes_map_plain(bytes, done, count, table);
}

bool bytes_map_line_computes(const std::uint8_t table[256], const HundredthsLine& line)
{
#if defined(__x86_64__)
    // At the AVX-512 level the table's permutes are as fast.
    return simd_level() == SIMD_AVX2 && line_matches_table(table, line);
#else
    (void)table;
    (void)line;
    return false;
#endif
}

void bytes_map_line(std::uint8_t* bytes, std::size_t count, const std::uint8_t table[256],
                    const HundredthsLine& line)
{
    if (!bytes_map_line_computes(table, line)) {
        bytes_map(bytes, count, table);
        return;
    }
    std::size_t done = 0;
#if defined(__x86_64__)
    done = bytes_line(bytes, count, line);
#endif
    bytes_map_plain(bytes, done, count, table);
}
