#pragma once
// The AGG vocabulary of the renderer: colour types, the four pixel kinds of
// the fill and stroke pipeline, the rasterisers and scanlines. The pixel
// kinds plug the kernel's 2.4-style blenders into AGG's pixel-format
// templates, so that coverage and alpha are mixed with the older, stored
// arithmetic. Every target holds four channels per pixel in memory order
// blue, green, red, alpha.

#include "kernel/geometry/vertex_path.h"
#include "kernel/raster/blenders.h"
#include "kernel/raster/raster.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

namespace krel {

using rgba8 = agg::rgba8;
using rgba16 = agg::rgba16;

// The pipeline's rasteriser: vertices are clipped in double precision
// before they are converted to AGG's fixed point, so that far-away vertices
// never overflow. Its clip box must keep x, y >= 0.
using RasterizerDbl = ScanlineRasterizer<agg::rasterizer_sl_clip_dbl>;
using ScanlineU8 = agg::scanline_u8;

// One pixel kind of the pipeline: colour type, channel scale and the pixel
// format with its blender.
template <class ColorT, class Blender24>
struct PixelKind {
    using color_type = ColorT;
    using blender_type = blend::rgba_adapter<ColorT, Blender24>;
    using pixfmt_type = agg::pixfmt_alpha_blend_rgba<blender_type, row_accessor<unsigned char>>;
    using renderer_base_type = agg::renderer_base<pixfmt_type>;
    using solid_renderer_type = agg::renderer_scanline_aa_solid<renderer_base_type>;
    using span_allocator_type = agg::span_allocator<ColorT>;
    static constexpr double colorScale = double(ColorT::base_mask);
};

using PixelKind8Pre = PixelKind<rgba8, blend::blender_rgba_pre<blend::channel8>>;
using PixelKind16Pre = PixelKind<rgba16, blend::blender_rgba_pre<blend::channel16>>;
using PixelKind8Plain = PixelKind<rgba8, blend::blender_rgba_plain<blend::channel8>>;
// The 16-bit straight kind mixes with the interpolating blender, not the
// plain one of the 8-bit straight kind.
using PixelKind16Plain = PixelKind<rgba16, blend::blender_rgba<blend::channel16>>;

// The pixel format of the selection overlays: a straight colour mixed into
// 8-bit pixels by interpolation.
using OverlayPixfmt =
    agg::pixfmt_alpha_blend_rgba<blend::rgba_adapter<rgba8, blend::blender_rgba<blend::channel8>>,
                                 row_accessor<unsigned char>>;

} // namespace krel
