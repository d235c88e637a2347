#pragma once
// The paint routes of the pipeline besides solid colours: gradient spans,
// pattern spans and image strips along or across strokes. These are the
// entry points the pipeline calls (the strips, renderStrokeStrips, live in
// stroke_strips.h).

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "kernel/render/gradient_span.h"
#include "kernel/render/pattern_span.h"
#include "kernel/render/axis_rect_fill.h"
#include "kernel/render/render_types.h"
#include "kernel/render/row_copy.h"
#include "kernel/render/span_interpolator.h"
#include "kernel/render/stroke_strips.h"

#include <agg_image_accessors.h>
#include <agg_renderer_scanline.h>
#include <agg_span_image_filter_rgba.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace krel {

class Graphic;

// Paints the rasteriser's content with the gradient; `matrix` maps target
// pixels to gradient unit space.
template <class Rasterizer, class Scanline, class RendererBase, class SpanAllocator>
void renderGradientFill(Rasterizer& ras, Scanline& sl, RendererBase& base, SpanAllocator& alloc,
                        const Gradient& gradient, const trans_affine& matrix, bool premultiply)
{
    using color_type = typename RendererBase::color_type;
    const gradient_polymorphic_wrapper_base* shape = GradientSpanFactory::spanAdapter(gradient);
    const GradientColorTable<color_type> table(gradient, gradientTableRequest(gradient), premultiply);
    SpanInterpolatorLinear<8> interpolator(gradientInterpolatorMatrix(matrix));
    GradientSpanGenerator<color_type> generator(interpolator, *shape, table, 0, 1600);
    agg::render_scanlines_aa(ras, sl, base, alloc, generator);
}

// Paints an axis-aligned rectangle with the gradient: the spans the
// rasteriser's scan lines would give (axisRectBlocks), generated and
// blended in the order render_scanlines_aa takes them. Where the gradient
// does not change down the rows, a row whose run is opaque under full
// cover gives its pixels to the other rows of its block, which an opaque
// colour under full cover would overwrite with the same values.
template <class RendererBase, class SpanAllocator>
void renderGradientAxisRect(RendererBase& base, SpanAllocator& alloc, const render_detail::AxisRect& rect,
                            const bounds_d& box, const int* gamma, render_detail::AxisRectScratch& scratch,
                            const Gradient& gradient, const trans_affine& matrix, bool premultiply)
{
    using color_type = typename RendererBase::color_type;
    const gradient_polymorphic_wrapper_base* shape = GradientSpanFactory::spanAdapter(gradient);
    const GradientColorTable<color_type> table(gradient, gradientTableRequest(gradient), premultiply);
    SpanInterpolatorLinear<8> interpolator(gradientInterpolatorMatrix(matrix));
    GradientSpanGenerator<color_type> generator(interpolator, *shape, table, 0, 1600);
    generator.prepare();
    const bool invariant = generator.rowInvariant();
    constexpr std::size_t pixelBytes = RendererBase::pixfmt_type::pix_width;
    render_detail::axisRectBlocks(rect, box.x1, box.y1, box.x2, box.y2, gamma, scratch, [&](int py, int rows,
                                                                                             int px1) {
        const std::vector<unsigned>& runs = scratch.runs;
        // The row of this block whose one run the others copy, if any.
        int source = -1;
        const bool copying = invariant && rows > 1 && runs.size() == 2;
        for (int y = py; y < py + rows; ++y) {
            const bool inside = y >= base.ymin() && y <= base.ymax();
            if (source >= 0) {
                const int x1 = std::max(px1 + int(runs[0]), base.xmin());
                const int x2 = std::min(px1 + int(runs[1]) - 1, base.xmax());
                if (inside && x1 <= x2)
                    render_detail::copyPixelRow(base.ren().pix_ptr(x1, y), base.ren().pix_ptr(x1, source),
                                                std::size_t(x2 - x1 + 1) * pixelBytes);
                continue;
            }
            for (std::size_t k = 0; k < runs.size(); k += 2) {
                const int x = px1 + int(runs[k]);
                const unsigned len = runs[k + 1] - runs[k];
                const agg::int8u* covers = scratch.covers.data() + runs[k];
                color_type* colors = alloc.allocate(len);
                generator.generate(colors, x, y, len);
                base.blend_color_hspan(x, y, int(len), colors, covers, *covers);
                if (copying && inside) {
                    bool overwrites = true;
                    for (unsigned i = 0; i < len && overwrites; ++i)
                        overwrites = covers[i] == agg::cover_full && colors[i].a == color_type::base_mask;
                    if (overwrites)
                        source = y;
                }
            }
        }
    });
}

// Paints the rasteriser's content with the tile; `paintInverse` maps object
// space to pattern space and `deviceInverse` target pixels to object space.
// A tile without texels, or of a format that cannot be brought to the
// pass's four channels, paints nothing.
template <class Rasterizer, class Scanline, class RendererBase, class SpanAllocator>
void renderPatternFill(Rasterizer& ras, Scanline& sl, RendererBase& base, SpanAllocator& alloc, Raster& tile,
                       const trans_affine& paintInverse, const trans_affine& deviceInverse, const Pattern& pattern)
{
    using color_type = typename RendererBase::color_type;
    using View = PatternTileView<color_type>;
    Raster storage;
    const Raster* source = patternTileInFormat(tile, View::format, storage);
    if (!source)
        return;
    row_accessor<unsigned char> rows = source->buffer();
    SpanInterpolatorLinear<8> interpolator(patternSamplingMatrix(paintInverse, deviceInverse, pattern));
    if (pattern.wrapMode() == Pattern::Repeat) {
        PatternBilinearSpan<color_type, false> generator(rows, interpolator);
        agg::render_scanlines_aa(ras, sl, base, alloc, generator);
    } else {
        PatternBilinearSpan<color_type, true> generator(rows, interpolator);
        agg::render_scanlines_aa(ras, sl, base, alloc, generator);
    }
}

} // namespace krel
