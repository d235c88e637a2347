// Resampling a raster through an affine transform into a new raster or a
// row buffer: QPainter for the smooth and fast filters, AGG's 2x2 image
// filter pipeline (with the kernel's 2.4-style blenders) for the rest.

#include "kernel/raster/blenders.h"
#include "kernel/raster/raster_utilities.h"

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_gray.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>

#include <QPainter>
#include <QTransform>

#include <cmath>

namespace krel {

namespace {

// Fills the weight table for one kernel. The `true` has AGG normalise the weights, so that a
// kernel's samples add up to one and flat areas keep their value. A filter without a case here
// becomes bilinear; transformRaster handles Smooth and Fast itself before it gets this far.
void buildFilter(agg::image_filter_lut& lut, unsigned filter)
{
    switch (filter) {
    case RasterUtilities::Hanning: lut.calculate(agg::image_filter_hanning(), true); break;
    case RasterUtilities::Hamming: lut.calculate(agg::image_filter_hamming(), true); break;
    case RasterUtilities::Hermite: lut.calculate(agg::image_filter_hermite(), true); break;
    case RasterUtilities::Quadric: lut.calculate(agg::image_filter_quadric(), true); break;
    case RasterUtilities::Bicubic: lut.calculate(agg::image_filter_bicubic(), true); break;
    case RasterUtilities::Kaiser: lut.calculate(agg::image_filter_kaiser(6.33), true); break;
    case RasterUtilities::Catrom: lut.calculate(agg::image_filter_catrom(), true); break;
    case RasterUtilities::Mitchell: lut.calculate(agg::image_filter_mitchell(1.0 / 3.0, 1.0 / 3.0), true); break;
    case RasterUtilities::Spline16: lut.calculate(agg::image_filter_spline16(), true); break;
    case RasterUtilities::Spline36: lut.calculate(agg::image_filter_spline36(), true); break;
    case RasterUtilities::Gaussian: lut.calculate(agg::image_filter_gaussian(), true); break;
    case RasterUtilities::Bessel: lut.calculate(agg::image_filter_bessel(), true); break;
    case RasterUtilities::Sinc: lut.calculate(agg::image_filter_sinc(3.0), true); break;
    case RasterUtilities::Lanczos: lut.calculate(agg::image_filter_lanczos(3.0), true); break;
    case RasterUtilities::Blackman: lut.calculate(agg::image_filter_blackman(3.0), true); break;
    default: lut.calculate(agg::image_filter_bilinear(), true); break;
    }
}

// Draws the source rectangle `bounds` as a polygon: its corners go forward through `transform`,
// the rasterizer finds the covered destination pixels, and the span generator maps each of those
// back to the source for its filtered colour. SrcPixFmt only reads; DstPixFmt carries the blender
// that mixes colour and coverage into the destination.
template <class SrcPixFmt, class DstPixFmt, template <class, class> class SpanGen>
void renderPipeline(Raster& source, row_accessor<unsigned char>& destination, const trans_affine& transform,
                    const bounds_i& bounds, unsigned filter)
{
    using color_type = typename SrcPixFmt::color_type;
    agg::trans_affine inverse(transform);
    // Spans run along destination rows and ask where each pixel came from, so they need the
    // reverse map: under a scale of 2, destination x 10 reads near source x 5. Inverting divides
    // by the determinant, which toBuffer has already found to be finite and not zero.
    inverse.invert();
    agg::span_interpolator_linear<> interpolator(inverse);

    agg::rendering_buffer srcBuffer(source.pixelData(), source.width(), source.height(), int(source.scanWidth()));
    SrcPixFmt srcPixels(srcBuffer);
    // Samples past the edge repeat the nearest edge pixel, so filtering at the border never reads
    // outside the source buffer. Soft edges come from the polygon's coverage instead.
    agg::image_accessor_clone<SrcPixFmt> accessor(srcPixels);

    agg::image_filter_lut lut;
    buildFilter(lut, filter);
    // The 2x2 generators weigh only the four source pixels around a point, whichever kernel filled
    // the table; wider kernels contribute just their central part.
    SpanGen<agg::image_accessor_clone<SrcPixFmt>, agg::span_interpolator_linear<>> spans(accessor, interpolator, lut);
    agg::span_allocator<color_type> allocator;

    DstPixFmt dstPixels(destination);
    agg::renderer_base<DstPixFmt> renderer(dstPixels);

    // Clipping in doubles keeps mapped corners far outside the buffer (or
    // the empty bounds) within the rasterizer's fixed-point range.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    rasterizer.clip_box(0, 0, destination.width(), destination.height());
    // Corners in order round the rectangle, in source pixels. x2 and y2 are outer edges, so 0, 0,
    // width, height covers the whole image.
    const double xs[4] = {double(bounds.x1), double(bounds.x2), double(bounds.x2), double(bounds.x1)};
    const double ys[4] = {double(bounds.y1), double(bounds.y1), double(bounds.y2), double(bounds.y2)};
    for (int i = 0; i < 4; ++i) {
        double x = xs[i];
        double y = ys[i];
        transform.transform(&x, &y);
        if (i == 0)
            rasterizer.move_to_d(x, y);
        else
            rasterizer.line_to_d(x, y);
    }
    rasterizer.close_polygon();
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa(rasterizer, scanline, renderer, allocator, spans);
}

// Checks the arguments, then picks pixel formats and blenders for renderPipeline. `Pre` chooses
// the premultiplied family of destination blenders. Every early return leaves the destination as
// it was.
template <bool Pre>
void toBuffer(Raster* source, row_accessor<unsigned char>& destination, const trans_affine& transform,
              const bounds_i& bounds, unsigned filter)
{
    if (!source || !source->pixelData() || !destination.buf() || destination.stride() <= 0)
        return;
    // A zero determinant, such as from a scale of 0 on one axis, has no inverse. The translation
    // plays no part in the determinant, so tx and ty need their own test.
    const double det = transform.determinant();
    if (!std::isfinite(det) || det == 0.0 || !std::isfinite(transform.tx) || !std::isfinite(transform.ty))
        return;
    using namespace blend;
    using rgba8b = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba8, order_bgra>, agg::rendering_buffer>;
    using rgba16b = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba16, order_bgra>, agg::rendering_buffer>;
    using gray8b = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray8>, agg::rendering_buffer>;
    using gray16b = agg::pixfmt_alpha_blend_gray<agg::blender_gray<agg::gray16>, agg::rendering_buffer>;
    using b8 = std::conditional_t<Pre, blender_rgba_pre<channel8>, blender_rgba<channel8>>;
    using b16 = std::conditional_t<Pre, blender_rgba_pre<channel16>, blender_rgba<channel16>>;
    using g8 = std::conditional_t<Pre, blender_gray_pre<channel8>, blender_gray<channel8>>;
    using g16 = std::conditional_t<Pre, blender_gray_pre<channel16>, blender_gray<channel16>>;
    using rgba8d = agg::pixfmt_alpha_blend_rgba<rgba_adapter<agg::rgba8, b8>, agg::rendering_buffer>;
    using rgba16d = agg::pixfmt_alpha_blend_rgba<rgba_adapter<agg::rgba16, b16>, agg::rendering_buffer>;
    using gray8d = agg::pixfmt_alpha_blend_gray<gray_adapter<agg::gray8, g8>, agg::rendering_buffer>;
    using gray16d = agg::pixfmt_alpha_blend_gray<gray_adapter<agg::gray16, g16>, agg::rendering_buffer>;

    // At 4 bytes a pixel, a destination 100 wide needs a stride of at least 400. Strides of zero
    // or less were refused above, so the cast to an unsigned type cannot wrap.
    const unsigned pitch = source->pitch();
    // Rows of the destination must hold its width in the source's pixels.
    if (std::size_t(destination.stride()) < std::size_t(destination.width()) * pitch)
        return;
    // The destination is drawn in the source's format, with no conversion, so the caller's buffer
    // must have the same pixel layout.
    switch (source->format()) {
    case RGBA8:
        renderPipeline<rgba8b, rgba8d, agg::span_image_filter_rgba_2x2>(*source, destination, transform, bounds, filter);
        break;
    case RGBA16:
        renderPipeline<rgba16b, rgba16d, agg::span_image_filter_rgba_2x2>(*source, destination, transform, bounds,
                                                                          filter);
        break;
    case Gray8:
        renderPipeline<gray8b, gray8d, agg::span_image_filter_gray_2x2>(*source, destination, transform, bounds, filter);
        break;
    case Gray16:
        renderPipeline<gray16b, gray16d, agg::span_image_filter_gray_2x2>(*source, destination, transform, bounds,
                                                                         filter);
        break;
    default:
        // Three-channel rasters are not drawn.
        break;
    }
}

} // namespace

// `transform` takes source pixels to destination pixels and `bounds` is in source pixels; the
// source's document position is not applied here.
void RasterUtilities::transformRasterToBuffer(Raster* source, row_accessor<unsigned char>& destination,
                                              const trans_affine& transform, const bounds_i& bounds,
                                              RasterFilter filter)
{
    toBuffer<false>(source, destination, transform, bounds, filter);
}

// Same mapping as transformRasterToBuffer, but with the premultiplied blenders. The source's own
// premultiplied flag is not consulted.
void RasterUtilities::transformRasterToBuffer_pre(Raster* source, row_accessor<unsigned char>& destination,
                                                  const trans_affine& transform, const bounds_i& bounds,
                                                  RasterFilter filter)
{
    toBuffer<true>(source, destination, transform, bounds, filter);
}

// Returns a new raster that the caller owns, never null, though it may be empty. Its position is
// the top left of the drawn area in the transform's output space.
Raster* RasterUtilities::transformRaster(Raster* source, const trans_affine& transform, const bounds_i& clip,
                                         RasterFilter filter)
{
    if (!source)
        return new Raster();
    // Footprint: mapped bounds, each axis in order, widened to whole numbers.
    const bounds_d mapped = transform.mapBounds(source->bounds());
    // For example, mapped x values of 10.4 and 2.3 give 2 and 11, a result nine columns wide.
    double fx1 = std::floor(std::min(mapped.x1, mapped.x2));
    double fy1 = std::floor(std::min(mapped.y1, mapped.y2));
    double fx2 = std::ceil(std::max(mapped.x1, mapped.x2));
    double fy2 = std::ceil(std::max(mapped.y1, mapped.y2));
    // A clip with either axis reversed means no clip at all. Equal edges still count as a clip,
    // one of zero size.
    const bool clipped = clip.x1 <= clip.x2 && clip.y1 <= clip.y2;
    if (clipped) {
        fx1 = std::max(fx1, double(clip.x1));
        fy1 = std::max(fy1, double(clip.y1));
        fx2 = std::min(fx2, double(clip.x2));
        fy2 = std::min(fy2, double(clip.y2));
        if (fx2 < fx1 || fy2 < fy1) {
            // Disjoint: nothing to draw, and no giant allocation either.
            auto* none = new Raster(0, 0, source->format(), Color(false));
            none->setIsPremultiplied(source->isPremultiplied());
            none->position = point_d(clip.x1, clip.y1);
            return none;
        }
    } else if (source->isNull() || !std::isfinite(fx2 - fx1) || !std::isfinite(fy2 - fy1)) {
        return new Raster();
    }
    // The floor at zero keeps a negative extent from turning into a huge unsigned size.
    const unsigned w = unsigned(std::max(0, detail::truncToInt(fx2 - fx1)));
    const unsigned h = unsigned(std::max(0, detail::truncToInt(fy2 - fy1)));
    auto* result = new Raster(w, h, source->format(), Color(false));
    result->setIsPremultiplied(source->isPremultiplied());
    result->position = point_d(fx1, fy1);
    if (source->isNull() || result->isNull())
        return result;

    // Source pixel (u, v) lands at M(position + (u, v)) - (X1, Y1).
    const point_d origin = transform.map(source->position);
    // The linear part stays as it is; only the translation takes in the two positions. With a
    // scale of 2, a source at x 10 and fx1 at 24, origin.x is 20 and the shift is -4, so source
    // column 3 lands on column 2.
    trans_affine pixelMap(transform.sx, transform.shy, transform.shx, transform.sy, origin.x - fx1, origin.y - fy1);

    if (filter == Smooth || filter == Fast) {
        // Only `target` is painted but `result` is returned, so this branch depends on the image
        // sharing the raster's own pixels.
        QImage target = result->toQImage();
        const Raster& src = *source;
        const QImage image = src.toQImage();
        if (target.isNull() || image.isNull())
            return result;
        // Declared after `target`, so the painter ends before the image it paints on is destroyed,
        // on return too.
        QPainter painter(&target);
        // Fast keeps the painter's default hints, which pick the nearest pixel and leave edges
        // hard.
        if (filter == Smooth)
            painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        // QTransform takes its terms row by row, so shy comes second and shx third. `false`
        // replaces the painter's transform instead of combining with it.
        painter.setTransform(QTransform(pixelMap.sx, pixelMap.shy, pixelMap.shx, pixelMap.sy, pixelMap.tx,
                                        pixelMap.ty),
                             false);
        painter.drawImage(QPointF(0, 0), image);
        return result;
    }
    // The pipeline blends over what the buffer already holds, so the result is cleared first. If
    // the map has no inverse, this cleared raster is what the caller gets.
    result->clear();
    // Bounds start at 0, 0 because pixelMap already includes the source's position.
    transformRasterToBuffer_pre(source, result->buffer(), pixelMap,
                                bounds_i(0, 0, int(source->width()), int(source->height())), filter);
    return result;
}

} // namespace krel
