#pragma once
// Pattern paint for the renderer: the matrix from target pixels to tile
// pixels, the tile brought to the pass's channel depth, and the pixel-format
// views the image span generators read the tile through.

#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "kernel/render/render_types.h"
#include "kernel/render/span_interpolator.h"

#include <agg_image_filters.h>
#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace krel {

// The read-only view of a four-channel tile in the pass's colour type.
template <class ColorT>
struct PatternTileView;
template <>
struct PatternTileView<rgba8> {
    using type = agg::pixfmt_bgra32;
    static constexpr PixelFormat format = RGBA8;
};
template <>
struct PatternTileView<rgba16> {
    using type = agg::pixfmt_bgra64;
    static constexpr PixelFormat format = RGBA16;
};

// Maps target pixels to tile pixels. `paintInverse` maps object space to
// unit pattern space (the fill transform inverted), `deviceInverse` target
// pixels to object space. In `Texture` mode the fill transform's scale is
// divided out and the pattern's own put back, so a tile pixel keeps its
// size in object units whatever the shape's size; every other mode makes
// one unit of the fill space one tile width.
trans_affine patternSamplingMatrix(const trans_affine& paintInverse, const trans_affine& deviceInverse,
                                   const Pattern& pattern);

// The tile as four channels of `format` (RGBA8 or RGBA16): `tile` itself
// when it already is, else a converted copy in `storage`. Null for a tile
// without texels (a zero side) or of an unknown format.
const Raster* patternTileInFormat(const Raster& tile, PixelFormat format, Raster& storage);

namespace pattern_detail {
// The first pixels of a span of 8-bit tile samples (R, G, B, A bytes from
// a B, G, R, A tile), eight at a time where the processor allows: the
// same bytes as the one-pixel sampler below, the tile repeated or
// reflected. Returns how many pixels it wrote (a multiple of eight, none
// where the vector route does not apply) and leaves the steppers at the
// first pixel it did not write.
unsigned bilinearSpan8(LineSteps& x, LineSteps& y, const row_accessor<unsigned char>& tile, bool reflect,
                       unsigned n, std::uint8_t* out);
// Tests hold the one-pixel route to compare the vector one with it.
void forceScalarPatternSpans(bool scalar);
} // namespace pattern_detail

// Bilinear tile sampling with the tile repeated (or reflected) in both
// directions: the pixels of AGG's span_image_filter_rgba_bilinear over an
// image_accessor_wrap, computed with less work. The source coordinates are
// stepped along the span in registers, and the wrapped texel position
// follows them by adding the step instead of taking a remainder per pixel;
// the remainder is taken where a span starts and after any step of a whole
// period or more. The weights are AGG's 8-bit fixed-point ones.
template <class ColorT, bool Reflect>
class PatternBilinearSpan {
public:
    using color_type = ColorT;
    using value_type = typename ColorT::value_type;
    using long_type = typename ColorT::long_type;

    PatternBilinearSpan(const row_accessor<unsigned char>& tile, SpanInterpolatorLinear<8>& interpolator)
        : m_tile(&tile), m_interpolator(&interpolator), m_width(tile.width()), m_height(tile.height())
    {
        m_periodX = Reflect ? 2 * m_width : m_width;
        m_periodY = Reflect ? 2 * m_height : m_height;
        m_addX = m_periodX * (0x3FFFFFFFu / m_periodX);
        m_addY = m_periodY * (0x3FFFFFFFu / m_periodY);
    }

    void prepare() {}

    void generate(ColorT* span, int x, int y, unsigned len)
    {
        constexpr int shift = agg::image_subpixel_shift;
        constexpr int scale = agg::image_subpixel_scale;
        constexpr int mask = agg::image_subpixel_mask;
        constexpr int half = scale / 2;
        m_interpolator->begin(double(x) + 0.5, double(y) + 0.5, len);
        if constexpr (sizeof(value_type) == 1 && sizeof(ColorT) == 4) {
            LineSteps xs = m_interpolator->xSteps();
            LineSteps ys = m_interpolator->ySteps();
            const unsigned done =
                pattern_detail::bilinearSpan8(xs, ys, *m_tile, Reflect, len, reinterpret_cast<std::uint8_t*>(span));
            if (done) {
                m_interpolator->moveTo(xs, ys);
                span += done;
                len -= done;
            }
        }
        constexpr unsigned Block = 64;
        int xs[Block];
        int ys[Block];
        bool started = false;
        int lastX = 0;
        int lastY = 0;
        unsigned mx = 0;
        unsigned my = 0;
        while (len) {
            const unsigned n = std::min(len, Block);
            m_interpolator->coordinatesBlock(xs, ys, n, 0);
            for (unsigned i = 0; i < n; ++i) {
                const int xh = xs[i] - half;
                const int yh = ys[i] - half;
                const int xl = xh >> shift;
                const int yl = yh >> shift;
                const int fx = xh & mask;
                const int fy = yh & mask;
                if (!started) {
                    mx = wrapped(xl, m_addX, m_periodX);
                    my = wrapped(yl, m_addY, m_periodY);
                    started = true;
                } else {
                    mx = follow(mx, xl, lastX, m_addX, m_periodX);
                    my = follow(my, yl, lastY, m_addY, m_periodY);
                }
                lastX = xl;
                lastY = yl;
                const unsigned mx1 = mx + 1 >= m_periodX ? 0 : mx + 1;
                const unsigned my1 = my + 1 >= m_periodY ? 0 : my + 1;
                const unsigned x0 = reflect(mx, m_width, m_periodX);
                const unsigned x1 = reflect(mx1, m_width, m_periodX);
                const value_type* r0 = reinterpret_cast<const value_type*>(m_tile->row_ptr(int(reflect(my, m_height, m_periodY))));
                const value_type* r1 = reinterpret_cast<const value_type*>(m_tile->row_ptr(int(reflect(my1, m_height, m_periodY))));
                const value_type* p00 = r0 + 4 * std::size_t(x0);
                const value_type* p10 = r0 + 4 * std::size_t(x1);
                const value_type* p01 = r1 + 4 * std::size_t(x0);
                const value_type* p11 = r1 + 4 * std::size_t(x1);
                const unsigned w00 = unsigned(scale - fx) * unsigned(scale - fy);
                const unsigned w10 = unsigned(fx) * unsigned(scale - fy);
                const unsigned w01 = unsigned(scale - fx) * unsigned(fy);
                const unsigned w11 = unsigned(fx) * unsigned(fy);
#if defined(__SSE2__)
                if constexpr (sizeof(value_type) == 1) {
                    // Rows first: (256 - fy).p0 + fy.p1 fits 16 bits; then
                    // columns in 32 bits from the low and high halves of
                    // the 16-bit products. The sum is AGG's four-weight sum.
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i top = _mm_unpacklo_epi8(
                        _mm_unpacklo_epi32(_mm_cvtsi32_si128(load32(p00)), _mm_cvtsi32_si128(load32(p10))), zero);
                    const __m128i bottom = _mm_unpacklo_epi8(
                        _mm_unpacklo_epi32(_mm_cvtsi32_si128(load32(p01)), _mm_cvtsi32_si128(load32(p11))), zero);
                    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(scale - fy))),
                                                    _mm_mullo_epi16(bottom, _mm_set1_epi16(short(fy))));
                    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(short(scale - fx)), _mm_set1_epi16(short(fx)));
                    const __m128i lo = _mm_mullo_epi16(v, wx);
                    const __m128i hi = _mm_mulhi_epu16(v, wx);
                    __m128i sum = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
                    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(scale * scale / 2)), shift * 2);
                    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
                    const std::uint32_t bgra = std::uint32_t(_mm_cvtsi128_si32(bytes));
                    span->b = value_type(bgra & 0xFFu);
                    span->g = value_type((bgra >> 8) & 0xFFu);
                    span->r = value_type((bgra >> 16) & 0xFFu);
                    span->a = value_type(bgra >> 24);
                    ++span;
                    continue;
                }
#endif
                if constexpr (sizeof(value_type) == 1) {
                    // Two channels per 64-bit word, 32 bits apart: a weight
                    // (at most 65536) times a channel, summed over four
                    // texels, stays below 2^25, so the lanes never meet.
                    const std::uint64_t br = std::uint64_t(w00) * spreadBlueRed(p00) +
                                             std::uint64_t(w10) * spreadBlueRed(p10) +
                                             std::uint64_t(w01) * spreadBlueRed(p01) +
                                             std::uint64_t(w11) * spreadBlueRed(p11) + HalfPair;
                    const std::uint64_t ga = std::uint64_t(w00) * spreadGreenAlpha(p00) +
                                             std::uint64_t(w10) * spreadGreenAlpha(p10) +
                                             std::uint64_t(w01) * spreadGreenAlpha(p01) +
                                             std::uint64_t(w11) * spreadGreenAlpha(p11) + HalfPair;
                    span->b = value_type((br & 0xFFFFFFFFu) >> (shift * 2));
                    span->r = value_type(br >> (32 + shift * 2));
                    span->g = value_type((ga & 0xFFFFFFFFu) >> (shift * 2));
                    span->a = value_type(ga >> (32 + shift * 2));
                    ++span;
                    continue;
                }
                long_type fg[4];
                for (int c = 0; c < 4; ++c)
                    fg[c] = long_type(scale * scale / 2) + long_type(w00 * p00[c]) + long_type(w10 * p10[c]) +
                            long_type(w01 * p01[c]) + long_type(w11 * p11[c]);
                span->r = value_type(fg[agg::order_bgra::R] >> (shift * 2));
                span->g = value_type(fg[agg::order_bgra::G] >> (shift * 2));
                span->b = value_type(fg[agg::order_bgra::B] >> (shift * 2));
                span->a = value_type(fg[agg::order_bgra::A] >> (shift * 2));
                ++span;
            }
            len -= n;
        }
    }

private:
    static std::int32_t load32(const value_type* p)
    {
        std::int32_t v = 0;
        std::memcpy(&v, p, 4);
        return v;
    }

    // The rounding half of AGG's filter in both 32-bit lanes.
    static constexpr std::uint64_t HalfPair = (std::uint64_t(1) << 47) | (std::uint64_t(1) << 15);

    // An 8-bit B, G, R, A texel as blue | red << 32 and green | alpha << 32.
    static std::uint64_t spreadBlueRed(const value_type* p)
    {
        return std::uint64_t(p[0]) | (std::uint64_t(p[2]) << 32);
    }
    static std::uint64_t spreadGreenAlpha(const value_type* p)
    {
        return std::uint64_t(p[1]) | (std::uint64_t(p[3]) << 32);
    }

    // AGG's wrap of an integer position into one period.
    static unsigned wrapped(int v, unsigned add, unsigned period) { return (unsigned(v) + add) % period; }

    // The wrapped position after a step from `last` to `v`: one addition
    // for steps shorter than a period (where the remainder above is the
    // mathematical one), the remainder itself otherwise.
    static unsigned follow(unsigned m, int v, int last, unsigned add, unsigned period)
    {
        const long long step = (long long)v - (long long)last;
        constexpr int Near = 1 << 29;
        const bool near = v < Near && v > -Near && last < Near && last > -Near;
        if (step >= 0 && step < (long long)period && near) {
            unsigned r = m + unsigned(step);
            return r >= period ? r - period : r;
        }
        if (step < 0 && -step < (long long)period && near) {
            const long long r = (long long)m + step;
            return unsigned(r < 0 ? r + period : r);
        }
        return wrapped(v, add, period);
    }

    static unsigned reflect(unsigned m, unsigned size, unsigned period)
    {
        if constexpr (Reflect)
            return m >= size ? period - m - 1 : m;
        (void)size;
        (void)period;
        return m;
    }

    const row_accessor<unsigned char>* m_tile;
    SpanInterpolatorLinear<8>* m_interpolator;
    unsigned m_width;
    unsigned m_height;
    unsigned m_periodX = 1;
    unsigned m_periodY = 1;
    unsigned m_addX = 0;
    unsigned m_addY = 0;
};

} // namespace krel
