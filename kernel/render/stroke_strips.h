#pragma once
// Strokes painted with an image strip laid along every segment: a gradient
// along or across the stroke, or a pattern tile fitted to the stroke width.
// The strip's columns run along the segment and its rows across it; its
// height is the stroke's width in target pixels.

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/gradient_span.h"
#include "kernel/render/path_converter.h"
#include "kernel/render/pattern_span.h"
#include "kernel/render/render_types.h"
#include "kernel/render/strip_outline.h"

#include <agg_conv_curve.h>
#include <agg_pattern_filters_rgba.h>
#include <agg_rasterizer_outline_aa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace krel {

// The strip's pixels as colours: red from the third channel, green the
// second, blue the first, alpha the fourth; transparent black outside.
template <class ColorT>
class StripSource {
public:
    explicit StripSource(const Raster& strip) : m_strip(strip) {}
    double width() const { return double(m_strip.width()); }
    double height() const { return double(m_strip.height()); }
    ColorT pixel(int x, int y) const
    {
        if (!m_strip.pixelData() || x < 0 || y < 0 || unsigned(x) >= m_strip.width() ||
            unsigned(y) >= m_strip.height())
            return ColorT(0, 0, 0, 0);
        const unsigned char* p =
            m_strip.pixelData() + std::size_t(y) * m_strip.scanWidth() + std::size_t(x) * m_strip.pitch();
        typename ColorT::value_type c[4];
        std::memcpy(c, p, sizeof(c));
        return ColorT(c[2], c[1], c[0], c[3]);
    }

private:
    const Raster& m_strip;
};

// How a stroke strip is laid: the strip, the pattern length W, the
// horizontal scale k and the start u in pattern lengths.
struct StrokeStrip {
    Raster strip;
    double k = 1.0;
    double u = 0.0;
    bool along = false;
    // The strip's height as laid (0: the raster's own), and the first row
    // the raster holds when it keeps only the middle of a tall strip.
    unsigned fullHeight = 0;
    unsigned rowOffset = 0;

    unsigned width() const { return strip.width(); }
};

namespace strip_detail {

// Rows kept either side of a tall strip's middle: more than a line ever
// shows (127 pixels) plus the filter's reach.
constexpr unsigned WindowHalf = 136;

// The rows of a strip `height` tall that need storing: (first, count).
inline std::pair<unsigned, unsigned> stripWindow(unsigned height)
{
    if (height <= 2 * WindowHalf)
        return {0u, height};
    return {height / 2 - WindowHalf, 2 * WindowHalf};
}

// Patterns beyond this many pixels once fitted to the stroke are not laid.
constexpr double MaxPatternStripPixels = double(1 << 26);

// Sides are cut to what a raster can hold before any conversion to an
// integer, so that a huge device thickness cannot overflow.
inline unsigned stripSide(double v)
{
    if (!(v > 0.0))
        return 0;
    const double c = std::ceil(v);
    return c >= double(Raster::MaxDimension) ? Raster::MaxDimension : unsigned(c);
}

// Writes table entry `i` (or, dithered, one entry per channel) into the
// strip pixel.
template <class ColorT>
void writeEntry(unsigned char* p, const GradientColorTable<ColorT>& table, unsigned i)
{
    using value_type = typename ColorT::value_type;
    value_type c[4];
    if (table.dither()) {
        const long last = long(table.size()) - 1;
        auto pick = [&](int channel) {
            long j = long(i) - 1 + long(std::rand() >> 30);
            j = j < 0 ? 0 : (j > last ? last : j);
            const ColorT& e = table[unsigned(j)];
            return channel == 0 ? e.b : channel == 1 ? e.g : channel == 2 ? e.r : e.a;
        };
        for (int ch = 0; ch < 4; ++ch)
            c[ch] = pick(ch);
    } else {
        const ColorT& e = table[i];
        c[0] = e.b;
        c[1] = e.g;
        c[2] = e.r;
        c[3] = e.a;
    }
    std::memcpy(p, c, sizeof(c));
}

} // namespace strip_detail

// The strip of an "Along Stroke" or "Across Stroke" gradient at device
// thickness d, in the four-channel format of the pass's depth. Null when
// there is nothing to draw.
template <class ColorT>
StrokeStrip gradientStrip(const Gradient& gradient, double d, bool premultiply)
{
    StrokeStrip out;
    const PixelFormat format = PatternTileView<ColorT>::format;
    if (gradient.type == Gradient::AcrossStroke) {
        const unsigned n = strip_detail::stripSide(d);
        if (n == 0)
            return out;
        const GradientColorTable<ColorT> table(gradient, n, premultiply);
        out.strip = Raster(1, n, format, Color());
        for (unsigned y = 0; y < out.strip.height(); ++y)
            strip_detail::writeEntry(out.strip.pixelData() + std::size_t(y) * out.strip.scanWidth(), table, y);
        return out;
    }
    out.along = true;
    const unsigned m = gradientTableRequest(gradient);
    const unsigned w = m > Raster::MaxDimension ? Raster::MaxDimension : m;
    const unsigned h = strip_detail::stripSide(d);
    if (w == 0 || h == 0)
        return out;
    const GradientColorTable<ColorT> table(gradient, m, premultiply);
    // Every row is the same; a tall strip keeps only its middle rows.
    const auto window = strip_detail::stripWindow(h);
    out.fullHeight = h;
    out.rowOffset = window.first;
    out.strip = Raster(w, window.second, format, Color());
    for (unsigned y = 0; y < out.strip.height(); ++y) {
        unsigned char* row = out.strip.pixelData() + std::size_t(y) * out.strip.scanWidth();
        for (unsigned x = 0; x < out.strip.width(); ++x)
            strip_detail::writeEntry(row + std::size_t(x) * out.strip.pitch(), table, x);
    }
    return out;
}

// The strip of an `AlongStroke` or `AcrossStroke` pattern: the tile scaled
// to the device thickness (in height only along the stroke, uniformly
// across it) through the pattern's transform.
template <class ColorT>
StrokeStrip patternStrip(const Pattern& pattern, double d)
{
    StrokeStrip out;
    out.along = pattern.scaleMode() == Pattern::AlongStroke;
    const Raster tinted = pattern.tintedRaster();
    Raster storage;
    const Raster* tile = patternTileInFormat(tinted, PatternTileView<ColorT>::format, storage);
    if (!tile)
        return out;
    const agg::trans_affine p = pattern.transform();
    double sx = 1.0;
    double sy = 1.0;
    p.scaling(&sx, &sy);
    double tx = 0.0;
    double ty = 0.0;
    p.translation(&tx, &ty);
    // The strip cannot be taller than a raster side.
    const double k = std::min(d, double(Raster::MaxDimension)) / double(tile->height());
    trans_affine q = pattern.transform();
    q = q * (out.along ? trans_affine::scaling(1.0, k) : trans_affine::scaling(k, k));
    const bounds_d fitted = q.mapBounds(bounds_d(0.0, 0.0, double(tile->width()), double(tile->height())));
    const double side = double(Raster::MaxDimension);
    if (!fitted.isValid() ||
        std::min(fitted.x2 - fitted.x1, side) * std::min(fitted.y2 - fitted.y1, side) >
            strip_detail::MaxPatternStripPixels)
        return out;
    Raster fittedTile = *tile;
    fittedTile.transform(q, Raster::SmoothTransform);
    out.k = sx;
    out.u = tx;
    const auto window = strip_detail::stripWindow(fittedTile.height());
    if (window.first == 0) {
        out.strip = fittedTile;
        return out;
    }
    // Only the middle rows of a tall strip can show.
    out.fullHeight = fittedTile.height();
    out.rowOffset = window.first;
    out.strip = Raster(fittedTile.width(), window.second, fittedTile.format(), Color());
    if (!out.strip.pixelData() || !fittedTile.pixelData())
        return StrokeStrip();
    const std::size_t rowBytes = std::size_t(fittedTile.width()) * fittedTile.pitch();
    for (unsigned y = 0; y < window.second; ++y)
        std::memcpy(out.strip.pixelData() + std::size_t(y) * out.strip.scanWidth(),
                    fittedTile.pixelData() + std::size_t(y + window.first) * fittedTile.scanWidth(), rowBytes);
    return out;
}

// The horizontal scale of a strip on one segment: along the stroke the
// strip (W columns) is stretched over the segment and its cap extensions,
// across it the pattern's own scale k holds. A strip one column wide is
// never scaled.
inline double stripHorizontalScale(const StrokeStrip& strip, double W, double segmentLength, double capExtension,
                                   double strokeScale)
{
    if (!(W > 1.0))
        return 1.0;
    if (strip.along)
        return (segmentLength + 2.0 * capExtension) / W * strip.k * strokeScale;
    return strip.k;
}

// Lays the stroke fill's strip along every segment of the graphic. `T`
// maps the graphic to target pixels, `s` is the stroke scale.
template <class RendererBase>
void renderStrokeStrips(const Material& material, const Graphic& g, const trans_affine& T, double s,
                        RendererBase& base, bool premultiply, PixelFormat)
{
    using color_type = typename RendererBase::color_type;
    using Filter = agg::pattern_filter_bilinear_rgba<color_type>;
    using LinePattern = StripLinePattern<Filter>;
    using Renderer = StripOutlineRenderer<RendererBase, LinePattern>;

    const Stroke& stroke = material.stroke();
    const double d = stroke.thickness() * s;
    if (!(d > 0.0) || !std::isfinite(d) || g.paths.empty())
        return;

    StrokeStrip strip;
    if (material.strokeFill() == GradientFill)
        strip = gradientStrip<color_type>(material.strokeGradient(), d, premultiply);
    else if (material.strokeFill() == PatternFill)
        strip = patternStrip<color_type>(material.strokePattern(), d);
    if (strip.strip.width() == 0 || strip.strip.height() == 0 || !strip.strip.pixelData())
        return;

    const double W = double(strip.strip.width());
    const Filter filter;
    const LinePattern linePattern(filter, StripSource<color_type>(strip.strip), double(strip.fullHeight),
                                  strip.rowOffset);
    strip.strip = Raster();

    Renderer ren(base, linePattern);
    // Room for the half width (at most 128 pixels are drawn either side)
    // and the end extension.
    const double margin = std::min(d, double(Raster::MaxDimension)) + 256.0;
    ren.clip_box(double(base.xmin()) - margin, double(base.ymin()) - margin, double(base.xmax()) + 1.0 + margin,
                 double(base.ymax()) + 1.0 + margin);
    agg::rasterizer_outline_aa<Renderer, agg::line_coord_sat> ras(ren);
    ras.line_join(agg::outline_miter_accurate_join);
    ras.round_cap(false);

    const double c = stroke.cap() != Stroke::ButtCap ? d / 2.0 : 0.0;
    const double start = std::floor(std::fabs(strip.u * W * 256.0) + 0.5) * (strip.u < 0 ? -1.0 : 1.0);
    for (const Segment& segment : g.segments) {
        VertexPath path;
        PathConverter::segmentToAgg(segment, path, T, c);
        bool finite = true;
        for (unsigned i = 0; i < path.total_vertices() && finite; ++i) {
            double x = 0.0;
            double y = 0.0;
            path.vertex(i, &x, &y);
            finite = std::isfinite(x) && std::isfinite(y);
        }
        if (!finite)
            continue;
        agg::conv_curve<VertexPath> curve(path);
        ras.line_join(agg::outline_miter_accurate_join);
        const double scale = stripHorizontalScale(strip, W, segment.length, c, s);
        // A segment without length (or a vanishing pattern scale) has no
        // strip to lay.
        if (!(scale > 0.0) || !std::isfinite(scale))
            continue;
        ren.scale_x(scale);
        ren.pattern_start(start);
        ren.end_extension = d;
        ras.add_path(curve, 0);
    }
}

} // namespace krel
