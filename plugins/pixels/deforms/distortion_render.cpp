/*
 * Redraws an RGBA8 raster in place through a coordinate mapping, sampling a copy of its old pixels
 * with AGG's bilinear filter. Colours are premultiplied before sampling and divided back
 * afterwards, because mixing straight colours would let transparent pixels tint their neighbours.
 * A separate check tells whether data came from a raster output port, which
 * CentredRasterDeformNode asks before casting.
 */
#include "plugins/pixels/deforms/distortion_render.h"

#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include "kernel/raster/premultiply.h"
#include "kernel/raster/raster.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_trans.h>

namespace krel::pixels::distortion {

void resample(Raster* output, const bounds_i& inputRegion, const AnyTransform& transform)
{
    if (!output || output->isNull() || output->format() != RGBA8 || !transform.apply)
        return;
    using Pixfmt = agg::pixfmt_bgra32_pre;
    const unsigned W = output->width();
    const unsigned H = output->height();

    // Samples are read from this copy, since the output is cleared and overwritten below.
    Raster source(*output);
    // Only inputRegion is converted. Pixels outside it are sampled as they are, so they should
    // already be valid premultiplied values, such as fully transparent ones.
    if (const bgra8_view v = regionViewOf<bgra8_view>(source, inputRegion); v.width() > 0)
        concurrentPremultiply(v);
    source.setIsPremultiplied(true);

    agg::row_accessor<agg::int8u> dstBuffer(output->pixelData(), W, H, int(output->scanWidth()));
    Pixfmt dstFormat(dstBuffer);
    agg::renderer_base<Pixfmt> base(dstFormat);
    base.clip_box(0, 0, int(W) - 1, int(H) - 1);

    agg::row_accessor<agg::int8u> srcBuffer(source.pixelData(), W, H, int(source.scanWidth()));
    Pixfmt srcFormat(srcBuffer);
    using Accessor = agg::image_accessor_clip<Pixfmt>;
    // Positions outside the source read as transparent, so a mapping may point beyond the edges.
    Accessor accessor(srcFormat, agg::rgba8(0, 0, 0, 0));

    // The bilinear weights as they are, as the perspective deform fills
    // them: a pixel sampled at its own centre keeps its value.
    agg::image_filter_lut filter;
    filter.calculate(agg::image_filter_bilinear(), false);
    using Interpolator = agg::span_interpolator_trans<AnyTransform, 8>;
    // The mapping goes from output to source: one that returns x + 10 moves the picture 10 pixels
    // to the left. The interpolator refers to this local copy, which must outlive the drawing.
    AnyTransform mapping = transform;
    Interpolator interpolator(mapping);
    agg::span_image_filter_rgba_2x2<Accessor, Interpolator> generator(accessor, interpolator, filter);
    // Pixel 3 is mapped from its centre, 3.5, and the filter takes the 0.5 off again, so an
    // identity mapping lands exactly on source pixel 3.
    generator.filter_offset(0.5, 0.5);

    // The kernel's rasteriser: AGG's shifts negative covers left.
    ScanlineRasterizer<> rasterizer;
    rasterizer.clip_box(0, 0, W, H);
    rasterizer.move_to_d(0, 0);
    rasterizer.line_to_d(W, 0);
    rasterizer.line_to_d(W, H);
    rasterizer.line_to_d(0, H);
    rasterizer.close_polygon();

    output->clear();
    agg::span_allocator<agg::rgba8> allocator;
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa(rasterizer, scanline, base, allocator, generator);
    output->setIsPremultiplied(true);
    concurrentDemultiply(rasterView<bgra8_view>(*output));
    output->setIsPremultiplied(false);
}

bool isUpstreamRaster(const void* data, const NodeCache* cache)
{
    if (!data || !cache || !cache->node())
        return false;
    // The match is by address, not by content, and the first port holding this data decides the
    // answer.
    for (Port* port : cache->node()->dataOutputPorts())
        if (port && cache->data(port->id(), 0) == data)
            return port->dataType() == 1;
    return false;
}

} // namespace krel::pixels::distortion
