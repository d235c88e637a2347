#pragma once
// The one-pass fill of a branching graphic: every closed path becomes one
// style of the compound rasteriser, so that regions sharing an edge are
// resolved together and no background shows along the shared edge. The
// style list answers the compound scanline loop's questions (solid or
// generated, which colour, which span) for solid, gradient and pattern
// styles.

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"
#include "kernel/render/compound_rasterizer.h"
#include "kernel/render/gradient_span.h"
#include "kernel/render/path_converter.h"
#include "kernel/render/pattern_span.h"
#include "kernel/render/render_pipeline.h"
#include "kernel/render/span_interpolator.h"

#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#include <agg_span_image_filter_rgba.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace krel {

// One pattern style's own tile, its view and its filter table. Records live
// in a list so that the samplers pointing into them never move.
template <class ColorT>
struct PatternStyle {
    using view_type = typename PatternTileView<ColorT>::type;

    PatternStyle(const Pattern& p, const Raster& t) : pattern(p), tile(t), rows(tile.buffer()), view(rows)
    {
        filter.calculate(agg::image_filter_bilinear(), true);
    }
    PatternStyle(const PatternStyle& o) : PatternStyle(o.pattern, o.tile) {}
    PatternStyle& operator=(const PatternStyle&) = delete;

    Pattern pattern;
    Raster tile;
    row_accessor<unsigned char> rows;
    view_type view;
    agg::image_filter_lut filter;
};

template <class ColorT>
class CompoundStyleList {
public:
    using color_type = ColorT;
    enum Kind : std::uint32_t { Solid = 0, GradientKind = 1, PatternKind = 2 };

    explicit CompoundStyleList(bool premultiply) : m_premultiply(premultiply) {}
    CompoundStyleList(const CompoundStyleList&) = delete;
    CompoundStyleList& operator=(const CompoundStyleList&) = delete;

    std::size_t size() const { return m_ids.size(); }
    bool premultiply() const { return m_premultiply; }

    void addSolidStyle(const ColorT& color)
    {
        m_ids.push_back(makeId(Solid, m_colors.size()));
        m_colors.push_back(color);
    }

    // `deviceToGradient` maps target pixels to gradient unit space.
    void addGradientStyle(const Gradient& gradient, const trans_affine& deviceToGradient)
    {
        GradientStyle style;
        style.shape = GradientSpanFactory::spanAdapter(gradient);
        style.interpolator =
            std::make_unique<SpanInterpolatorLinear<8>>(gradientInterpolatorMatrix(deviceToGradient));
        m_ids.push_back(makeId(GradientKind, m_gradients.size()));
        // Compound fills are never dithered.
        style.table =
            std::make_unique<GradientColorTable<ColorT>>(gradient, gradientTableRequest(gradient), m_premultiply, false);
        m_gradients.push_back(std::move(style));
    }

    // `paintInverse` maps object space to pattern space, `deviceInverse`
    // target pixels to object space. The tile always repeats here. Returns
    // false (and adds nothing) when the pattern has no tile to sample.
    bool addPatternStyle(const Pattern& pattern, const trans_affine& paintInverse, const trans_affine& deviceInverse)
    {
        const trans_affine m = patternSamplingMatrix(paintInverse, deviceInverse, pattern);
        const Raster tinted = pattern.tintedRaster();
        Raster storage;
        const Raster* tile = patternTileInFormat(tinted, PatternTileView<ColorT>::format, storage);
        if (!tile)
            return false;
        m_records.emplace_back(pattern, *tile);
        PatternStyle<ColorT>& record = m_records.back();
        m_ids.push_back(makeId(PatternKind, m_samplers.size()));
        m_samplers.emplace_back(record, m);
        return true;
    }

    // The style handler of the compound scanline loop.
    bool is_solid(unsigned style) const { return kindOf(style) == Solid; }
    const ColorT& color(unsigned style) const { return m_colors[indexOf(style)]; }
    void generate_span(ColorT* span, int x, int y, unsigned len, unsigned style)
    {
        if (kindOf(style) == GradientKind) {
            GradientStyle& g = m_gradients[indexOf(style)];
            GradientSpanGenerator<ColorT> generator(*g.interpolator, *g.shape, *g.table, g.d1, g.d2);
            generator.generate(span, x, y, len);
            return;
        }
        auto it = m_samplers.begin();
        std::advance(it, std::ptrdiff_t(indexOf(style)));
        it->generator.generate(span, x, y, len);
    }

    // What a style number stands for (for checks).
    Kind kindOf(unsigned style) const { return Kind(m_ids[style] >> 16); }
    std::size_t indexOf(unsigned style) const { return std::size_t(style - (m_ids[style] & 0xFFFFu)); }
    const GradientColorTable<ColorT>& gradientTable(unsigned style) const { return *m_gradients[indexOf(style)].table; }

private:
    struct GradientStyle {
        std::unique_ptr<SpanInterpolatorLinear<8>> interpolator;
        const gradient_polymorphic_wrapper_base* shape = nullptr;
        std::unique_ptr<GradientColorTable<ColorT>> table;
        int d1 = 0;
        int d2 = 1600;
    };
    using View = typename PatternStyle<ColorT>::view_type;
    using Accessor = agg::image_accessor_wrap<View, agg::wrap_mode_repeat, agg::wrap_mode_repeat>;
    using Generator = agg::span_image_filter_rgba_2x2<Accessor, SpanInterpolatorLinear<8>>;
    struct PatternSampler {
        PatternSampler(PatternStyle<ColorT>& record, const trans_affine& m)
            : accessor(record.view), interpolator(m), generator(accessor, interpolator, record.filter)
        {
        }
        PatternSampler(const PatternSampler&) = delete;
        PatternSampler& operator=(const PatternSampler&) = delete;
        Accessor accessor;
        SpanInterpolatorLinear<8> interpolator;
        Generator generator;
    };

    std::uint32_t makeId(Kind kind, std::size_t kindCount) const
    {
        return (std::uint32_t(kind) << 16) | (std::uint32_t(m_ids.size() - kindCount) & 0xFFFFu);
    }

    std::vector<std::uint32_t> m_ids;
    std::vector<ColorT> m_colors;
    std::vector<GradientStyle> m_gradients;
    std::list<PatternStyle<ColorT>> m_records;
    std::list<PatternSampler> m_samplers;
    bool m_premultiply;
};

// The compound scanline loop: a scanline with one style is drawn directly;
// with several, each style's colours are added into a mix buffer weighted
// by that style's coverage, and the mix is blended in with full cover.
template <class Rasterizer, class ScanlineAA, class ScanlineBin, class BaseRenderer, class SpanAllocator,
          class StyleHandler>
void renderCompound(Rasterizer& ras, ScanlineAA& slAA, ScanlineBin& slBin, BaseRenderer& ren, SpanAllocator& alloc,
                    StyleHandler& styles)
{
    using color_type = typename BaseRenderer::color_type;
    if (!ras.rewind_scanlines())
        return;
    const int minX = ras.min_x();
    const unsigned len = unsigned(ras.max_x() - minX + 2);
    slAA.reset(minX, ras.max_x());
    slBin.reset(minX, ras.max_x());
    color_type* colorSpan = alloc.allocate(len * 2);
    color_type* mix = colorSpan + len;

    unsigned numStyles = 0;
    while ((numStyles = ras.sweep_styles()) > 0) {
        if (numStyles == 1) {
            if (!ras.sweep_scanline(slAA, 0))
                continue;
            const unsigned style = ras.style(0);
            if (styles.is_solid(style)) {
                agg::render_scanline_aa_solid(slAA, ren, styles.color(style));
                continue;
            }
            auto span = slAA.begin();
            for (unsigned n = slAA.num_spans(); n; --n, ++span) {
                styles.generate_span(colorSpan, span->x, slAA.y(), unsigned(span->len), style);
                ren.blend_color_hspan(span->x, slAA.y(), unsigned(span->len), colorSpan, span->covers);
            }
            continue;
        }
        if (!ras.sweep_scanline(slBin, -1))
            continue;
        {
            auto span = slBin.begin();
            for (unsigned n = slBin.num_spans(); n; --n, ++span)
                std::memset(static_cast<void*>(mix + (span->x - minX)), 0, unsigned(span->len) * sizeof(color_type));
        }
        for (unsigned i = 0; i < numStyles; ++i) {
            const unsigned style = ras.style(i);
            const bool solid = styles.is_solid(style);
            if (!ras.sweep_scanline(slAA, int(i)))
                continue;
            auto span = slAA.begin();
            for (unsigned n = slAA.num_spans(); n; --n, ++span) {
                color_type* colors = mix + (span->x - minX);
                const auto* covers = span->covers;
                unsigned count = unsigned(span->len);
                if (solid) {
                    const color_type c = styles.color(style);
                    for (; count; --count)
                        (colors++)->add(c, *covers++);
                } else {
                    styles.generate_span(colorSpan, span->x, slAA.y(), count, style);
                    const color_type* generated = colorSpan;
                    for (; count; --count)
                        (colors++)->add(*generated++, *covers++);
                }
            }
        }
        auto span = slBin.begin();
        for (unsigned n = slBin.num_spans(); n; --n, ++span)
            ren.blend_color_hspan(span->x, slBin.y(), unsigned(span->len), mix + (span->x - minX), nullptr,
                                  agg::cover_full);
    }
}

namespace render_detail {

// Fills a branching graphic. `rect` is the target rectangle the paths must
// overlap, `box` the rasteriser's clip box (within the target, x, y >= 0).
// `fillTransform` is the renderer's or the graphic's, before any variable.
// Paths beyond `batchLimit` styles are filled one by one, each in a pass
// of its own, because style numbers are 16-bit.
template <class Kind>
void compoundFill(typename Kind::renderer_base_type& base, typename Kind::span_allocator_type& alloc,
                  const bounds_d& rect, const bounds_d& box, const Graphic& g, const trans_affine& T,
                  const MaterialFill& effective, const trans_affine& fillTransform, bool premultiply,
                  std::size_t batchLimit = std::size_t(CompoundRasterizer<>::MaxStyle) + 1)
{
    using color_type = typename Kind::color_type;
    using List = CompoundStyleList<color_type>;
    if (batchLimit == 0)
        batchLimit = 1;

    const ColorVariable* colorVar = g.variableIfExists<Color>("color", PathComponent);
    const MaterialFillVariable* fillVar = g.variableIfExists<MaterialFill>("fill", PathComponent);
    const TransformVariable* transformVar = g.variableIfExists<trans_affine>("transform", PathComponent);
    const trans_affine D = effective.defaultTransform(g.bounds);
    const trans_affine identity;
    const trans_affine deviceInverse = T.inverted();
    const agg::trans_affine toDevice(T);

    auto zero = [](const trans_affine& m) {
        return std::fabs(m.sx) <= 1e-14 && std::fabs(m.shy) <= 1e-14 && std::fabs(m.shx) <= 1e-14 &&
               std::fabs(m.sy) <= 1e-14 && std::fabs(m.tx) <= 1e-14 && std::fabs(m.ty) <= 1e-14;
    };

    auto ras = std::make_unique<CompoundRasterizer<>>();
    auto list = std::make_unique<List>(premultiply);
    ScanlineU8 slAA;
    agg::scanline_bin slBin;
    auto startPass = [&]() {
        ras = std::make_unique<CompoundRasterizer<>>();
        ras->clip_box(box.x1, box.y1, box.x2, box.y2);
        // A path carries its merged holes as further contours running the
        // same way as its outline; under the non-zero rule they would be
        // covered twice and filled. Even-odd keeps them empty, as the
        // path-by-path fill does.
        ras->filling_rule(agg::fill_even_odd);
        list = std::make_unique<List>(premultiply);
    };
    startPass();
    std::size_t styled = 0;

    for (std::size_t i = 0; i < g.paths.size(); ++i) {
        const Path& path = g.paths[i];
        if (!path.orientation || path.segments.empty())
            continue;
        const bounds_d pb = T.mapBounds(path.bounds);
        if (!pb.isValid() || !(pb.x1 < rect.x2 && pb.x2 > rect.x1 && pb.y1 < rect.y2 && pb.y2 > rect.y1))
            continue;

        MaterialFill W = effective;
        trans_affine F = fillTransform;
        if (fillVar && !fillVar->value(i).inherit) {
            W = fillVar->value(i);
            if (transformVar)
                F = transformVar->value(i);
            if (zero(F))
                F = W.defaultTransform(path.bounds);
        } else if (zero(F)) {
            F = D;
        }
        // Types beyond the known ones draw nothing, as "none" does.
        if (W.type == NoFill || W.type < ColorFill || W.type > NoFill)
            continue;

        // Past the limit every path gets a pass of its own.
        if (styled >= batchLimit) {
            renderCompound(*ras, slAA, slBin, base, alloc, *list);
            startPass();
        }

        if (path.merged) {
            list->addSolidStyle(color_type(0, 0, 0, 0));
        } else if (W.type == PatternFill) {
            if (!list->addPatternStyle(W.pattern, F.inverted(), deviceInverse))
                continue;
        } else if (W.type == GradientFill) {
            Gradient gradient = W.gradient;
            if (gradient.type >= Gradient::AlongStroke)
                gradient.type = Gradient::Linear;
            list->addGradientStyle(gradient, deviceInverse * F.inverted());
        } else {
            Color c = W.color;
            if (colorVar && !colorVar->value(i).inherit)
                c = colorVar->value(i);
            list->addSolidStyle(preparedColor<color_type>(c, premultiply));
        }

        VertexPath vertices;
        PathConverter::pathToAgg(path, vertices, identity, true);
        agg::conv_transform<VertexPath, const agg::trans_affine> mapped(vertices, toDevice);
        agg::conv_curve<agg::conv_transform<VertexPath, const agg::trans_affine>> curves(mapped);
        const int n = int(list->size()) - 1;
        ras->styles(n, -1);
        ras->add_path(curves, 0);
        ++styled;
    }
    renderCompound(*ras, slAA, slBin, base, alloc, *list);
}

} // namespace render_detail

} // namespace krel
