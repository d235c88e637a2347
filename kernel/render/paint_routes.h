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
#include "kernel/render/render_types.h"
#include "kernel/render/span_interpolator.h"
#include "kernel/render/stroke_strips.h"

#include <agg_image_accessors.h>
#include <agg_renderer_scanline.h>
#include <agg_span_image_filter_rgba.h>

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
