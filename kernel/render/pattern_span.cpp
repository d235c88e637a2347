/*
 * Prepares and samples tiled patterns: it builds the matrix from device pixels to tile texels,
 * converts tiles to a wanted four-channel format, and mixes four texels into each pixel, eight
 * pixels at a time. The sampler steps two fixed-point interpolators, folds their positions into
 * one period of the tile and writes RGBA bytes. It returns the number of pixels written and puts
 * the advanced positions back; zero means none were written, and the rest of a span is left to the
 * caller. It runs on x86-64 with AVX2 only, and a process-wide switch turns it off.
 */
#include "kernel/render/pattern_span.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define KREL_PATTERN_X86 1
#include "kernel/render/line_lanes.h"
#endif

namespace krel {

namespace pattern_detail {

namespace {

#ifdef KREL_PATTERN_X86

// Positions of eight lanes folded into one period: the quotient from a
// float product (off by at most one for positions below 2^24, which the
// interpolator's saturation keeps them), then corrected both ways.
__attribute__((target("avx2"))) inline __m256i foldIntoPeriod(__m256i v, __m256 inverse, __m256i period)
{
    // Rounding down rather than towards zero keeps negative positions in step: -3 in a period of 8
    // gives quotient -1 and remainder 5.
    const __m256i q = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(v), inverse)));
    __m256i r = _mm256_sub_epi32(v, _mm256_mullo_epi32(q, period));
    // For 9 in a period of 3, a quotient of 4 leaves -3, which this line makes 0; a quotient of 2
    // leaves 3, which the next line makes 0.
    r = _mm256_add_epi32(r, _mm256_and_si256(period, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r)));
    r = _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(period, r), period));
    return r;
}

// The next position in the period and the texel of a position.
__attribute__((target("avx2"))) inline __m256i nextInPeriod(__m256i m, __m256i period)
{
    // Takes the position before reflection. A mirrored tile of 4 has period 8, so 3 goes on to 4,
    // which reflects to 3 again, and 7 goes on to 0: edge texels are repeated.
    const __m256i next = _mm256_add_epi32(m, _mm256_set1_epi32(1));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(next, period), next);
}

// Mirrors the second half of a double period back onto the tile: with size 4 and last 7, position
// 4 becomes 3 and 7 becomes 0.
__attribute__((target("avx2"))) inline __m256i reflectInPeriod(__m256i m, __m256i size, __m256i last, bool reflect)
{
    if (!reflect)
        return m;
    const __m256i beyond = _mm256_cmpgt_epi32(m, _mm256_sub_epi32(size, _mm256_set1_epi32(1)));
    return _mm256_blendv_epi8(m, _mm256_sub_epi32(last, m), beyond);
}

// Each 32-bit weight w of `w` as four 16-bit copies for the pixels that
// unpacklo (low) or unpackhi (high) spreads over 16-bit channels.
__attribute__((target("avx2"))) inline __m256i spreadLow(__m256i w)
{
    // A weight is at most 255, so the shifted copy does not overlap it. Unpacking works within
    // 128-bit halves: this serves pixels 0, 1, 4 and 5, spreadHigh the others.
    const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return _mm256_unpacklo_epi32(pair, pair);
}
__attribute__((target("avx2"))) inline __m256i spreadHigh(__m256i w)
{
    const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return _mm256_unpackhi_epi32(pair, pair);
}

// AGG's sum w00.p00 + w10.p10 + w01.p01 + w11.p11 + 2^15, shifted down by
// 16, for the four pixels of 16-bit channels given: with the columns mixed
// first, v = (256 - fy).top + fy.bottom stays within 16 bits, and so do
// the high and low bytes of v mixed across: the sum is 256.H + L, and
// (256.H + L + 2^15) >> 16 is (H + 128 + (L >> 8)) >> 8, which never
// passes 16 bits because the true result is at most 255.
__attribute__((target("avx2"))) inline __m256i bilinearFour(__m256i left0, __m256i left1, __m256i right0,
                                                            __m256i right1, __m256i fx, __m256i fy)
{
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i low = _mm256_set1_epi16(0xFF);
    // Sums pass 32767, so the right shifts below must be logical. With 0 on the left, 255 on the
    // right and fx 128, vr is 65280, high is 255 * 128 = 32640, and (32640 + 128) >> 8 rounds the
    // exact 127.5 to 128.
    const __m256i ify = _mm256_sub_epi16(full, fy);
    const __m256i ifx = _mm256_sub_epi16(full, fx);
    const __m256i vl = _mm256_add_epi16(_mm256_mullo_epi16(left0, ify), _mm256_mullo_epi16(left1, fy));
    const __m256i vr = _mm256_add_epi16(_mm256_mullo_epi16(right0, ify), _mm256_mullo_epi16(right1, fy));
    const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(vl, 8), ifx),
                                          _mm256_mullo_epi16(_mm256_srli_epi16(vr, 8), fx));
    const __m256i rest = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(vl, low), ifx),
                                          _mm256_mullo_epi16(_mm256_and_si256(vr, low), fx));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(high, _mm256_set1_epi16(128)), _mm256_srli_epi16(rest, 8)), 8);
}

__attribute__((target("avx2"))) bool bilinearSpanAvx2(LineSteps& x, LineSteps& y, const std::uint8_t* tile,
                                                      int stride, unsigned width, unsigned height, bool reflect,
                                                      unsigned n, std::uint8_t* out)
{
    using namespace line_lanes;
    if (!laneSafe(x, n) || !laneSafe(y, n))
        return false;
    const int periodX = int(reflect ? 2 * width : width);
    const int periodY = int(reflect ? 2 * height : height);
    const __m256i px = _mm256_set1_epi32(periodX);
    const __m256i py = _mm256_set1_epi32(periodY);
    const __m256 invX = _mm256_set1_ps(1.0f / float(periodX));
    const __m256 invY = _mm256_set1_ps(1.0f / float(periodY));
    const __m256i sizeX = _mm256_set1_epi32(int(width));
    const __m256i sizeY = _mm256_set1_epi32(int(height));
    const __m256i lastX = _mm256_set1_epi32(periodX - 1);
    const __m256i lastY = _mm256_set1_epi32(periodY - 1);
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i half = _mm256_set1_epi32(agg::image_subpixel_scale / 2);
    const __m256i mask = _mm256_set1_epi32(agg::image_subpixel_mask);
    const __m256i zero = _mm256_setzero_si256();
    // B, G, R, A texels to the span's R, G, B, A colours.
    const __m256i toRgba = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5,
                                            4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const int* base = reinterpret_cast<const int*>(tile);
    EightLanes lx = startLanes(x);
    EightLanes ly = startLanes(y);
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
        // Shifts by half a texel, so that a position on a texel's centre takes that texel alone.
        // With AGG's 256 steps to a texel, 640 becomes 512: texel 2, fraction 0. Position 0
        // becomes -128: the arithmetic shift gives texel -1, which folds to the period's far end,
        // and the mask gives fraction 128.
        const __m256i xh = _mm256_sub_epi32(lx.y, half);
        const __m256i yh = _mm256_sub_epi32(ly.y, half);
        stepLanes(lx);
        stepLanes(ly);
        const __m256i mx = foldIntoPeriod(_mm256_srai_epi32(xh, agg::image_subpixel_shift), invX, px);
        const __m256i my = foldIntoPeriod(_mm256_srai_epi32(yh, agg::image_subpixel_shift), invY, py);
        const __m256i x0 = _mm256_slli_epi32(reflectInPeriod(mx, sizeX, lastX, reflect), 2);
        const __m256i x1 = _mm256_slli_epi32(reflectInPeriod(nextInPeriod(mx, px), sizeX, lastX, reflect), 2);
        const __m256i r0 = _mm256_mullo_epi32(reflectInPeriod(my, sizeY, lastY, reflect), strideV);
        const __m256i r1 = _mm256_mullo_epi32(reflectInPeriod(nextInPeriod(my, py), sizeY, lastY, reflect), strideV);
        // Offsets are in bytes (scale 1): columns times 4 plus rows times the signed stride, so a
        // negative stride works too.
        const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 1);
        const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 1);
        const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 1);
        const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 1);
        const __m256i fx = _mm256_and_si256(xh, mask);
        const __m256i fy = _mm256_and_si256(yh, mask);
        // Arguments go column by column: p00 and p01 on the left, p10 and p11 on the right. The
        // unpacks and the pack all stay within 128-bit halves, so packing lo and hi restores the
        // pixel order.
        const __m256i lo = bilinearFour(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p01, zero),
                                        _mm256_unpacklo_epi8(p10, zero), _mm256_unpacklo_epi8(p11, zero),
                                        spreadLow(fx), spreadLow(fy));
        const __m256i hi = bilinearFour(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p01, zero),
                                        _mm256_unpackhi_epi8(p10, zero), _mm256_unpackhi_epi8(p11, zero),
                                        spreadHigh(fx), spreadHigh(fy));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * std::size_t(i)),
                            _mm256_shuffle_epi8(_mm256_packus_epi16(lo, hi), toRgba));
    }
    storeLaneZero(lx, x);
    storeLaneZero(ly, y);
    return true;
}

bool patternHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

std::atomic<bool> g_patternScalarOnly {false};

} // namespace

// Returns how many pixels were written from the start of out: a multiple of 8, or 0 when the
// vector path does not apply. For n = 21 it writes 16 and leaves 5; out needs 4 bytes for each
// pixel written.
unsigned bilinearSpan8(LineSteps& x, LineSteps& y, const row_accessor<unsigned char>& tile, bool reflect,
                       unsigned n, std::uint8_t* out)
{
#ifdef KREL_PATTERN_X86
    static const bool avx2 = patternHasAvx2();
    if (!avx2 || g_patternScalarOnly.load(std::memory_order_relaxed) || n < 8)
        return 0;
    const unsigned width = tile.width();
    const unsigned height = tile.height();
    // Byte offsets of every texel from the first row's start fit an int,
    // and so do the periods and their products with a quotient.
    const std::int64_t extent = std::int64_t(height) * std::llabs(std::int64_t(tile.stride()));
    // The stride may be negative, so its magnitude counts. A zero size would make the period zero,
    // which has no inverse.
    if (width == 0 || height == 0 || width > (1u << 20) || height > (1u << 20) || extent >= (std::int64_t(1) << 30))
        return 0;
    if (!bilinearSpanAvx2(x, y, tile.row_ptr(0), tile.stride(), width, height, reflect, n, out))
        return 0;
    return n & ~7u;
#else
    (void)x;
    (void)y;
    (void)tile;
    (void)reflect;
    (void)n;
    (void)out;
    return 0;
#endif
}

// Takes effect from the next span, as the flag is read once at the start of each call.
void forceScalarPatternSpans(bool scalar)
{
    g_patternScalarOnly.store(scalar, std::memory_order_relaxed);
}

} // namespace pattern_detail

trans_affine patternSamplingMatrix(const trans_affine& paintInverse, const trans_affine& deviceInverse,
                                   const Pattern& pattern)
{
    // Texture mode cancels the paint's scale: a paint scaled by 2 has an inverse scaled by 0.5,
    // k1x is 2, and n has scale 1. The pattern transform's scale then sets the size: at 2 its
    // inverse gives k2x 0.5, so the tile is drawn twice as large.
    if (pattern.scaleMode() == Pattern::Texture) {
        double k1x = 1.0;
        double k1y = 1.0;
        static_cast<const agg::trans_affine&>(paintInverse.inverted()).scaling(&k1x, &k1y);
        const trans_affine n = paintInverse * trans_affine::scaling(k1x, k1y);
        double k2x = 1.0;
        double k2y = 1.0;
        static_cast<const agg::trans_affine&>(pattern.transform().inverted()).scaling(&k2x, &k2y);
        return deviceInverse * (n * trans_affine::scaling(k2x, k2y));
    }
    // Both axes are measured in tile widths, which keeps texels square: for a 200 by 100 tile, 0.5
    // down the paint space is 100 texels, one full tile height.
    const double w = double(pattern.raster().width());
    return deviceInverse * paintInverse * trans_affine::scaling(w, w);
}

namespace {

// The index counts channels, not bytes. memcpy reads a 16-bit channel in native byte order without
// requiring p to be aligned.
unsigned readChannel(const unsigned char* p, unsigned index, bool wide)
{
    if (!wide)
        return p[index];
    std::uint16_t v;
    std::memcpy(&v, p + 2 * index, 2);
    return v;
}

} // namespace

// The result points to tile itself or to storage, so that object must outlive its use. storage is
// replaced before tile's pixels are read, so the two must be different objects. Null means an
// empty tile, an unsupported conversion or a raster that was not created at the wanted size.
const Raster* patternTileInFormat(const Raster& tile, PixelFormat format, Raster& storage)
{
    if (tile.width() == 0 || tile.height() == 0 || !tile.pixelData())
        return nullptr;
    if (tile.format() == format)
        return &tile;
    const PixelFormatInfo in = pixelFormatInfo(tile.format());
    if (!in.known || (format != RGBA8 && format != RGBA16))
        return nullptr;
    const bool wideIn = in.channelSize == 16;
    const bool wideOut = format == RGBA16;
    const unsigned maxIn = wideIn ? 65535u : 255u;
    storage = Raster(tile.width(), tile.height(), format, Color());
    if (storage.width() != tile.width() || storage.height() != tile.height() || !storage.pixelData())
        return nullptr;
    // Every channel is scaled by the same factor, so premultiplied colours stay premultiplied.
    storage.setIsPremultiplied(tile.isPremultiplied());
    // Rescales a channel between depths, rounding to nearest.
    auto convert = [&](unsigned v) -> unsigned {
        if (wideIn == wideOut)
            return v;
        // 65535 is 255 * 257, so 128 widens to 32896 and comes back as 128. The largest sum, 65535
        // * 255 + 32767, fits in 32 bits.
        return wideOut ? v * 257u : (v * 255u + 32767u) / 65535u;
    };
    for (unsigned y = 0; y < tile.height(); ++y) {
        const unsigned char* src = tile.pixelData() + std::size_t(y) * tile.scanWidth();
        unsigned char* dst = storage.pixelData() + std::size_t(y) * storage.scanWidth();
        for (unsigned x = 0; x < tile.width(); ++x) {
            const unsigned char* p = src + std::size_t(x) * tile.pitch();
            unsigned bgra[4];
            // A single channel is copied to all three colours. Formats without alpha get maxIn,
            // which converts to full alpha at either depth.
            if (in.channelCount == 1) {
                bgra[0] = bgra[1] = bgra[2] = readChannel(p, 0, wideIn);
                bgra[3] = maxIn;
            } else {
                for (unsigned c = 0; c < 3; ++c)
                    bgra[c] = readChannel(p, c, wideIn);
                bgra[3] = in.channelCount == 4 ? readChannel(p, 3, wideIn) : maxIn;
            }
            unsigned char* q = dst + std::size_t(x) * storage.pitch();
            for (unsigned c = 0; c < 4; ++c) {
                const unsigned v = convert(bgra[c]);
                if (wideOut) {
                    const std::uint16_t w = std::uint16_t(v);
                    std::memcpy(q + 2 * c, &w, 2);
                } else {
                    q[c] = std::uint8_t(v);
                }
            }
        }
    }
    return &storage;
}

} // namespace krel
