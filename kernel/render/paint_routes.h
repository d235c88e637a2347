#pragma once
// The paint routes of the pipeline besides solid colours: gradient spans,
// pattern spans and image strips along or across strokes. These are the
// entry points the pipeline calls; their span generators are not part of
// the kernel yet, so for now they leave the target untouched.

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "kernel/render/render_types.h"

namespace krel {

class Graphic;

// Paints the rasteriser's content with the gradient; `matrix` maps target
// pixels to gradient space.
template <class Rasterizer, class Scanline, class RendererBase, class SpanAllocator>
void renderGradientFill(Rasterizer&, Scanline&, RendererBase&, SpanAllocator&, const Gradient&,
                        const trans_affine& /*matrix*/, bool /*premultiply*/)
{
}

// Paints the rasteriser's content with the tile; `paintInverse` maps object
// space to pattern space and `deviceInverse` target pixels to object space.
template <class Rasterizer, class Scanline, class RendererBase, class SpanAllocator>
void renderPatternFill(Rasterizer&, Scanline&, RendererBase&, SpanAllocator&, Raster& /*tile*/,
                       const trans_affine& /*paintInverse*/, const trans_affine& /*deviceInverse*/,
                       const Pattern&)
{
}

// Lays the stroke fill's strips along or across the graphic's segments.
template <class RendererBase>
void renderStrokeStrips(const Material&, const Graphic&, const trans_affine& /*transform*/, double /*scale*/,
                        RendererBase&, bool /*premultiply*/, PixelFormat)
{
}

} // namespace krel
