#include "kernel/raster/span_blend.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#define KREL_SPAN_BLEND_X86 1
#include <immintrin.h>
#endif

namespace krel::blend {

namespace {

// The range functions blend `rows` runs of `len` pixels, `stride` bytes
// apart, all under the same covers; the colour's set-up is paid once.
// The vector ones start on a 64-byte boundary: how fast their loops run
// depends on where they fall in the processor's fetch windows (a tenth
// on large fills), which would otherwise move with unrelated code.
#define KREL_RANGE_BLEND_ALIGNED __attribute__((aligned(64)))
void blendRangeScalar(std::uint8_t* p, unsigned len, unsigned rows, std::ptrdiff_t stride, unsigned r, unsigned g,
                      unsigned b, unsigned a, const std::uint8_t* covers, unsigned cover)
{
    for (unsigned row = 0; row < rows; ++row, p += stride)
        for (unsigned i = 0; i < len; ++i)
            blendOnePre8(p + 4 * std::size_t(i), r, g, b, a, covers ? covers[i] : cover);
}

// Writes the opaque pixel over the run as whole words.
void fillOpaque(std::uint8_t* p, unsigned len, unsigned r, unsigned g, unsigned b)
{
    const std::uint8_t bytes[4] = {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 255};
    if ((reinterpret_cast<std::uintptr_t>(p) & 3u) == 0) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        std::fill_n(reinterpret_cast<std::uint32_t*>(p), len, word);
        return;
    }
    for (unsigned i = 0; i < len; ++i)
        std::memcpy(p + 4 * std::size_t(i), bytes, 4);
}

using RangeBlend = void (*)(std::uint8_t*, unsigned, unsigned, std::ptrdiff_t, unsigned, unsigned, unsigned,
                            unsigned, const std::uint8_t*, unsigned);

#ifdef KREL_SPAN_BLEND_X86

// Two pixels of 16-bit channels blended by per-lane weights: `ia` is
// 255 - alpha, `cv` the cover plus one, `full` marks the lanes of pixels
// that are copied; `col` holds the colour twice, `alphaLanes` the alpha
// channels.
inline __m128i blendHalfSse2(__m128i d, __m128i col, __m128i ia, __m128i cv, __m128i full, __m128i alphaLanes)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i t1 = _mm_mullo_epi16(d, ia);
    const __m128i t2 = _mm_mullo_epi16(col, cv);
    // (t1 + t2) >> 8 without leaving 16 bits.
    const __m128i carry = _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(t1, low), _mm_and_si128(t2, low)), 8);
    const __m128i ch = _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(t1, 8), _mm_srli_epi16(t2, 8)), carry);
    const __m128i al = _mm_sub_epi16(low, _mm_srli_epi16(_mm_mullo_epi16(ia, _mm_sub_epi16(low, d)), 8));
    __m128i res = _mm_or_si128(_mm_and_si128(alphaLanes, al), _mm_andnot_si128(alphaLanes, ch));
    res = _mm_or_si128(_mm_and_si128(full, col), _mm_andnot_si128(full, res));
    return _mm_and_si128(res, low);
}

// Four pixels under full cover with a colour that is not opaque: the cover
// weight is 256, so (d.ia + c.256) >> 8 is c + (d.ia >> 8), and alpha
// 255 - ((ia.(255 - da)) >> 8). The channels are weighted in place, two
// per 32-bit pixel in the even and odd bytes, so nothing is unpacked:
// `flip` is 0xFF in the alpha bytes (255 - da is da ^ 255 there, and
// 255 - y is y ^ 255); `colour` holds the colour's bytes with 0 in alpha,
// and bytes wrap on adding as the scalar blender's narrowing does.
inline __m128i fullCoverPixelsSse2(__m128i d, __m128i ia, __m128i flip, __m128i colour)
{
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i x = _mm_xor_si128(d, flip);
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(x, even), ia), 8);
    const __m128i hi = _mm_andnot_si128(even, _mm_mullo_epi16(_mm_srli_epi16(x, 8), ia));
    return _mm_add_epi8(_mm_xor_si128(_mm_or_si128(lo, hi), flip), colour);
}

KREL_RANGE_BLEND_ALIGNED void blendRangeSse2(std::uint8_t* p, unsigned len, unsigned rows, std::ptrdiff_t stride,
                                             unsigned r, unsigned g, unsigned b, unsigned a,
                                             const std::uint8_t* covers, unsigned cover)
{
    // A run shorter than one group would only pay for the constants: the
    // edges of small fills are mostly such runs.
    if (len < 4) {
        blendRangeScalar(p, len, rows, stride, r, g, b, a, covers, cover);
        return;
    }
    const __m128i fullIa = _mm_set1_epi16(short(255 - a));
    const __m128i flip = _mm_set1_epi32(std::int32_t(0xFF000000u));
    const __m128i colour = _mm_set1_epi32(std::int32_t(b | (g << 8) | (r << 16)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i col = _mm_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r), short(a));
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i av = _mm_set1_epi16(short(a));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i constantK = _mm_set1_epi16(short(cover));
    // Four pixels at q under the covers at c (or the constant cover).
    const auto four = [&](std::uint8_t* q, const std::uint8_t* c) {
        __m128i k = constantK;
        bool fullRun = !c && cover == 255;
        if (c) {
            std::int32_t bytes = 0;
            std::memcpy(&bytes, c, 4);
            fullRun = bytes == -1;
            k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
        }
        if (fullRun && a != 255) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), fullCoverPixelsSse2(d, fullIa, flip, colour));
            return;
        }
        const __m128i cv = _mm_add_epi16(k, one);
        const __m128i alpha = _mm_srli_epi16(_mm_mullo_epi16(av, cv), 8);
        const __m128i ia = _mm_sub_epi16(low, alpha);
        const __m128i full = _mm_cmpeq_epi16(alpha, low);
        // Each pixel's weight in its four lanes.
        const __m128i ia2 = _mm_unpacklo_epi16(ia, ia);
        const __m128i cv2 = _mm_unpacklo_epi16(cv, cv);
        const __m128i full2 = _mm_unpacklo_epi16(full, full);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i lo = blendHalfSse2(_mm_unpacklo_epi8(d, zero), col, _mm_unpacklo_epi32(ia2, ia2),
                                         _mm_unpacklo_epi32(cv2, cv2), _mm_unpacklo_epi32(full2, full2), alphaLanes);
        const __m128i hi = blendHalfSse2(_mm_unpackhi_epi8(d, zero), col, _mm_unpackhi_epi32(ia2, ia2),
                                         _mm_unpackhi_epi32(cv2, cv2), _mm_unpackhi_epi32(full2, full2), alphaLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(lo, hi));
    };
    for (unsigned row = 0; row < rows; ++row, p += stride) {
        unsigned i = 0;
        for (; i + 4 <= len; i += 4)
            four(p + 4 * std::size_t(i), covers ? covers + i : nullptr);
        // The last few pixels one at a time: cheaper than a padded copy.
        for (; i < len; ++i)
            blendOnePre8(p + 4 * std::size_t(i), r, g, b, a, covers ? covers[i] : cover);
    }
}

__attribute__((target("avx2"))) inline __m256i blendHalfAvx2(__m256i d, __m256i col, __m256i ia, __m256i cv,
                                                             __m256i full, __m256i alphaLanes)
{
    const __m256i low = _mm256_set1_epi16(0xFF);
    const __m256i t1 = _mm256_mullo_epi16(d, ia);
    const __m256i t2 = _mm256_mullo_epi16(col, cv);
    const __m256i carry =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(t1, low), _mm256_and_si256(t2, low)), 8);
    const __m256i ch = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(t1, 8), _mm256_srli_epi16(t2, 8)), carry);
    const __m256i al =
        _mm256_sub_epi16(low, _mm256_srli_epi16(_mm256_mullo_epi16(ia, _mm256_sub_epi16(low, d)), 8));
    __m256i res = _mm256_blendv_epi8(ch, al, alphaLanes);
    res = _mm256_blendv_epi8(res, col, full);
    return _mm256_and_si256(res, low);
}

// Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 share a register after unpacking bytes
// to words lane by lane; the weights of eight pixels are laid out the same
// way.
__attribute__((target("avx2"))) inline __m256i spreadWeights(__m128i w)
{
    const __m128i lo = _mm_unpacklo_epi16(w, w);
    const __m128i hi = _mm_unpackhi_epi16(w, w);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

__attribute__((target("avx2"))) inline __m256i fullCoverPixelsAvx2(__m256i d, __m256i ia, __m256i flip,
                                                                   __m256i colour)
{
    const __m256i even = _mm256_set1_epi16(0x00FF);
    const __m256i x = _mm256_xor_si256(d, flip);
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(x, even), ia), 8);
    const __m256i hi = _mm256_andnot_si256(even, _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), ia));
    return _mm256_add_epi8(_mm256_xor_si256(_mm256_or_si256(lo, hi), flip), colour);
}

KREL_RANGE_BLEND_ALIGNED __attribute__((target("avx2"))) void
blendRangeAvx2(std::uint8_t* p, unsigned len, unsigned rows, std::ptrdiff_t stride, unsigned r, unsigned g, unsigned b,
               unsigned a, const std::uint8_t* covers, unsigned cover)
{
    // A run shorter than one group would only pay for the constants.
    if (len < 8) {
        blendRangeScalar(p, len, rows, stride, r, g, b, a, covers, cover);
        return;
    }
    const __m256i fullIa = _mm256_set1_epi16(short(255 - a));
    const __m256i flip = _mm256_set1_epi32(std::int32_t(0xFF000000u));
    const __m256i colour = _mm256_set1_epi32(std::int32_t(b | (g << 8) | (r << 16)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i col = _mm256_setr_epi16(short(b), short(g), short(r), short(a), short(b), short(g), short(r),
                                          short(a), short(b), short(g), short(r), short(a), short(b), short(g),
                                          short(r), short(a));
    const __m256i alphaLanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i av = _mm_set1_epi16(short(a));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i constantK = _mm_set1_epi16(short(cover));
    // Eight pixels at q under the covers at c (or the constant cover).
    const auto eight = [&](std::uint8_t* q, const std::uint8_t* c) __attribute__((target("avx2"))) {
        __m128i k = constantK;
        bool fullRun = !c && cover == 255;
        if (c) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, c, 8);
            fullRun = bytes == ~std::uint64_t(0);
            k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), _mm_setzero_si128());
        }
        if (fullRun && a != 255) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), fullCoverPixelsAvx2(d, fullIa, flip, colour));
            return;
        }
        const __m128i cv = _mm_add_epi16(k, one);
        const __m128i alpha = _mm_srli_epi16(_mm_mullo_epi16(av, cv), 8);
        const __m128i ia = _mm_sub_epi16(low, alpha);
        const __m128i full = _mm_cmpeq_epi16(alpha, low);
        const __m256i ia2 = spreadWeights(ia);
        const __m256i cv2 = spreadWeights(cv);
        const __m256i full2 = spreadWeights(full);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i lo = blendHalfAvx2(_mm256_unpacklo_epi8(d, zero), col, _mm256_unpacklo_epi32(ia2, ia2),
                                         _mm256_unpacklo_epi32(cv2, cv2), _mm256_unpacklo_epi32(full2, full2),
                                         alphaLanes);
        const __m256i hi = blendHalfAvx2(_mm256_unpackhi_epi8(d, zero), col, _mm256_unpackhi_epi32(ia2, ia2),
                                         _mm256_unpackhi_epi32(cv2, cv2), _mm256_unpackhi_epi32(full2, full2),
                                         alphaLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_packus_epi16(lo, hi));
    };
    for (unsigned row = 0; row < rows; ++row, p += stride) {
        unsigned i = 0;
        for (; i + 8 <= len; i += 8)
            eight(p + 4 * std::size_t(i), covers ? covers + i : nullptr);
        // The last few pixels one at a time: cheaper than a padded copy.
        for (; i < len; ++i)
            blendOnePre8(p + 4 * std::size_t(i), r, g, b, a, covers ? covers[i] : cover);
    }
}

int detectedRoute()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 3 : 2;
}

#else

int detectedRoute()
{
    return 0;
}

#endif

std::atomic<int> g_forcedRoute {-1};

RangeBlend rangeBlendFor(int route)
{
#ifdef KREL_SPAN_BLEND_X86
    if (route == 3)
        return blendRangeAvx2;
    if (route == 2)
        return blendRangeSse2;
#endif
    (void)route;
    return blendRangeScalar;
}

RangeBlend currentRangeBlend()
{
    static const int detected = detectedRoute();
    const int forced = g_forcedRoute.load(std::memory_order_relaxed);
    return rangeBlendFor(forced >= 0 ? std::min(forced, detected) : detected);
}

} // namespace

int spanBlendRoute()
{
    static const int detected = detectedRoute();
    const int forced = g_forcedRoute.load(std::memory_order_relaxed);
    return forced >= 0 ? std::min(forced, detected) : detected;
}

void forceSpanBlendRoute(int route)
{
    g_forcedRoute.store(route, std::memory_order_relaxed);
}

void blendSolidSpanPre8Scalar(std::uint8_t* pixels, unsigned len, unsigned r, unsigned g, unsigned b, unsigned a,
                              const std::uint8_t* covers, unsigned cover)
{
    if (a == 0)
        return;
    blendRangeScalar(pixels, len, 1, 0, r, g, b, a, covers, cover);
}

void blendSolidSpanPre8Wide(std::uint8_t* pixels, unsigned len, unsigned r, unsigned g, unsigned b, unsigned a,
                            const std::uint8_t* covers, unsigned cover)
{
    if (a == 0 || len == 0)
        return;
    const RangeBlend blendRange = currentRangeBlend();
    if (a != 255) {
        blendRange(pixels, len, 1, 0, r, g, b, a, covers, cover);
        return;
    }
    if (!covers) {
        if (cover == 255)
            fillOpaque(pixels, len, r, g, b);
        else
            blendRange(pixels, len, 1, 0, r, g, b, a, nullptr, cover);
        return;
    }
    // An opaque colour: runs under full cover are copied, the others
    // blended.
    unsigned i = 0;
    while (i < len) {
        unsigned j = i;
        while (j < len && covers[j] != 255)
            ++j;
        if (j > i)
            blendRange(pixels + 4 * std::size_t(i), j - i, 1, 0, r, g, b, a, covers + i, 0);
        unsigned k = j;
        while (k < len && covers[k] == 255)
            ++k;
        if (k > j)
            fillOpaque(pixels + 4 * std::size_t(j), k - j, r, g, b);
        i = k;
    }
}

void blendSolidRowsPre8(std::uint8_t* first, std::ptrdiff_t stride, unsigned rows, unsigned len, unsigned r,
                        unsigned g, unsigned b, unsigned a, const std::uint8_t* covers, unsigned cover)
{
    if (a == 0 || len == 0 || rows == 0)
        return;
    if (a != 255) {
        currentRangeBlend()(first, len, rows, stride, r, g, b, a, covers, cover);
        return;
    }
    if (!covers) {
        for (unsigned row = 0; row < rows; ++row)
            blendSolidSpanPre8(first + std::ptrdiff_t(row) * stride, len, r, g, b, a, nullptr, cover);
        return;
    }
    // An opaque colour under the same covers on every row: the runs under
    // full cover are found once and filled on each row; the pixels between
    // them are blended as a block of rows, short runs one pixel at a time
    // (every route gives the same pixels).
    unsigned i = 0;
    while (i < len) {
        unsigned j = i;
        while (j < len && covers[j] != 255)
            ++j;
        if (j - i >= ShortRun) {
            currentRangeBlend()(first + 4 * std::size_t(i), j - i, rows, stride, r, g, b, a, covers + i, 0);
        } else if (j > i) {
            for (unsigned row = 0; row < rows; ++row) {
                std::uint8_t* p = first + std::ptrdiff_t(row) * stride;
                for (unsigned x = i; x < j; ++x)
                    blendOnePre8(p + 4 * std::size_t(x), r, g, b, a, covers[x]);
            }
        }
        unsigned k = j;
        while (k < len && covers[k] == 255)
            ++k;
        if (k > j)
            for (unsigned row = 0; row < rows; ++row)
                fillOpaque(first + std::ptrdiff_t(row) * stride + 4 * std::size_t(j), k - j, r, g, b);
        i = k;
    }
}

void blendSolidRunsPre8(std::uint8_t* first, std::ptrdiff_t stride, unsigned rows, const unsigned* runs,
                        unsigned runCount, unsigned r, unsigned g, unsigned b, unsigned a,
                        const std::uint8_t* covers)
{
    if (a == 0 || rows == 0 || runCount == 0)
        return;
    // The runs cut into pieces under full cover and short pieces between
    // them; anything else takes the runs one by one.
    struct Piece {
        unsigned from;
        unsigned to;
        bool full;
    };
    constexpr unsigned MaxPieces = 32;
    Piece pieces[MaxPieces];
    unsigned n = 0;
    bool byRows = a == 255;
    for (unsigned k = 0; byRows && k < runCount; ++k) {
        unsigned i = runs[2 * k];
        const unsigned end = runs[2 * k + 1];
        while (byRows && i < end) {
            unsigned j = i;
            while (j < end && covers[j] != 255)
                ++j;
            if (j > i) {
                if (n == MaxPieces || j - i >= ShortRun) {
                    byRows = false;
                    break;
                }
                pieces[n++] = Piece {i, j, false};
            }
            unsigned m = j;
            while (m < end && covers[m] == 255)
                ++m;
            if (m > j) {
                if (n == MaxPieces) {
                    byRows = false;
                    break;
                }
                pieces[n++] = Piece {j, m, true};
            }
            i = m;
        }
    }
    if (!byRows) {
        for (unsigned k = 0; k < runCount; ++k)
            blendSolidRowsPre8(first + 4 * std::size_t(runs[2 * k]), stride, rows, runs[2 * k + 1] - runs[2 * k], r,
                               g, b, a, covers + runs[2 * k], 0);
        return;
    }
    // The opaque pixel is made once; short pieces under full cover (the
    // sides of a stroke are a pixel or two wide) are written with a store
    // or two each instead of through the run fill, whose set-up would cost
    // more than their pixels.
    const std::uint8_t bytes[4] = {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 255};
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    const std::uint64_t pair = std::uint64_t(word) | (std::uint64_t(word) << 32);
    for (unsigned row = 0; row < rows; ++row) {
        std::uint8_t* p = first + std::ptrdiff_t(row) * stride;
        for (unsigned k = 0; k < n; ++k) {
            const Piece& piece = pieces[k];
            std::uint8_t* q = p + 4 * std::size_t(piece.from);
            const unsigned len = piece.to - piece.from;
            if (piece.full) {
                if (len <= 4) {
                    if (len & 1u)
                        std::memcpy(q + 4 * std::size_t(len - 1), &word, 4);
                    if (len >= 2)
                        std::memcpy(q, &pair, 8);
                    if (len == 4)
                        std::memcpy(q + 8, &pair, 8);
                } else {
                    fillOpaque(q, len, r, g, b);
                }
            } else {
                for (unsigned x = piece.from; x < piece.to; ++x)
                    blendOnePre8(p + 4 * std::size_t(x), r, g, b, a, covers[x]);
            }
        }
    }
}

void blendColorSpanPre8Scalar(std::uint8_t* pixels, unsigned len, const std::uint8_t* colors,
                              const std::uint8_t* covers, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        const std::uint8_t* c = colors + 4 * std::size_t(i);
        if (c[3])
            blendOnePre8(pixels + 4 * std::size_t(i), c[0], c[1], c[2], c[3], covers ? covers[i] : cover);
    }
}

#ifdef KREL_SPAN_BLEND_X86
// Eight opaque colours under full cover at a time, red and blue swapped by
// a byte shuffle; a group with any other pixel goes through the scalar
// formula. Returns how many pixels it took (whole groups of eight).
__attribute__((target("avx2"))) unsigned copyOpaqueColorsAvx2(std::uint8_t* pixels, unsigned len,
                                                              const std::uint8_t* colors, const std::uint8_t* covers,
                                                              unsigned cover)
{
    const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                          7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i alphas = _mm256_set1_epi32(int(0xFF000000u));
    unsigned n = 0;
    for (; n + 8 <= len; n += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors + 4 * std::size_t(n)));
        std::uint64_t eight = cover == 255 ? ~std::uint64_t(0) : 0;
        if (covers)
            std::memcpy(&eight, covers + n, 8);
        const bool opaque =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(c, alphas), alphas)) == -1;
        if (eight == ~std::uint64_t(0) && opaque) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * std::size_t(n)),
                                _mm256_shuffle_epi8(c, swap));
            continue;
        }
        blendColorSpanPre8Scalar(pixels + 4 * std::size_t(n), 8, colors + 4 * std::size_t(n),
                                 covers ? covers + n : nullptr, cover);
    }
    return n;
}
#endif

void blendColorSpanPre8(std::uint8_t* pixels, unsigned len, const std::uint8_t* colors, const std::uint8_t* covers,
                        unsigned cover)
{
    unsigned n = 0;
#ifdef KREL_SPAN_BLEND_X86
    if (spanBlendRoute() >= 3)
        n = copyOpaqueColorsAvx2(pixels, len, colors, covers, cover);
    if (spanBlendRoute() >= 2) {
        // Four opaque colours under full cover at a time: red and blue
        // swapped in each word.
        const __m128i ones = _mm_set1_epi8(-1);
        const __m128i keep = _mm_set1_epi32(int(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        for (; n + 4 <= len; n += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + 4 * std::size_t(n)));
            std::int32_t four = cover == 255 ? -1 : 0;
            if (covers)
                std::memcpy(&four, covers + n, 4);
            if (four == -1 && (_mm_movemask_epi8(_mm_cmpeq_epi8(c, ones)) & 0x8888) == 0x8888) {
                const __m128i swapped =
                    _mm_or_si128(_mm_and_si128(c, keep),
                                 _mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 16), low),
                                              _mm_slli_epi32(_mm_and_si128(c, low), 16)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * std::size_t(n)), swapped);
                continue;
            }
            blendColorSpanPre8Scalar(pixels + 4 * std::size_t(n), 4, colors + 4 * std::size_t(n),
                                     covers ? covers + n : nullptr, cover);
        }
    }
#endif
    for (; n < len; ++n) {
        const std::uint8_t* c = colors + 4 * std::size_t(n);
        std::uint8_t* p = pixels + 4 * std::size_t(n);
        const unsigned k = covers ? covers[n] : cover;
        if (c[3] == 255 && k == 255) {
            // An opaque colour under full cover is copied, red and blue
            // swapped, as one word.
            std::uint32_t w = 0;
            std::memcpy(&w, c, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
            std::memcpy(p, &w, 4);
#else
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
            p[3] = c[3];
#endif
        } else if (c[3]) {
            blendOnePre8(p, c[0], c[1], c[2], c[3], k);
        }
    }
}

} // namespace krel::blend
