#include "kernel/raster/source_over_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#define KREL_SOURCE_OVER_X86 1
#include <immintrin.h>
#endif

namespace krel::blend {

namespace {

inline std::uint32_t loadSourceOverPixel(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storeSourceOverPixel(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// One pixel at full opacity: an opaque source replaces, a zero one leaves
// the destination, anything else goes over it.
inline void sourceOverOpaque(std::uint8_t* d, std::uint32_t s)
{
    if (s >= 0xff000000u)
        storeSourceOverPixel(d, s);
    else if (s != 0)
        storeSourceOverPixel(d, addBytes(s, qtByteMul(loadSourceOverPixel(d), (~s) >> 24)));
}

// One pixel under a constant alpha of 0..255.
inline void sourceOverFaded(std::uint8_t* d, std::uint32_t s, std::uint32_t constAlpha)
{
    if (s == 0)
        return;
    const std::uint32_t faded = qtByteMul(s, constAlpha);
    storeSourceOverPixel(d, addBytes(faded, qtByteMul(loadSourceOverPixel(d), (~faded) >> 24)));
}

inline void sourceOverRowScalar(std::uint8_t* d, const std::uint8_t* s, unsigned width, unsigned opacity256)
{
    if (opacity256 >= 256) {
        for (unsigned x = 0; x < width; ++x)
            sourceOverOpaque(d + 4 * std::size_t(x), loadSourceOverPixel(s + 4 * std::size_t(x)));
        return;
    }
    const std::uint32_t constAlpha = (opacity256 * 255u) >> 8;
    for (unsigned x = 0; x < width; ++x)
        sourceOverFaded(d + 4 * std::size_t(x), loadSourceOverPixel(s + 4 * std::size_t(x)), constAlpha);
}

#ifdef KREL_SOURCE_OVER_X86

// x * a per byte of 16-bit lanes, a in every lane of its pixel, with the
// same rounding as qtByteMul.
inline __m128i sourceOverByteMul128(__m128i x, __m128i a)
{
    const __m128i colorMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i ag = _mm_srli_epi16(x, 8);
    __m128i rb = _mm_and_si128(x, colorMask);
    ag = _mm_mullo_epi16(ag, a);
    rb = _mm_mullo_epi16(rb, a);
    rb = _mm_add_epi16(rb, _mm_srli_epi16(rb, 8));
    rb = _mm_add_epi16(rb, half);
    ag = _mm_add_epi16(ag, _mm_srli_epi16(ag, 8));
    ag = _mm_add_epi16(ag, half);
    rb = _mm_srli_epi16(rb, 8);
    ag = _mm_andnot_si128(colorMask, ag);
    return _mm_or_si128(ag, rb);
}

// 255 - alpha of each pixel, in both 16-bit lanes of it.
inline __m128i sourceOverInverseAlpha128(__m128i s)
{
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    return _mm_sub_epi16(_mm_set1_epi16(0xff), a);
}

inline void sourceOverRowSse2(std::uint8_t* d, const std::uint8_t* s, unsigned width, unsigned opacity256)
{
    unsigned x = 0;
    if (opacity256 >= 256) {
        const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t(x)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaMask), alphaMask)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * std::size_t(x)), src);
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff)
                continue;
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * std::size_t(x)));
            const __m128i out = _mm_add_epi8(src, sourceOverByteMul128(dst, sourceOverInverseAlpha128(src)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * std::size_t(x)), out);
        }
    } else {
        const __m128i constAlpha = _mm_set1_epi16(short((opacity256 * 255u) >> 8));
        for (; x + 4 <= width; x += 4) {
            const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t(x)));
            const __m128i faded = sourceOverByteMul128(src, constAlpha);
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * std::size_t(x)));
            const __m128i out = _mm_add_epi8(faded, sourceOverByteMul128(dst, sourceOverInverseAlpha128(faded)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * std::size_t(x)), out);
        }
    }
    sourceOverRowScalar(d + 4 * std::size_t(x), s + 4 * std::size_t(x), width - x, opacity256);
}

__attribute__((target("avx2"))) inline __m256i sourceOverByteMul256(__m256i x, __m256i a)
{
    const __m256i colorMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i ag = _mm256_srli_epi16(x, 8);
    __m256i rb = _mm256_and_si256(x, colorMask);
    ag = _mm256_mullo_epi16(ag, a);
    rb = _mm256_mullo_epi16(rb, a);
    rb = _mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8));
    rb = _mm256_add_epi16(rb, half);
    ag = _mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8));
    ag = _mm256_add_epi16(ag, half);
    rb = _mm256_srli_epi16(rb, 8);
    // The low byte of each lane from rb, the high one from ag: one blend
    // instead of masking ag and merging.
    return _mm256_blendv_epi8(ag, rb, colorMask);
}

// 255 - alpha of each pixel, in both 16-bit lanes of it: byte 3 of each
// pixel spread into bytes 0 and 2 by one shuffle (zero into 1 and 3),
// then flipped.
__attribute__((target("avx2"))) inline __m256i sourceOverInverseAlpha256(__m256i s)
{
    const __m256i spread = _mm256_set_epi32(int(0x800f800fu), int(0x800b800bu), int(0x80078007u),
                                            int(0x80038003u), int(0x800f800fu), int(0x800b800bu),
                                            int(0x80078007u), int(0x80038003u));
    return _mm256_xor_si256(_mm256_shuffle_epi8(s, spread), _mm256_set1_epi16(0xff));
}

__attribute__((target("avx2"))) inline __m256i sourceOverGroup256(__m256i src, __m256i dst)
{
    return _mm256_add_epi8(src, sourceOverByteMul256(dst, sourceOverInverseAlpha256(src)));
}

// Eight pixels at full opacity at d and s.
__attribute__((target("avx2"))) inline void sourceOverOpaqueGroup256(std::uint8_t* d, const std::uint8_t* s)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    // One test of the alpha bytes tells the commonest case, a group
    // neither wholly opaque nor wholly clear, from both shortcuts.
    if (!_mm256_testnzc_si256(src, alphaMask)) {
        // Every alpha byte set: the group replaces what is there.
        if (_mm256_testc_si256(src, alphaMask)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), src);
            return;
        }
        // Every alpha byte clear, and the colour too: nothing to add.
        if (_mm256_testz_si256(src, src))
            return;
    }
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), sourceOverGroup256(src, dst));
}

// Eight pixels under a constant alpha in both 16-bit lanes of each pixel.
__attribute__((target("avx2"))) inline void sourceOverFadedGroup256(std::uint8_t* d, const std::uint8_t* s,
                                                                    __m256i constAlpha)
{
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i faded = sourceOverByteMul256(src, constAlpha);
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), sourceOverGroup256(faded, dst));
}

// Whether a row's source and destination pixels share no byte.
inline bool rowsApart(const std::uint8_t* d, const std::uint8_t* s, unsigned width)
{
    const std::size_t bytes = 4 * std::size_t(width);
    const auto dp = reinterpret_cast<std::uintptr_t>(d);
    const auto sp = reinterpret_cast<std::uintptr_t>(s);
    return dp + bytes <= sp || sp + bytes <= dp;
}

// One row; nd and ns are where the next row of the block starts, fetched
// a line ahead for each line blended here: a dirty region's layers do
// not all stay in the caches, and the processor's own look-ahead loses
// its stream at each row's end.
//
// A row of eight pixels or more that is not a whole number of groups
// ends with one more group over its last eight pixels instead of the
// narrower routes, which take several times as long a pixel: a layer cut
// by a dirty region's edge leaves a few such pixels on each of its rows.
// That group is blended from the pixels as they were before the row
// began, read first, so the pixels it shares with the group before it
// are stored again with the bytes they already got. The group's sum is
// taken without the looks for wholly clear or opaque pixels, which give
// the same bytes (see sourceOverDenseRowSse2). A source row that shares
// bytes with its destination row is blended pixel after pixel as before.
__attribute__((target("avx2"))) inline void sourceOverRowAvx2(std::uint8_t* d, const std::uint8_t* s, unsigned width,
                                                              unsigned opacity256, const std::uint8_t* nd,
                                                              const std::uint8_t* ns)
{
    const bool lastGroup = width > 8 && width % 8 != 0 && rowsApart(d, s, width);
    const std::size_t last = 4 * (std::size_t(width) - 8);
    const __m256i lastSrc =
        lastGroup ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + last)) : _mm256_setzero_si256();
    const __m256i lastDst =
        lastGroup ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + last)) : _mm256_setzero_si256();
    unsigned x = 0;
    if (opacity256 >= 256) {
        for (; x + 16 <= width; x += 16) {
            _mm_prefetch(reinterpret_cast<const char*>(ns + 4 * std::size_t(x)), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nd + 4 * std::size_t(x)), _MM_HINT_T0);
            sourceOverOpaqueGroup256(d + 4 * std::size_t(x), s + 4 * std::size_t(x));
            sourceOverOpaqueGroup256(d + 4 * std::size_t(x) + 32, s + 4 * std::size_t(x) + 32);
        }
        if (x + 8 <= width) {
            sourceOverOpaqueGroup256(d + 4 * std::size_t(x), s + 4 * std::size_t(x));
            x += 8;
        }
        if (lastGroup) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + last), sourceOverGroup256(lastSrc, lastDst));
            return;
        }
    } else {
        const __m256i constAlpha = _mm256_set1_epi16(short((opacity256 * 255u) >> 8));
        for (; x + 16 <= width; x += 16) {
            _mm_prefetch(reinterpret_cast<const char*>(ns + 4 * std::size_t(x)), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nd + 4 * std::size_t(x)), _MM_HINT_T0);
            sourceOverFadedGroup256(d + 4 * std::size_t(x), s + 4 * std::size_t(x), constAlpha);
            sourceOverFadedGroup256(d + 4 * std::size_t(x) + 32, s + 4 * std::size_t(x) + 32, constAlpha);
        }
        if (x + 8 <= width) {
            sourceOverFadedGroup256(d + 4 * std::size_t(x), s + 4 * std::size_t(x), constAlpha);
            x += 8;
        }
        if (lastGroup) {
            const __m256i faded = sourceOverByteMul256(lastSrc, constAlpha);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + last), sourceOverGroup256(faded, lastDst));
            return;
        }
    }
    sourceOverRowSse2(d + 4 * std::size_t(x), s + 4 * std::size_t(x), width - x, opacity256);
}

// Full opacity without looking for wholly clear or opaque groups first:
// for blocks where those are rare (glyphs) the looks cost more than they
// save. The sum gives the same bytes: a clear source keeps the
// destination (x * 255 / 255 is x in this rounding), an opaque one
// replaces it (x * 0 is 0).
inline void sourceOverDenseRowSse2(std::uint8_t* d, const std::uint8_t* s, unsigned width)
{
    unsigned x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t(x)));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * std::size_t(x)));
        const __m128i out = _mm_add_epi8(src, sourceOverByteMul128(dst, sourceOverInverseAlpha128(src)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * std::size_t(x)), out);
    }
    sourceOverRowScalar(d + 4 * std::size_t(x), s + 4 * std::size_t(x), width - x, 256);
}

__attribute__((target("avx2"))) inline void sourceOverDenseRowAvx2(std::uint8_t* d, const std::uint8_t* s,
                                                                   unsigned width)
{
    unsigned x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * std::size_t(x)));
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * std::size_t(x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * std::size_t(x)), sourceOverGroup256(src, dst));
    }
    sourceOverDenseRowSse2(d + 4 * std::size_t(x), s + 4 * std::size_t(x), width - x);
}

// The AVX-512 forms work on sixteen pixels at a time with the same
// arithmetic; the alpha of each pixel is spread into both of its 16-bit
// lanes by one byte shuffle, and the lanes are merged by one bitwise
// select. A row's tail of fewer than sixteen pixels is loaded and stored
// under a mask, so no narrower route is needed after it.
#define KREL_AVX512 __attribute__((target("avx512f,avx512bw")))

KREL_AVX512 inline __m512i sourceOverByteMul512(__m512i x, __m512i a)
{
    const __m512i colorMask = _mm512_set1_epi32(0x00ff00ff);
    const __m512i half = _mm512_set1_epi16(0x80);
    __m512i ag = _mm512_srli_epi16(x, 8);
    __m512i rb = _mm512_and_si512(x, colorMask);
    ag = _mm512_mullo_epi16(ag, a);
    rb = _mm512_mullo_epi16(rb, a);
    rb = _mm512_add_epi16(rb, _mm512_srli_epi16(rb, 8));
    rb = _mm512_add_epi16(rb, half);
    ag = _mm512_add_epi16(ag, _mm512_srli_epi16(ag, 8));
    ag = _mm512_add_epi16(ag, half);
    rb = _mm512_srli_epi16(rb, 8);
    // The bits of the colour mask from rb, the others from ag.
    return _mm512_ternarylogic_epi32(ag, rb, colorMask, 0xd8);
}

KREL_AVX512 inline __m512i sourceOverInverseAlpha512(__m512i s)
{
    // Byte 3 of each pixel into bytes 0 and 2, zero into 1 and 3.
    const __m512i spread = _mm512_set4_epi32(int(0x800f800fu), int(0x800b800bu), int(0x80078007u),
                                             int(0x80038003u));
    return _mm512_xor_si512(_mm512_shuffle_epi8(s, spread), _mm512_set1_epi16(0xff));
}

KREL_AVX512 inline void sourceOverRowAvx512(std::uint8_t* d, const std::uint8_t* s, unsigned width,
                                            unsigned opacity256)
{
    unsigned x = 0;
    if (opacity256 >= 256) {
        const __m512i alphaMask = _mm512_set1_epi32(int(0xff000000u));
        for (; x + 16 <= width; x += 16) {
            const __m512i src = _mm512_loadu_si512(s + 4 * std::size_t(x));
            // Every alpha byte set: the group replaces what is there.
            if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(src, alphaMask), alphaMask) == 0xffff) {
                _mm512_storeu_si512(d + 4 * std::size_t(x), src);
                continue;
            }
            if (_mm512_test_epi32_mask(src, src) == 0)
                continue;
            const __m512i dst = _mm512_loadu_si512(d + 4 * std::size_t(x));
            const __m512i out = _mm512_add_epi8(src, sourceOverByteMul512(dst, sourceOverInverseAlpha512(src)));
            _mm512_storeu_si512(d + 4 * std::size_t(x), out);
        }
        if (x < width) {
            const __mmask16 lanes = __mmask16((1u << (width - x)) - 1u);
            const __m512i src = _mm512_maskz_loadu_epi32(lanes, s + 4 * std::size_t(x));
            const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d + 4 * std::size_t(x));
            const __m512i out = _mm512_add_epi8(src, sourceOverByteMul512(dst, sourceOverInverseAlpha512(src)));
            _mm512_mask_storeu_epi32(d + 4 * std::size_t(x), lanes, out);
        }
        return;
    }
    const __m512i constAlpha = _mm512_set1_epi16(short((opacity256 * 255u) >> 8));
    for (; x < width; x += 16) {
        const unsigned n = std::min(16u, width - x);
        const __mmask16 lanes = __mmask16(n == 16 ? 0xffffu : (1u << n) - 1u);
        const __m512i src = _mm512_maskz_loadu_epi32(lanes, s + 4 * std::size_t(x));
        const __m512i faded = sourceOverByteMul512(src, constAlpha);
        const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d + 4 * std::size_t(x));
        const __m512i out = _mm512_add_epi8(faded, sourceOverByteMul512(dst, sourceOverInverseAlpha512(faded)));
        _mm512_mask_storeu_epi32(d + 4 * std::size_t(x), lanes, out);
    }
}

// Full opacity without the looks for wholly clear or opaque groups, as
// sourceOverDenseRowAvx2.
KREL_AVX512 inline void sourceOverDenseRowAvx512(std::uint8_t* d, const std::uint8_t* s, unsigned width)
{
    for (unsigned x = 0; x < width; x += 16) {
        const unsigned n = std::min(16u, width - x);
        const __mmask16 lanes = __mmask16(n == 16 ? 0xffffu : (1u << n) - 1u);
        const __m512i src = _mm512_maskz_loadu_epi32(lanes, s + 4 * std::size_t(x));
        const __m512i dst = _mm512_maskz_loadu_epi32(lanes, d + 4 * std::size_t(x));
        const __m512i out = _mm512_add_epi8(src, sourceOverByteMul512(dst, sourceOverInverseAlpha512(src)));
        _mm512_mask_storeu_epi32(d + 4 * std::size_t(x), lanes, out);
    }
}

int detectedSourceOverRoute()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return 4;
    return __builtin_cpu_supports("avx2") ? 3 : 2;
}

#else

int detectedSourceOverRoute() { return 0; }

#endif

std::atomic<int> g_forcedSourceOverRoute {-1};

// Whole blocks per route, the row loop inside: blocks of a few pixels a
// row (glyphs, small dirty areas) would otherwise pay a call per row.
void sourceOverBlockScalar(std::uint8_t* d, std::ptrdiff_t dstStride, const std::uint8_t* s,
                           std::ptrdiff_t srcStride, unsigned width, unsigned rows, unsigned opacity256)
{
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverRowScalar(d, s, width, opacity256);
}

#ifdef KREL_SOURCE_OVER_X86

void sourceOverBlockSse2(std::uint8_t* d, std::ptrdiff_t dstStride, const std::uint8_t* s, std::ptrdiff_t srcStride,
                         unsigned width, unsigned rows, unsigned opacity256)
{
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverRowSse2(d, s, width, opacity256);
}

__attribute__((target("avx2"))) void sourceOverBlockAvx2(std::uint8_t* d, std::ptrdiff_t dstStride,
                                                         const std::uint8_t* s, std::ptrdiff_t srcStride,
                                                         unsigned width, unsigned rows, unsigned opacity256)
{
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride) {
        // The last row has no next one: it fetches its own lines again,
        // which are at hand already.
        const bool last = y + 1 == rows;
        sourceOverRowAvx2(d, s, width, opacity256, last ? d : d + dstStride, last ? s : s + srcStride);
    }
}

void sourceOverDenseBlockSse2(std::uint8_t* d, std::ptrdiff_t dstStride, const std::uint8_t* s,
                              std::ptrdiff_t srcStride, unsigned width, unsigned rows, unsigned opacity256)
{
    if (opacity256 < 256) {
        sourceOverBlockSse2(d, dstStride, s, srcStride, width, rows, opacity256);
        return;
    }
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverDenseRowSse2(d, s, width);
}

__attribute__((target("avx2"))) void sourceOverDenseBlockAvx2(std::uint8_t* d, std::ptrdiff_t dstStride,
                                                              const std::uint8_t* s, std::ptrdiff_t srcStride,
                                                              unsigned width, unsigned rows, unsigned opacity256)
{
    if (opacity256 < 256) {
        sourceOverBlockAvx2(d, dstStride, s, srcStride, width, rows, opacity256);
        return;
    }
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverDenseRowAvx2(d, s, width);
}

KREL_AVX512 void sourceOverBlockAvx512(std::uint8_t* d, std::ptrdiff_t dstStride, const std::uint8_t* s,
                                       std::ptrdiff_t srcStride, unsigned width, unsigned rows,
                                       unsigned opacity256)
{
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverRowAvx512(d, s, width, opacity256);
}

KREL_AVX512 void sourceOverDenseBlockAvx512(std::uint8_t* d, std::ptrdiff_t dstStride, const std::uint8_t* s,
                                            std::ptrdiff_t srcStride, unsigned width, unsigned rows,
                                            unsigned opacity256)
{
    if (opacity256 < 256) {
        sourceOverBlockAvx512(d, dstStride, s, srcStride, width, rows, opacity256);
        return;
    }
    for (unsigned y = 0; y < rows; ++y, d += dstStride, s += srcStride)
        sourceOverDenseRowAvx512(d, s, width);
}

#endif

SourceOverBlock sourceOverDenseBlockFor(int route)
{
#ifdef KREL_SOURCE_OVER_X86
    if (route >= 4)
        return sourceOverDenseBlockAvx512;
    if (route >= 3)
        return sourceOverDenseBlockAvx2;
    if (route >= 2)
        return sourceOverDenseBlockSse2;
#else
    (void)route;
#endif
    return sourceOverBlockScalar;
}

SourceOverBlock sourceOverBlockFor(int route)
{
#ifdef KREL_SOURCE_OVER_X86
    if (route >= 4)
        return sourceOverBlockAvx512;
    if (route >= 3)
        return sourceOverBlockAvx2;
    if (route >= 2)
        return sourceOverBlockSse2;
#else
    (void)route;
#endif
    return sourceOverBlockScalar;
}

} // namespace

int sourceOverRoute()
{
    static const int detected = detectedSourceOverRoute();
    const int forced = g_forcedSourceOverRoute.load(std::memory_order_relaxed);
    return forced >= 0 ? std::min(forced, detected) : detected;
}

void forceSourceOverRoute(int route) { g_forcedSourceOverRoute.store(route, std::memory_order_relaxed); }

SourceOverBlock sourceOverBlock() { return sourceOverBlockFor(sourceOverRoute()); }

SourceOverBlock sourceOverDenseBlock() { return sourceOverDenseBlockFor(sourceOverRoute()); }

void sourceOverRowsPre8(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                        std::ptrdiff_t srcStride, unsigned width, unsigned rows, unsigned opacity256)
{
    if (!dst || !src || width == 0 || opacity256 == 0)
        return;
    sourceOverBlockFor(sourceOverRoute())(dst, dstStride, src, srcStride, width, rows, opacity256);
}

} // namespace krel::blend
