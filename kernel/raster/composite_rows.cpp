/*
 * Composites one row of premultiplied BGRA pixels onto another, with 8- or 16-bit channels and one
 * cover for the whole row. The row functions at the end take a vector path for rows that do not
 * overlap in memory (source over also for a row onto itself), chosen by spanBlendRoute(): 3 means
 * AVX2, 2 means SSE2 where the operator has such a loop. The vector loops widen the channels,
 * apply the operator's formula, pack the result back and leave the last few pixels to the
 * one-pixel operator. For the operators other than source over, the formula comes from a struct of
 * lane functions, so one driver serves several of them. Nothing is remembered between calls; the
 * destination row is the sole output.
 */
#include "kernel/raster/composite_rows.h"

#include "kernel/raster/span_blend.h"

#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
// Gates all the vector code below. Where it is not defined, the rows are blended one pixel at a
// time. The AVX2 functions carry their own target attribute, so the rest of the file needs no AVX2
// build flag, but they may be entered only after the route has been tested at run time.
#define KREL_COMPOSITE_ROWS_X86 1
#include <immintrin.h>
#endif

namespace krel::blend {

namespace {

using SrcOver8 = comp_op_rgba_src_over<agg::rgba8, agg::order_bgra>;
using Multiply8 = comp_op_rgba_multiply<agg::rgba8, agg::order_bgra>;

// Pixels are stored B, G, R, A while blend_pix takes red first, hence the order 2, 1, 0, 3. This
// loop finishes the vector rows and does the whole row when no vector route applies.
void srcOverTail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        const std::uint8_t* sp = s + 4 * std::size_t(i);
        // With a source of four zeros, source over gives the destination back: 0 + ((D * 255 +
        // 255) >> 8) is D for every D in 0..255. Skipping the pixel saves the read and the write.
        // All four channels are tested, since a pixel with alpha 0 and some colour still adds
        // light.
        if ((sp[0] | sp[1] | sp[2] | sp[3]) == 0)
            continue;
        SrcOver8::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

using Screen8 = comp_op_rgba_screen<agg::rgba8, agg::order_bgra>;
using Plus8 = comp_op_rgba_plus<agg::rgba8, agg::order_bgra>;

// Unlike srcOverTail this has no shortcut for empty pixels; what a transparent source does is left
// to the operator. It is also called with len 1 to walk a row backwards.
template <class Op8>
void operatorTail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        const std::uint8_t* sp = s + 4 * std::size_t(i);
        Op8::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

using SrcOver16 = comp_op_rgba_src_over<agg::rgba16, agg::order_bgra>;

// The 16-bit twin of srcOverTail. Offsets count channels, not bytes, so a pixel is still 4
// elements, and the cover keeps its 0..255 scale although the channels run to 65535.
void srcOverTail16(std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        // The index is widened before the multiplication, so 4 * i cannot wrap at 32 bits on a
        // very long row.
        const std::uint16_t* sp = s + 4 * std::size_t(i);
        if ((sp[0] | sp[1] | sp[2] | sp[3]) == 0)
            continue;
        SrcOver16::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

#ifdef KREL_COMPOSITE_ROWS_X86

// Asks for the source and destination a little way ahead. Whole rasters
// are far larger than the caches and each row walks two streams at once;
// without the hint the loads wait on memory at about half the rate a copy
// reaches. A hint past the end of a buffer is harmless.
inline void prefetchAhead(const void* s, const void* d)
{
    // A distance in bytes: 512 pixels ahead with 8-bit channels, 256 with 16-bit ones. The callers
    // pass typed pointers, so the cast to char in the hints is what keeps the unit the same for
    // both depths.
    constexpr std::size_t Ahead = 2048;
    _mm_prefetch(static_cast<const char*>(s) + Ahead, _MM_HINT_T0);
    _mm_prefetch(static_cast<const char*>(d) + Ahead, _MM_HINT_T0);
}

// Source over on two 16-bit pixels in 32-bit lanes, in the operator's
// arithmetic: every product of two channels and its rounding term stays
// below 2^32. Results are cut to 16 bits as the operator's store cuts them.
template <bool Covered>
__attribute__((target("avx2"))) inline __m256i srcOverHalf16Avx2(__m256i s, __m256i d, __m256i cover,
                                                                 __m256i alphaLanes)
{
    // One constant in three roles: the full channel value in 1 - Sa, the rounding term added
    // before the shift by 16, and the mask that cuts the result. The largest sum, 65535 * 65535 +
    // 65535, is 4294901760 and still fits 32 unsigned bits.
    const __m256i mask = _mm256_set1_epi32(0xFFFF);
    if (Covered)
        s = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(s, cover), _mm256_set1_epi32(255)), 8);
    // Copies lane 3 of each 128-bit half, the pixel's alpha, into all four lanes of that half. It
    // must follow the cover step, because 1 - Sa has to use the alpha already reduced by the
    // cover.
    const __m256i sa = _mm256_shuffle_epi32(s, 0xFF);
    const __m256i ch =
        _mm256_add_epi32(s, _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d, _mm256_sub_epi32(mask, sa)), mask), 16));
    const __m256i al = _mm256_sub_epi32(_mm256_add_epi32(s, d),
                                        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(s, d), mask), 16));
    // Both formulas run in every lane and the mask picks the alpha one for lanes 3 and 7. The
    // final cut matters because the caller packs with saturation: a colour sum above 65535 would
    // otherwise stick at 65535 instead of wrapping.
    return _mm256_and_si256(_mm256_blendv_epi8(ch, al, alphaLanes), mask);
}

// Four 16-bit pixels at a time: transparent sources skipped, opaque ones
// under full cover copied.
template <bool Covered>
__attribute__((target("avx2"))) void srcOver16Avx2(std::uint16_t* d, const std::uint16_t* s, unsigned len,
                                                   unsigned cover)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i coverv = _mm256_set1_epi32(int(cover));
    // setr lists lanes from the lowest up, so the set lanes are the fourth of each pixel, where
    // BGRA keeps alpha.
    const __m256i alphaLanes = _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1);
    unsigned i = 0;
    for (; i + 4 <= len; i += 4) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * std::size_t(i)));
        // -1 means all 32 bytes are zero, so the four pixels are skipped without touching the
        // destination. One non-zero byte sends the whole group through the arithmetic, which
        // leaves its empty pixels as they were.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, zero)) == -1)
            continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * std::size_t(i));
        // Each 0xC0 picks the two top bytes of a pixel, its 16-bit alpha, so the test holds when
        // all four alphas are 65535. The copy is valid only at full cover: a partial cover makes
        // an opaque source translucent, and the destination must then show through.
        if (!Covered && (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, ones))) & 0xC0C0C0C0u) == 0xC0C0C0C0u) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(dp);
        // AVX2 unpacks within each 128-bit half, so lo holds pixels 0 and 2 and hi holds 1 and 3.
        // The pack below also works by halves and restores the order 0, 1, 2, 3; replacing one of
        // the two steps alone would shuffle pixels.
        const __m256i lo = srcOverHalf16Avx2<Covered>(_mm256_unpacklo_epi16(sv, zero), _mm256_unpacklo_epi16(dv, zero),
                                                      coverv, alphaLanes);
        const __m256i hi = srcOverHalf16Avx2<Covered>(_mm256_unpackhi_epi16(sv, zero), _mm256_unpackhi_epi16(dv, zero),
                                                      coverv, alphaLanes);
        _mm256_storeu_si256(dp, _mm256_packus_epi32(lo, hi));
    }
    // At most three pixels are left here, or the whole row when len is below 4. The original cover
    // is passed on, as the tail reads unscaled source pixels.
    srcOverTail16(d + 4 * std::size_t(i), s + 4 * std::size_t(i), len - i, cover);
}

#endif

#ifdef KREL_COMPOSITE_ROWS_X86

// Two pixels in 16-bit lanes: Sca.cover, then Sca + Dca.(1 - Sa) in the
// colour lanes and Sa + Da - Sa.Da in the alpha lanes, each product
// rounded as the operator rounds it ((x + 255) >> 8).
template <bool Covered>
inline __m128i srcOverHalfSse2(__m128i s, __m128i d, __m128i cover, __m128i alphaLanes)
{
    // Serves as the full channel value, the rounding term and the final mask. The largest product
    // plus rounding is 255 * 255 + 255 = 65280, which fits an unsigned 16-bit lane, so the low
    // half of the multiply and a logical shift lose nothing.
    const __m128i low = _mm_set1_epi16(0xFF);
    // Example: a channel of 200 under cover 128 gives (25600 + 255) >> 8 = 100. Cover 255 would
    // give each 8-bit channel back unchanged, so leaving the step out at full cover changes no
    // pixel and saves a multiply.
    if (Covered)
        s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, cover), low), 8);
    // SSE2 has no single shuffle for all eight 16-bit lanes, so the alpha is spread over the low
    // pixel first and then over the high one.
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    // Example: S = 100 with Sa = 128 over D = 200 gives 100 + ((200 * 127 + 255) >> 8) = 100 + 100
    // = 200.
    const __m128i ch = _mm_add_epi16(s, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(low, sa)), low), 8));
    // In the alpha lanes s and d are Sa and Da themselves, so no shuffle is needed. Example: 128
    // over 128 gives 256 - ((16384 + 255) >> 8) = 256 - 64 = 192. The values this yields in the
    // colour lanes are dropped by the select below.
    const __m128i al =
        _mm_sub_epi16(_mm_add_epi16(s, d), _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, d), low), 8));
    const __m128i res = _mm_or_si128(_mm_and_si128(alphaLanes, al), _mm_andnot_si128(alphaLanes, ch));
    // A source colour larger than its alpha can push the sum past 255. The mask makes it wrap, so
    // 300 becomes 44, where the saturating pack in the caller would store 255.
    return _mm_and_si128(res, low);
}

// The row loop for four 8-bit pixels at a time. Covered tells whether the cover is partial; it
// removes the scaling step and enables the copy of opaque pixels, so it must be false only for
// cover 255.
template <bool Covered>
void srcOverSse2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverv = _mm_set1_epi16(short(cover));
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    unsigned i = 0;
    for (; i + 4 <= len; i += 4) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t(i)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF)
            continue; // transparent: nothing changes
        // 0x8888 selects bytes 3, 7, 11 and 15, the four alphas. Only the alphas are tested, as
        // with Sa = 255 the destination's share is (D * 0 + 255) >> 8 = 0 whatever the colour is.
        if (!Covered && (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, _mm_set1_epi8(-1))) & 0x8888) == 0x8888) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * std::size_t(i)), sv); // opaque: the source
            continue;
        }
        __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * std::size_t(i));
        const __m128i dv = _mm_loadu_si128(dp);
        // Interleaving with zero widens bytes to 16 bits: pixels 0 and 1 go to lo, 2 and 3 to hi.
        // The half function returns values of at most 255, so the pack below narrows them without
        // saturating.
        const __m128i lo =
            srcOverHalfSse2<Covered>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), coverv, alphaLanes);
        const __m128i hi =
            srcOverHalfSse2<Covered>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), coverv, alphaLanes);
        _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
    }
    srcOverTail(d + 4 * std::size_t(i), s + 4 * std::size_t(i), len - i, cover);
}

// srcOverHalfSse2 on four pixels. The shuffles act on each 128-bit half alike, which suits the
// layout the unpacks in srcOverAvx2 produce. A byte blend replaces the and/andnot select and is
// exact because each lane of the mask is all ones or all zeros.
template <bool Covered>
__attribute__((target("avx2"))) inline __m256i srcOverHalfAvx2(__m256i s, __m256i d, __m256i cover,
                                                               __m256i alphaLanes)
{
    const __m256i low = _mm256_set1_epi16(0xFF);
    if (Covered)
        s = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, cover), low), 8);
    const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i ch = _mm256_add_epi16(
        s, _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(low, sa)), low), 8));
    const __m256i al = _mm256_sub_epi16(_mm256_add_epi16(s, d),
                                        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, d), low), 8));
    return _mm256_and_si256(_mm256_blendv_epi8(ch, al, alphaLanes), low);
}

// The eight-pixel form of srcOverSse2 with the same two shortcuts: a group of empty pixels is
// skipped, and a group of opaque ones is copied at full cover. Both need all eight pixels to
// agree; a mixed group is computed in full.
template <bool Covered>
__attribute__((target("avx2"))) void srcOverAvx2(std::uint8_t* d, const std::uint8_t* s, unsigned len,
                                                 unsigned cover)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i coverv = _mm256_set1_epi16(short(cover));
    const __m256i alphaLanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    unsigned i = 0;
    for (; i + 8 <= len; i += 8) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * std::size_t(i)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, zero)) == -1)
            continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * std::size_t(i));
        if (!Covered && (unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, ones))) & 0x88888888u) == 0x88888888u) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(dp);
        // lo holds pixels 0, 1, 4, 5 and hi holds 2, 3, 6, 7, because the unpack works by 128-bit
        // halves. The pack by halves below puts them back in row order.
        const __m256i lo = srcOverHalfAvx2<Covered>(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero),
                                                    coverv, alphaLanes);
        const __m256i hi = srcOverHalfAvx2<Covered>(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero),
                                                    coverv, alphaLanes);
        _mm256_storeu_si256(dp, _mm256_packus_epi16(lo, hi));
    }
    // Up to seven pixels remain. They go straight to the one-pixel loop, not through the SSE2 one.
    srcOverTail(d + 4 * std::size_t(i), s + 4 * std::size_t(i), len - i, cover);
}

// Multiply on two pixels in 16-bit lanes: each colour channel
// (S.(D + 1 - Da) + D.(1 - Sa) + 255) >> 8 in 32 bits through one
// multiply-add, alpha Sa + Da - Sa.Da; pixels whose (covered) source alpha
// is 0 are kept.
template <bool Covered>
inline __m128i multiplyHalfSse2(__m128i s, __m128i d, __m128i cover, __m128i alphaLanes)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    // The cover rounds up: a non-zero channel under a non-zero cover gives at least (1 + 255) >> 8
    // = 1. A covered alpha is therefore 0 only if the source alpha or the cover was 0, which the
    // keep test below relies on.
    if (Covered)
        s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, cover), low), 8);
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xFF), 0xFF);
    // D + 255 - Da, the factor of S. For a premultiplied destination D is at most Da and this
    // stays in 0..255; otherwise it can reach 510, still a positive signed 16-bit value as the
    // multiply-add requires.
    const __m128i f1 = _mm_sub_epi16(_mm_add_epi16(d, low), da);
    const __m128i f2 = _mm_sub_epi16(low, sa);
    const __m128i round = _mm_set1_epi32(0xFF);
    // Pairing (S, D) with (f1, f2) lets one multiply-add form S * f1 + D * f2 per channel. The sum
    // can exceed 16 bits, hence the 32-bit lanes. Example with both pixels opaque: S = 128, D =
    // 100 gives f1 = 100, f2 = 0 and (12800 + 255) >> 8 = 50.
    const __m128i p0 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s, d), _mm_unpacklo_epi16(f1, f2)), round), 8);
    const __m128i p1 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s, d), _mm_unpackhi_epi16(f1, f2)), round), 8);
    // SSE2 offers only the signed pack from 32 to 16 bits. The values are at most (255 * 510 + 255
    // * 255 + 255) >> 8 = 763, so it does not saturate.
    const __m128i ch = _mm_packs_epi32(p0, p1);
    const __m128i al =
        _mm_sub_epi16(_mm_add_epi16(s, d), _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, d), low), 8));
    __m128i res = _mm_or_si128(_mm_and_si128(alphaLanes, al), _mm_andnot_si128(alphaLanes, ch));
    // sa holds the alpha in all four lanes of a pixel, so the comparison keeps or replaces a pixel
    // as a whole. Without it a source with alpha 0 but some colour would still change the
    // destination.
    const __m128i keep = _mm_cmpeq_epi16(sa, _mm_setzero_si128());
    res = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, res));
    return _mm_and_si128(res, low);
}

// multiplyHalfSse2 on four pixels. The 32-bit unpacks and the pack back to 16 bits all work within
// 128-bit halves, so the lanes return to the places they had in s and d.
template <bool Covered>
__attribute__((target("avx2"))) inline __m256i multiplyHalfAvx2(__m256i s, __m256i d, __m256i cover,
                                                                __m256i alphaLanes)
{
    const __m256i low = _mm256_set1_epi16(0xFF);
    if (Covered)
        s = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, cover), low), 8);
    const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i da = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(d, 0xFF), 0xFF);
    const __m256i f1 = _mm256_sub_epi16(_mm256_add_epi16(d, low), da);
    const __m256i f2 = _mm256_sub_epi16(low, sa);
    const __m256i round = _mm256_set1_epi32(0xFF);
    const __m256i p0 = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(s, d), _mm256_unpacklo_epi16(f1, f2)), round), 8);
    const __m256i p1 = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(s, d), _mm256_unpackhi_epi16(f1, f2)), round), 8);
    const __m256i ch = _mm256_packs_epi32(p0, p1);
    const __m256i al = _mm256_sub_epi16(_mm256_add_epi16(s, d),
                                        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, d), low), 8));
    __m256i res = _mm256_blendv_epi8(ch, al, alphaLanes);
    // The keep step must come after the alpha select, or the kept pixels would have their alpha
    // overwritten with the computed one.
    res = _mm256_blendv_epi8(res, d, _mm256_cmpeq_epi16(sa, _mm256_setzero_si256()));
    return _mm256_and_si256(res, low);
}

// Multiply in the lanes form the row drivers below take.
struct Multiply8Lanes {
    // What a driver expects of such a struct: sse2 takes two pixels and avx2 four, widened to
    // 16-bit lanes, with the cover spread over all lanes, and both return values in 0..255 because
    // the driver packs with saturation. tail takes the raw rows and the raw cover.
    template <bool Covered>
    static __m128i sse2(__m128i s, __m128i d, __m128i cover)
    {
        return multiplyHalfSse2<Covered>(s, d, cover, _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1));
    }
    template <bool Covered>
    __attribute__((target("avx2"))) static __m256i avx2(__m256i s, __m256i d, __m256i cover)
    {
        return multiplyHalfAvx2<Covered>(s, d, cover,
                                         _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1));
    }
    static void tail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        operatorTail<Multiply8>(d, s, len, cover);
    }
};

// Screen and plus on pixels in 16-bit lanes (two in SSE2, four in AVX2):
// the source scaled by a partial cover as the operator scales it, then one
// formula for all four channels (screen: S + D - (S.D + 255) >> 8, which
// for alpha is Sa + Da - Sa.Da; plus: S + D held at 255); pixels whose
// (covered) source alpha is 0 are kept.
struct ScreenLanes {
    template <bool Covered>
    static __m128i sse2(__m128i s, __m128i d, __m128i cover)
    {
        const __m128i low = _mm_set1_epi16(0xFF);
        if (Covered)
            s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, cover), low), 8);
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // No mask is needed after this: for channels in 0..255 the result stays in 0..255.
        // Example: S = 100, D = 200 gives 300 - ((20000 + 255) >> 8) = 300 - 79 = 221, and 255
        // with 255 gives 510 - 255 = 255.
        const __m128i res =
            _mm_sub_epi16(_mm_add_epi16(s, d), _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, d), low), 8));
        // Testing the spread alpha keeps whole pixels. It uses the alpha after the cover step, so
        // cover 0 leaves the row unchanged.
        const __m128i keep = _mm_cmpeq_epi16(sa, _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, res));
    }
    template <bool Covered>
    __attribute__((target("avx2"))) static __m256i avx2(__m256i s, __m256i d, __m256i cover)
    {
        const __m256i low = _mm256_set1_epi16(0xFF);
        if (Covered)
            s = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, cover), low), 8);
        const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m256i res = _mm256_sub_epi16(_mm256_add_epi16(s, d),
                                             _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, d), low), 8));
        return _mm256_blendv_epi8(res, d, _mm256_cmpeq_epi16(sa, _mm256_setzero_si256()));
    }
    static void tail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        operatorTail<Screen8>(d, s, len, cover);
    }
};

// Plus in the same form as ScreenLanes, with alpha added and capped like a colour channel.
struct PlusLanes {
    template <bool Covered>
    static __m128i sse2(__m128i s, __m128i d, __m128i cover)
    {
        const __m128i low = _mm_set1_epi16(0xFF);
        if (Covered)
            s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, cover), low), 8);
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // The sum is at most 510, so the signed minimum is correct. Example: 200 + 100 = 300 is
        // held at 255. The cap has to be here, since the value is also chosen against d below.
        const __m128i res = _mm_min_epi16(_mm_add_epi16(s, d), low);
        const __m128i keep = _mm_cmpeq_epi16(sa, _mm_setzero_si128());
        return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, res));
    }
    template <bool Covered>
    __attribute__((target("avx2"))) static __m256i avx2(__m256i s, __m256i d, __m256i cover)
    {
        const __m256i low = _mm256_set1_epi16(0xFF);
        if (Covered)
            s = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, cover), low), 8);
        const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
        // Caps each channel by itself. Once a colour or the alpha has reached 255, further rows
        // leave that channel there.
        const __m256i res = _mm256_min_epi16(_mm256_add_epi16(s, d), low);
        return _mm256_blendv_epi8(res, d, _mm256_cmpeq_epi16(sa, _mm256_setzero_si256()));
    }
    static void tail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        operatorTail<Plus8>(d, s, len, cover);
    }
};

// A row of an operator given by its lanes, four pixels at a time (a
// transparent source leaves them alone).
template <class Lanes, bool Covered>
void lanesSse2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverv = _mm_set1_epi16(short(cover));
    unsigned i = 0;
    for (; i + 4 <= len; i += 4) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * std::size_t(i)));
        // The one shortcut in this driver. There is no copy for opaque sources as in srcOverSse2,
        // because multiply, screen and plus need the destination even when the source alpha is
        // 255.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF)
            continue;
        __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * std::size_t(i));
        const __m128i dv = _mm_loadu_si128(dp);
        const __m128i lo =
            Lanes::template sse2<Covered>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), coverv);
        const __m128i hi =
            Lanes::template sse2<Covered>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), coverv);
        _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
    }
    // Lanes::tail must use the same operator as the lane functions; otherwise the last up to three
    // pixels of a row would be blended differently from the rest.
    Lanes::tail(d + 4 * std::size_t(i), s + 4 * std::size_t(i), len - i, cover);
}

// The same eight pixels at a time.
template <class Lanes, bool Covered>
__attribute__((target("avx2"))) void lanesAvx2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i coverv = _mm256_set1_epi16(short(cover));
    unsigned i = 0;
    for (; i + 8 <= len; i += 8) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * std::size_t(i)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(sv, zero)) == -1)
            continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * std::size_t(i));
        const __m256i dv = _mm256_loadu_si256(dp);
        // Pixels 0, 1, 4, 5 go through the first call and 2, 3, 6, 7 through the second. The
        // formulas treat each pixel alone, so the split does not affect them, and the pack
        // restores the order.
        const __m256i lo = Lanes::template avx2<Covered>(_mm256_unpacklo_epi8(sv, zero),
                                                         _mm256_unpacklo_epi8(dv, zero), coverv);
        const __m256i hi = Lanes::template avx2<Covered>(_mm256_unpackhi_epi8(sv, zero),
                                                         _mm256_unpackhi_epi8(dv, zero), coverv);
        _mm256_storeu_si256(dp, _mm256_packus_epi16(lo, hi));
    }
    Lanes::tail(d + 4 * std::size_t(i), s + 4 * std::size_t(i), len - i, cover);
}

#endif

#ifdef KREL_COMPOSITE_ROWS_X86

// The separable operators on two pixels at a time in 32-bit lanes, in the
// operators' own arithmetic (unsigned 32-bit products and sums wrapping as
// the operators' calc_type wraps, the result cut to the channel): `channel`
// gives the colour channels of (S, D, Sa, Da) for channels of `Shift`
// bits, the alpha is Sa + Da - Sa.Da, and a pixel whose (covered) source
// alpha is 0 is kept.
__attribute__((target("avx2"))) inline __m256i mul32(__m256i a, __m256i b)
{
    // Keeps the low 32 bits of each product, which are the same for signed and unsigned factors.
    // Differences that went below zero can therefore be multiplied and summed modulo 2^32.
    return _mm256_mullo_epi32(a, b);
}

// The full channel value for the depth, 255 for Shift 8 and 65535 for Shift 16. The formulas use
// it both as the value 1 and as the rounding term before the shift.
template <int Shift>
__attribute__((target("avx2"))) inline __m256i fullChannel()
{
    return _mm256_set1_epi32((1 << Shift) - 1);
}

// Darken takes the smaller of S.Da and D.Sa, lighten the larger, and both add S.(1 - Da) + D.(1 -
// Sa). Example for opaque 8-bit pixels with S = 100, D = 50: the products are 25500 and 12750, so
// darken gives (12750 + 255) >> 8 = 50 and lighten (25500 + 255) >> 8 = 100.
template <bool Lighten>
struct ExtremeLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i sa, __m256i da)
    {
        const __m256i full = fullChannel<Shift>();
        const __m256i a = mul32(s, da);
        const __m256i b = mul32(d, sa);
        // Products of two channels stay below 2^31 for 8 and 16 bits only
        // as unsigned values: compare them unsigned.
        const __m256i pick = Lighten ? _mm256_max_epu32(a, b) : _mm256_min_epu32(a, b);
        const __m256i rest =
            _mm256_add_epi32(mul32(s, _mm256_sub_epi32(full, da)), mul32(d, _mm256_sub_epi32(full, sa)));
        return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(pick, rest), full), Shift);
    }
};

// S + D less twice the smaller of S.Da and D.Sa, which for opaque pixels is the distance between
// the two. Example at 8 bits: S = 100, D = 40 gives least = 10200 and 140 - ((20400 + 255) >> 8) =
// 140 - 80 = 60.
struct DifferenceLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i sa, __m256i da)
    {
        const __m256i least = _mm256_min_epu32(mul32(s, da), mul32(d, sa));
        return _mm256_sub_epi32(
            _mm256_add_epi32(s, d),
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(least, least), fullChannel<Shift>()), Shift));
    }
};

// The terms add up to full.(S + D) - 2.S.D. Partial sums may wrap at 16-bit depth, but the total
// is at most full squared, so it is right again before the shift. Example at 8 bits, opaque: S =
// 255, D = 100 gives (90525 - 51000 + 255) >> 8 = 155.
struct ExclusionLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i sa, __m256i da)
    {
        const __m256i full = fullChannel<Shift>();
        const __m256i sd = mul32(s, d);
        __m256i v = _mm256_sub_epi32(_mm256_add_epi32(mul32(s, da), mul32(d, sa)), _mm256_add_epi32(sd, sd));
        v = _mm256_add_epi32(v, mul32(s, _mm256_sub_epi32(full, da)));
        v = _mm256_add_epi32(v, mul32(d, _mm256_sub_epi32(full, sa)));
        return _mm256_srli_epi32(_mm256_add_epi32(v, full), Shift);
    }
};

// Multiply for either depth in 32-bit lanes, reached through the separable rows. Multiply8Lanes
// has the same formula for the 8-bit row function, in narrower lanes that hold more pixels per
// step.
struct MultiplyLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i sa, __m256i da)
    {
        const __m256i full = fullChannel<Shift>();
        __m256i v = _mm256_add_epi32(mul32(s, d), mul32(s, _mm256_sub_epi32(full, da)));
        v = _mm256_add_epi32(v, mul32(d, _mm256_sub_epi32(full, sa)));
        return _mm256_srli_epi32(_mm256_add_epi32(v, full), Shift);
    }
};

// Screen does not depend on the alphas, so the last two arguments are unnamed; they are there
// because separableAvx2 calls every channel function with the same four.
struct ScreenWideLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i, __m256i)
    {
        return _mm256_sub_epi32(_mm256_add_epi32(s, d),
                                _mm256_srli_epi32(_mm256_add_epi32(mul32(s, d), fullChannel<Shift>()), Shift));
    }
};

// Overlay tests the destination (2.D < Da), hard light the source.
template <bool TestSource>
struct ContrastLanes {
    template <int Shift>
    __attribute__((target("avx2"))) static __m256i channel(__m256i s, __m256i d, __m256i sa, __m256i da)
    {
        const __m256i full = fullChannel<Shift>();
        const __m256i rest =
            _mm256_add_epi32(mul32(s, _mm256_sub_epi32(full, da)), mul32(d, _mm256_sub_epi32(full, sa)));
        const __m256i sd = mul32(s, d);
        // The result for the dark side, 2.S.D plus the uncovered parts, shifted without a rounding
        // term, while the bright side below adds one. Example at 8 bits, overlay, opaque: S = 100,
        // D = 50 passes the test as 100 < 255 and gives 10000 >> 8 = 39.
        const __m256i low = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(sd, sd), rest), Shift);
        // The bright side is Sa.Da - 2.(Da - D).(Sa - S) plus the uncovered parts. Example at 8
        // bits, overlay, opaque: S = 100, D = 200 gives cross = 55 * 155 = 8525 and (65025 - 17050
        // + 255) >> 8 = 188.
        const __m256i cross = mul32(_mm256_sub_epi32(da, d), _mm256_sub_epi32(sa, s));
        const __m256i high = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_sub_epi32(mul32(sa, da), _mm256_add_epi32(cross, cross)),
                             _mm256_add_epi32(rest, full)),
            Shift);
        // Channels are below 2^16, so twice one stays a positive int.
        const __m256i isLow = TestSource ? _mm256_cmpgt_epi32(sa, _mm256_add_epi32(s, s))
                                         : _mm256_cmpgt_epi32(da, _mm256_add_epi32(d, d));
        return _mm256_blendv_epi8(high, low, isLow);
    }
};

// Two pixels of V channels widened to 32-bit lanes, and back.
template <class V>
__attribute__((target("avx2"))) inline __m256i loadPair(const V* p)
{
    // Reads exactly two pixels, 8 bytes here or 16 bytes in the other branch, so a pair at the
    // very end of a row does not read past it. memcpy makes the 8-byte read valid at any
    // alignment.
    if constexpr (sizeof(V) == 1) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(w)));
    } else {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
}

template <class V>
__attribute__((target("avx2"))) inline void storePair(V* p, __m256i v)
{
    // Packing v with itself leaves pixel 0 at the bottom of the low 128-bit half and pixel 1 at
    // the bottom of the high half. The code below collects those two pieces. Packing saturates, so
    // the caller must already have cut the values to the channel.
    __m256i packed = _mm256_packus_epi32(v, v);
    if constexpr (sizeof(V) == 1) {
        packed = _mm256_packus_epi16(packed, packed);
        const std::uint32_t first = std::uint32_t(_mm256_cvtsi256_si32(packed));
        const std::uint32_t second = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
        // x86 is little-endian, so the pixel in the low 32 bits lands first in memory.
        const std::uint64_t out = std::uint64_t(first) | (std::uint64_t(second) << 32);
        std::memcpy(p, &out, 8);
    } else {
        const __m128i both = _mm_unpacklo_epi64(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), both);
    }
}

// Returns how many pixels it took (whole pairs).
template <class Lanes, bool Covered, class V>
__attribute__((target("avx2"))) unsigned separableAvx2(V* d, const V* s, unsigned len, unsigned cover)
{
    // Taken from the channel type: 8 for bytes, 16 for 16-bit channels. The cover step below
    // shifts by 8 in both cases, because the cover itself has 8 bits.
    constexpr int shift = 8 * int(sizeof(V));
    const __m256i coverv = _mm256_set1_epi32(int(cover));
    const __m256i full = fullChannel<shift>();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaLanes = _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1);
    unsigned i = 0;
    for (; i + 2 <= len; i += 2) {
        prefetchAhead(s + 4 * std::size_t(i), d + 4 * std::size_t(i));
        __m256i sv = loadPair(s + 4 * std::size_t(i));
        // Tests the source before the cover is applied, and skips the pair when both pixels are
        // all zeros.
        if (_mm256_testz_si256(sv, sv))
            continue; // transparent: nothing changes
        const __m256i dv = loadPair(d + 4 * std::size_t(i));
        if (Covered)
            sv = _mm256_srli_epi32(_mm256_add_epi32(mul32(sv, coverv), _mm256_set1_epi32(255)), 8);
        // Taken from the covered source, while Da comes from the destination as it was loaded.
        const __m256i sa = _mm256_shuffle_epi32(sv, 0xFF);
        const __m256i da = _mm256_shuffle_epi32(dv, 0xFF);
        const __m256i ch = Lanes::template channel<shift>(sv, dv, sa, da);
        const __m256i al = _mm256_sub_epi32(_mm256_add_epi32(sa, da),
                                            _mm256_srli_epi32(_mm256_add_epi32(mul32(sa, da), full), shift));
        // The cut to the channel comes before the keep step and the store: the formulas can leave
        // higher bits set, which storePair would turn into a full channel. dv needs no cut, having
        // just been widened from V.
        __m256i res = _mm256_and_si256(_mm256_blendv_epi8(ch, al, alphaLanes), full);
        res = _mm256_blendv_epi8(res, dv, _mm256_cmpeq_epi32(sa, zero));
        storePair(d + 4 * std::size_t(i), res);
    }
    // Either len or len - 1. The caller must blend the pixel that may be left.
    return i;
}

#endif

// A separable operator's row on each route: AVX2 pairs, the rest (and
// the other routes) one pixel at a time.
template <class Op, class V>
void operatorTailOf(V* d, const V* s, unsigned len, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        const V* sp = s + 4 * std::size_t(i);
        Op::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

// Op and Lanes must describe the same operator: Lanes does the pairs on AVX2, and Op does the odd
// pixel, the overlapping rows and every other route.
template <class Op, class Lanes, class V>
void separableRowOf(V* d, const V* s, unsigned len, unsigned cover)
{
    // Rows that overlap in memory keep the one-pixel order.
    if (s < d + 4 * std::size_t(len) && d < s + 4 * std::size_t(len)) {
        // Like memmove, the walk starts at the end that keeps source pixels unread until needed.
        // With d one pixel after s, going forward would overwrite source pixel 1 before it is
        // read. Equal pointers count as overlapping here and go forward.
        if (d > s) {
            for (unsigned i = len; i-- > 0;)
                operatorTailOf<Op>(d + 4 * std::size_t(i), s + 4 * std::size_t(i), 1, cover);
        } else {
            operatorTailOf<Op>(d, s, len, cover);
        }
        return;
    }
    // Stays 0 unless the AVX2 route runs, and then the tail call below blends the complete row.
    // These operators have no SSE2 loop, so route 2 is also done by pixel.
    unsigned done = 0;
#ifdef KREL_COMPOSITE_ROWS_X86
    if (spanBlendRoute() == 3)
        done = cover == 255 ? separableAvx2<Lanes, false>(d, s, len, cover) : separableAvx2<Lanes, true>(d, s, len, cover);
#endif
    operatorTailOf<Op>(d + 4 * std::size_t(done), s + 4 * std::size_t(done), len - done, cover);
}

// A row kernel of lanes on each route.
template <class Lanes>
struct LanesRow {
#ifdef KREL_COMPOSITE_ROWS_X86
    // Gives a lanes struct the three entry points runOnWidestRoute calls, by putting it into the
    // SSE2 and AVX2 drivers. The vector ones exist only in x86 builds, as do the drivers.
    template <bool Covered>
    static void sse2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        lanesSse2<Lanes, Covered>(d, s, len, cover);
    }
    template <bool Covered>
    static void avx2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        lanesAvx2<Lanes, Covered>(d, s, len, cover);
    }
#endif
    static void tail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        Lanes::tail(d, s, len, cover);
    }
};

// A row kernel on each route: the SIMD ones take whether the cover is
// partial as a template argument.
struct SrcOverRow {
#ifdef KREL_COMPOSITE_ROWS_X86
    // The same three entry points as LanesRow, but bound to the source-over loops, which have the
    // additional copy for opaque pixels.
    template <bool Covered>
    static void sse2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        srcOverSse2<Covered>(d, s, len, cover);
    }
    template <bool Covered>
    static void avx2(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        srcOverAvx2<Covered>(d, s, len, cover);
    }
#endif
    static void tail(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
    {
        srcOverTail(d, s, len, cover);
    }
};

// Runs a row kernel on the widest route the processor has.
template <class Kernel>
void runOnWidestRoute(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
#ifdef KREL_COMPOSITE_ROWS_X86
    const int route = spanBlendRoute();
    if (route == 3) {
        // The run-time cover turns into the compile-time Covered here. The kernels expect a cover
        // of 0..255; at 0 the source scales to (0 + 255) >> 8 = 0 and the destination is kept.
        if (cover == 255)
            Kernel::template avx2<false>(d, s, len, cover);
        else
            Kernel::template avx2<true>(d, s, len, cover);
        return;
    }
    if (route == 2) {
        if (cover == 255)
            Kernel::template sse2<false>(d, s, len, cover);
        else
            Kernel::template sse2<true>(d, s, len, cover);
        return;
    }
#endif
    // Reached on routes other than 2 and 3, and in builds without the vector code.
    Kernel::tail(d, s, len, cover);
}

} // namespace

// Rows that overlap in memory keep the one-pixel order.
template <class Op8, class Row>
void operatorRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    // The two half-open ranges of 4 * len bytes are compared. With len 0 they cannot overlap, and
    // the kernels then do nothing. A row blended onto itself counts as overlapping, unlike in
    // srcOverRowPre8.
    if (s < d + 4 * std::size_t(len) && d < s + 4 * std::size_t(len)) {
        if (d > s) {
            for (unsigned i = len; i-- > 0;)
                operatorTail<Op8>(d + 4 * std::size_t(i), s + 4 * std::size_t(i), 1, cover);
        } else {
            operatorTail<Op8>(d, s, len, cover);
        }
        return;
    }
    runOnWidestRoute<Row>(d, s, len, cover);
}

// Multiply8Lanes is declared only in x86 builds, so the other branch calls the one-pixel operator
// by name. The screen and plus rows below follow the same pattern.
void multiplyRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
#ifdef KREL_COMPOSITE_ROWS_X86
    operatorRowPre8<Multiply8, LanesRow<Multiply8Lanes>>(d, s, len, cover);
#else
    operatorTail<Multiply8>(d, s, len, cover);
#endif
}

void screenRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
#ifdef KREL_COMPOSITE_ROWS_X86
    operatorRowPre8<Screen8, LanesRow<ScreenLanes>>(d, s, len, cover);
#else
    operatorTail<Screen8>(d, s, len, cover);
#endif
}

void plusRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
#ifdef KREL_COMPOSITE_ROWS_X86
    operatorRowPre8<Plus8, LanesRow<PlusLanes>>(d, s, len, cover);
#else
    operatorTail<Plus8>(d, s, len, cover);
#endif
}

// Turns the run-time op into a compile-time pair of operator and lanes, once per row, so the pixel
// loops have no switch in them. The channel size selects the 8- or 16-bit colour type. A new case
// must name an operator and lanes with the same formula.
template <class V>
void separableRowOfDepth(unsigned op, V* d, const V* s, unsigned len, unsigned cover)
{
    using order = agg::order_bgra;
    using C = std::conditional_t<sizeof(V) == 1, agg::rgba8, agg::rgba16>;
    switch (op) {
    // ExtremeLanes takes true for the larger product, so darken passes false and lighten true.
    case comp_op_darken: separableRowOf<comp_op_rgba_darken<C, order>, ExtremeLanes<false>>(d, s, len, cover); return;
    case comp_op_lighten: separableRowOf<comp_op_rgba_lighten<C, order>, ExtremeLanes<true>>(d, s, len, cover); return;
    case comp_op_difference: separableRowOf<comp_op_rgba_difference<C, order>, DifferenceLanes>(d, s, len, cover); return;
    case comp_op_exclusion: separableRowOf<comp_op_rgba_exclusion<C, order>, ExclusionLanes>(d, s, len, cover); return;
    // The flag says which side decides between dark and bright: false tests the destination for
    // overlay, true the source for hard light.
    case comp_op_overlay: separableRowOf<comp_op_rgba_overlay<C, order>, ContrastLanes<false>>(d, s, len, cover); return;
    case comp_op_hard_light: separableRowOf<comp_op_rgba_hard_light<C, order>, ContrastLanes<true>>(d, s, len, cover); return;
    case comp_op_multiply: separableRowOf<comp_op_rgba_multiply<C, order>, MultiplyLanes>(d, s, len, cover); return;
    case comp_op_screen: separableRowOf<comp_op_rgba_screen<C, order>, ScreenWideLanes>(d, s, len, cover); return;
    // Operators without lanes here go through the library's table for each pixel, from the first
    // to the last. op is handed on as it came, so it must be a value the table knows.
    default:
        for (unsigned i = 0; i < len; ++i) {
            const V* sp = s + 4 * std::size_t(i);
            comp_op_table_rgba<C, order>::blend_pix(op, d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
        }
        return;
    }
}

void separableRowPre8(unsigned op, std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    separableRowOfDepth(op, d, s, len, cover);
}

void separableRowPre16(unsigned op, std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover)
{
    separableRowOfDepth(op, d, s, len, cover);
}

void srcOverRowPre16(std::uint16_t* d, const std::uint16_t* s, unsigned len, unsigned cover)
{
    // Equal pointers are left out on purpose: in place, each group of pixels is loaded before it
    // is stored to the same address, so the vector loop reads no pixel it has already changed.
    const bool overlap = s < d + 4 * std::size_t(len) && d < s + 4 * std::size_t(len) && s != d;
#ifdef KREL_COMPOSITE_ROWS_X86
    if (!overlap && spanBlendRoute() == 3) {
        // At this depth the choice affects the result and not just the speed: scaling by 255 would
        // turn 65535 into (65535 * 255 + 255) >> 8 = 65280, and an opaque source would no longer
        // be opaque.
        if (cover == 255)
            srcOver16Avx2<false>(d, s, len, cover);
        else
            srcOver16Avx2<true>(d, s, len, cover);
        return;
    }
#endif
    // Rows that overlap in memory keep the one-pixel order.
    if (overlap && d > s) {
        // The condition tests i and then lowers it, so the body sees len - 1 down to 0 and the
        // unsigned counter ends without an extra pass.
        for (unsigned i = len; i-- > 0;) {
            const std::uint16_t* sp = s + 4 * std::size_t(i);
            SrcOver16::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
        }
        return;
    }
    // Serves the routes without AVX2 and overlapping rows whose destination lies before the
    // source; for those, going forward reads each source pixel before it is overwritten.
    for (unsigned i = 0; i < len; ++i) {
        const std::uint16_t* sp = s + 4 * std::size_t(i);
        SrcOver16::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

// Sends every pixel through the operator in order, without the skip for empty ones and without
// asking for a route. srcOverRowPre8 uses it for overlapping rows with the destination first.
void srcOverRowPre8Scalar(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    for (unsigned i = 0; i < len; ++i) {
        const std::uint8_t* sp = s + 4 * std::size_t(i);
        SrcOver8::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
    }
}

void srcOverRowPre8(std::uint8_t* d, const std::uint8_t* s, unsigned len, unsigned cover)
{
    // Rows that overlap in memory keep the one-pixel order.
    if (s < d + 4 * std::size_t(len) && d < s + 4 * std::size_t(len) && s != d) {
        // A destination after the source is walked from the end and one before it from the start,
        // so no source pixel is overwritten before it has been read. The vector loops cannot
        // promise this, as they load several pixels at once.
        if (d > s) {
            for (unsigned i = len; i-- > 0;) {
                const std::uint8_t* sp = s + 4 * std::size_t(i);
                SrcOver8::blend_pix(d + 4 * std::size_t(i), sp[2], sp[1], sp[0], sp[3], cover);
            }
        } else {
            srcOverRowPre8Scalar(d, s, len, cover);
        }
        return;
    }
    // Also reached with s == d, where loading each group before storing it back is enough.
    runOnWidestRoute<SrcOverRow>(d, s, len, cover);
}

} // namespace krel::blend
