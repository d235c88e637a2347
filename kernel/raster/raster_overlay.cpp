// The fixed overlay family: one picture drawn over another in place by a
// rule the formats choose, and the red/blue channel swap.

#include "kernel/raster/blenders.h"
#include "kernel/raster/raster_utilities.h"
#include "kernel/raster/strips.h"

#include <agg_renderer_base.h>

#include <boost/gil/image_view_factory.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace krel {

namespace {

// ---- Row buffers -----------------------------------------------------------

using Straight8 =
    agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<agg::rgba8, blend::blender_rgba<blend::channel8>>,
                                 agg::rendering_buffer>;
using Premultiplied8 =
    agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<agg::rgba8, blend::blender_rgba_pre<blend::channel8>>,
                                 agg::rendering_buffer>;

// A buffer whose rows cannot hold its width in four-byte pixels is not an
// RGBA8 buffer; reading it as one would run off its rows.
bool holdsRgba8(const row_accessor<unsigned char>& b)
{
    return b.buf() && b.width() > 0 && b.height() > 0
        && std::uint64_t(std::abs(std::int64_t(b.stride()))) >= std::uint64_t(b.width()) * 4u;
}

template <class PixFmt>
void overlayRows(row_accessor<unsigned char>& source, PixelFormat format, row_accessor<unsigned char>& destination,
                 point_i offset)
{
    if (format != RGBA8 || !holdsRgba8(source) || !holdsRgba8(destination))
        return;
    // Only a placement that reaches the destination goes on to AGG's int
    // arithmetic, and then it lies within the two extents.
    const std::int64_t x1 = std::max<std::int64_t>(0, offset.x);
    const std::int64_t y1 = std::max<std::int64_t>(0, offset.y);
    const std::int64_t x2 = std::min<std::int64_t>(destination.width(), std::int64_t(offset.x) + source.width());
    const std::int64_t y2 = std::min<std::int64_t>(destination.height(), std::int64_t(offset.y) + source.height());
    if (x1 >= x2 || y1 >= y2)
        return;
    PixFmt dst(destination);
    PixFmt src(source);
    agg::renderer_base<PixFmt> ren(dst);
    ren.blend_from(src, nullptr, offset.x, offset.y, agg::cover_full);
}

// ---- Raster overlay rules -------------------------------------------------

// v / M as a double. For 8-bit channels the 256 quotients come from a
// table built with the same division, so they are the same doubles; a
// division per channel costs more than the rest of a pixel.
template <unsigned M>
inline double quotient(unsigned v)
{
    if constexpr (M == 255) {
        static const auto table = [] {
            std::array<double, 256> t {};
            for (unsigned i = 0; i < 256; ++i)
                t[i] = double(i) / 255.0;
            return t;
        }();
        return table[v & 0xFFu];
    } else {
        return double(v) / double(M);
    }
}

// Premultiplied source-over in doubles; results truncated, low bits kept.
template <class Channel, unsigned M>
struct PremultipliedOver {
    template <class DPixel, class SPixel>
    void operator()(DPixel& d, const SPixel& s) const
    {
        constexpr double m = M;
        const double a = quotient<M>(s[3]);
        const double k = 1.0 - a;
        const double b = (quotient<M>(d[0]) * k + quotient<M>(s[0])) * m;
        const double g = (quotient<M>(d[1]) * k + quotient<M>(s[1])) * m;
        const double r = (quotient<M>(d[2]) * k + quotient<M>(s[2])) * m;
        const double al = (k * double(d[3]) / m + a) * m;
        d[0] = Channel(int(b));
        d[1] = Channel(int(g));
        d[2] = Channel(int(r));
        d[3] = Channel(int(al));
    }
};

// Straight source-over in doubles; a transparent result keeps its colour.
template <class Channel, unsigned M>
struct StraightOver {
    template <class DPixel, class SPixel>
    void operator()(DPixel& d, const SPixel& s) const
    {
        constexpr double m = M;
        const double sa = quotient<M>(s[3]);
        const double da = quotient<M>(d[3]);
        const double k = 1.0 - sa;
        const double oa = da * k + sa;
        if (oa > 0.0) {
            for (int c = 0; c < 3; ++c)
                d[c] = Channel(int(((quotient<M>(d[c]) * da) * k + quotient<M>(s[c]) * sa) / oa * m));
        }
        d[3] = Channel(int(oa * m));
    }
};

// Channels multiplied by alpha, rounded to nearest, then weighted into a
// grey of 0..255 (the default conversion of an 8-bit RGBA pixel to grey).
inline unsigned luminance8(const std::uint8_t* bgra)
{
    const unsigned a = bgra[3];
    const unsigned b = blend::multiply8(bgra[0], a);
    const unsigned g = blend::multiply8(bgra[1], a);
    const unsigned r = blend::multiply8(bgra[2], a);
    return (r * 4915u + g * 9667u + b * 1802u + 8192u) >> 14;
}

// The same for 16-bit RGBA: channels times alpha over 65535 (truncated),
// weighted in single precision.
inline unsigned luminance16(const std::uint16_t* bgra)
{
    const std::uint32_t a = bgra[3];
    const std::uint32_t b = std::uint32_t(bgra[0]) * a / 65535u;
    const std::uint32_t g = std::uint32_t(bgra[1]) * a / 65535u;
    const std::uint32_t r = std::uint32_t(bgra[2]) * a / 65535u;
    const float v = (float(g) / 65535.0f * 0.59f + float(r) / 65535.0f * 0.30f) + float(b) / 65535.0f * 0.11f;
    const float scaled = v * 65535.0f + 0.5f;
    // Single-precision weights may sum a hair above one; a grey past the
    // channel's top would wrap to black.
    return scaled >= 65535.0f ? 65535u : unsigned(scaled);
}

// Runs `rule(destinationPixel, sourcePixel)` over two windows of equal size,
// strip by strip.
template <class DView, class SView, class Rule>
void runRule(const DView& destination, const SView& source, Rule rule)
{
    concurrentViewTransform(destination, source, [rule](const DView& d, const SView& s) {
        for (std::ptrdiff_t y = 0; y < d.height(); ++y) {
            auto out = d.row_begin(y);
            auto in = s.row_begin(y);
            for (std::ptrdiff_t x = 0; x < d.width(); ++x)
                rule(out[x], in[x]);
        }
    });
}

struct OverlapWindow {
    int x = 0, y = 0, width = 0, height = 0;
};

template <class View>
View windowOf(Raster& raster, const OverlapWindow& w)
{
    return boost::gil::subimage_view(rasterView<View>(raster), w.x, w.y, w.width, w.height);
}

template <class View>
View windowOf(const Raster& raster, const OverlapWindow& w)
{
    return boost::gil::subimage_view(rasterView<View>(raster), w.x, w.y, w.width, w.height);
}

// The window of each raster over the overlap of their bounds, or false when
// the bounds are empty, not numbers or do not meet.
bool overlapWindows(const Raster& source, const Raster& destination, OverlapWindow& sw, OverlapWindow& dw)
{
    const bounds_d s = source.bounds();
    const bounds_d d = destination.bounds();
    auto valid = [](const bounds_d& b) { return b.x1 <= b.x2 && b.y1 <= b.y2; }; // false for NaN too
    if (!valid(s) || !valid(d) || source.isNull() || destination.isNull())
        return false;
    if (s.x2 < d.x1 || d.x2 < s.x1 || s.y2 < d.y1 || d.y2 < s.y1)
        return false;
    const std::int64_t X1 = raster_detail::trunc64(std::max(s.x1, d.x1));
    const std::int64_t Y1 = raster_detail::trunc64(std::max(s.y1, d.y1));
    const std::int64_t X2 = raster_detail::trunc64(std::min(s.x2, d.x2));
    const std::int64_t Y2 = raster_detail::trunc64(std::min(s.y2, d.y2));
    const std::int64_t sx = X1 - raster_detail::trunc64(s.x1), sy = Y1 - raster_detail::trunc64(s.y1);
    const std::int64_t dx = X1 - raster_detail::trunc64(d.x1), dy = Y1 - raster_detail::trunc64(d.y1);
    // Both windows stay inside their rasters; the extent is cut to what
    // both can hold.
    std::int64_t w = X2 - X1, h = Y2 - Y1;
    w = std::min({w, std::int64_t(source.width()) - sx, std::int64_t(destination.width()) - dx});
    h = std::min({h, std::int64_t(source.height()) - sy, std::int64_t(destination.height()) - dy});
    if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || w <= 0 || h <= 0) {
        sw = dw = OverlapWindow();
        return true;
    }
    sw = {int(sx), int(sy), int(w), int(h)};
    dw = {int(dx), int(dy), int(w), int(h)};
    return true;
}

bool overlayRasters(Raster* source, Raster* destination, bool sixteenBitColour)
{
    if (!source || !destination)
        return false;
    OverlapWindow sw, dw;
    if (!overlapWindows(*source, *destination, sw, dw))
        return false;
    if (sw.width == 0 || !source->pixelData() || !destination->pixelData())
        return true;
    const Raster& src = *source;
    Raster& dst = *destination;
    const PixelFormat sf = src.format();
    // Each rule reads its source in one layout; a source of another format
    // is left alone rather than read past its rows.
    switch (dst.format()) {
    case RGBA8:
        if (sf != RGBA8)
            return true;
        if (src.isPremultiplied())
            runRule(windowOf<bgra8_view>(dst, dw), windowOf<bgra8c_view>(src, sw), PremultipliedOver<std::uint8_t, 255>());
        else
            runRule(windowOf<bgra8_view>(dst, dw), windowOf<bgra8c_view>(src, sw), StraightOver<std::uint8_t, 255>());
        return true;
    case RGBA16:
        if (!sixteenBitColour || sf != RGBA16)
            return true;
        if (src.isPremultiplied())
            runRule(windowOf<bgra16_view>(dst, dw), windowOf<bgra16c_view>(src, sw),
                    PremultipliedOver<std::uint16_t, 65535>());
        else
            runRule(windowOf<bgra16_view>(dst, dw), windowOf<bgra16c_view>(src, sw),
                    StraightOver<std::uint16_t, 65535>());
        return true;
    case Gray8:
        if (sf == RGBA8)
            runRule(windowOf<gray8_view>(dst, dw), windowOf<bgra8c_view>(src, sw), [](auto& d, const auto& s) {
                const std::uint8_t px[4] = {s[0], s[1], s[2], s[3]};
                d[0] = std::uint8_t(std::min(unsigned(d[0]) + luminance8(px), 255u));
            });
        else if (sf == Gray8)
            runRule(windowOf<gray8_view>(dst, dw), windowOf<gray8c_view>(src, sw), [](auto& d, const auto& s) {
                d[0] = std::uint8_t(std::min(unsigned(d[0]) + unsigned(s[0]), 255u));
            });
        return true;
    case Gray16:
        if (sf == RGBA8)
            runRule(windowOf<gray16_view>(dst, dw), windowOf<bgra8c_view>(src, sw), [](auto& d, const auto& s) {
                const std::uint8_t px[4] = {s[0], s[1], s[2], s[3]};
                d[0] = std::uint16_t(std::min(unsigned(d[0]) + 257u * luminance8(px), 65535u));
            });
        else if (sf == RGBA16 && sixteenBitColour)
            runRule(windowOf<gray16_view>(dst, dw), windowOf<bgra16c_view>(src, sw), [](auto& d, const auto& s) {
                const std::uint16_t px[4] = {s[0], s[1], s[2], s[3]};
                d[0] = std::uint16_t(std::min(unsigned(d[0]) + luminance16(px), 65535u));
            });
        else if (sf == Gray16)
            runRule(windowOf<gray16_view>(dst, dw), windowOf<gray16c_view>(src, sw), [](auto& d, const auto& s) {
                d[0] = std::uint16_t(std::min(unsigned(d[0]) + unsigned(s[0]), 65535u));
            });
        return true;
    default:
        return true; // no rule for three-channel destinations
    }
}

template <class View>
void swapFirstAndThird(Raster& raster)
{
    concurrentViewTransform(rasterView<View>(raster), raster.integerBounds(), [](const View& strip, const bounds_i&) {
        forEachPixel(strip, [](auto& p) {
            const auto b = p[0];
            p[0] = p[2];
            p[2] = b;
        });
    });
}

} // namespace

void RasterUtilities::overlay(row_accessor<unsigned char>& source, PixelFormat format,
                              row_accessor<unsigned char>& destination, point_i offset)
{
    overlayRows<Straight8>(source, format, destination, offset);
}

void RasterUtilities::overlay_pre(row_accessor<unsigned char>& source, PixelFormat format,
                                  row_accessor<unsigned char>& destination, point_i offset)
{
    overlayRows<Premultiplied8>(source, format, destination, offset);
}

bool RasterUtilities::overlay(Raster* source, Raster* destination)
{
    return overlayRasters(source, destination, false);
}

bool RasterUtilities::overlayRaster(Raster* source, Raster* destination)
{
    return overlayRasters(source, destination, true);
}

void RasterUtilities::swapRedBlue(Raster* raster)
{
    if (!raster || !raster->pixelData() || raster->isNull())
        return;
    if (raster->format() == RGBA8)
        swapFirstAndThird<bgra8_view>(*raster);
    else if (raster->format() == RGBA16)
        swapFirstAndThird<bgra16_view>(*raster);
}

} // namespace krel
