/*
 * Warps a raster by letting a noise-driven interpolator choose where each destination pixel
 * samples the source. Evaluation fetches the mask, sets up the generator, enlarges the input by a
 * margin and warps the result against a copy of itself. Drawing goes through AGG in horizontal
 * strips that may run in parallel, each writing its own rows. A mask limits the work to its
 * overlap with the picture, and three-channel input takes a detour through four channels.
 */
#include "plugins/standard/nodes/raster_noise_deform_node.h"

#include "plugins/standard/nodes/noise_span_interpolator.h"

#include "studio/evaluation/node_cache.h"
#include "studio/nodes/noise_node_features.h"

#include "kernel/noise/noise_generator.h"
#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"
#include "kernel/render/scanline_rasterizer.h"

#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_gray.h>
#include <agg_span_image_filter_rgba.h>

#include <QList>

#include <cmath>
#include <cstring>
#include <memory>

namespace krel::standard {

const QByteArray RasterNoiseDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.noise_deform");

namespace {

using NoiseBgra8 = agg::pixfmt_alpha_blend_rgba<agg::blender_rgba_pre<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>;
using NoiseGray8 = agg::pixfmt_alpha_blend_gray<agg::blender_gray_pre<agg::gray8>, agg::rendering_buffer>;

// AGG's premultiplied blending of 16-bit channels with the products formed
// in unsigned arithmetic: AGG's own multiplies two 16-bit values as int,
// which overflows for bright pixels. The results are the ones AGG means.
inline std::uint16_t noiseMultiply16(std::uint32_t a, std::uint32_t b)
{
    // Rounded division of the product by 65535 without a divide. The largest case still fits 32
    // bits: 65535 * 65535 + 32768 = 4294868993, and adding its upper half, 65534, gives
    // 4294934527, which shifts down to 65535. Both operands must therefore stay within 16 bits.
    const std::uint32_t t = a * b + 0x8000u;
    return std::uint16_t(((t >> 16) + t) >> 16);
}

inline std::uint16_t noiseCover16(std::uint32_t a, agg::cover_type cover)
{
    // Widens the 8-bit cover by repeating its byte, so 255 becomes 65535 and leaves the value
    // unchanged, while 128 becomes 32896.
    return noiseMultiply16(a, (std::uint32_t(cover) << 8) | cover);
}

// Premultiplied "over": the old value p is reduced by alpha and q is added whole. With p = 40000,
// q = 20000 and a = 32768, the product is 20000 and the result 40000. As q is premultiplied it
// must not exceed a, or the sum can pass 65535 and wrap in the cast.
inline std::uint16_t noisePrelerp16(std::uint32_t p, std::uint32_t q, std::uint32_t a)
{
    return std::uint16_t(p + q - noiseMultiply16(p, a));
}

// Supplies the two blend_pix forms that AGG's pixel format calls. They hide any base-class
// function of that name, so both must be declared here.
struct NoiseBlenderBgra16 : agg::conv_rgba_pre<agg::rgba16, agg::order_bgra> {
    using color_type = agg::rgba16;
    using order_type = agg::order_bgra;
    using value_type = color_type::value_type;
    using calc_type = color_type::calc_type;
    using long_type = color_type::long_type;

    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha,
                          agg::cover_type cover)
    {
        // Colour and alpha are scaled by the same cover, which keeps the pixel premultiplied
        // before it is blended.
        blend_pix(p, noiseCover16(cr, cover), noiseCover16(cg, cover), noiseCover16(cb, cover),
                  noiseCover16(alpha, cover));
    }
    static void blend_pix(value_type* p, value_type cr, value_type cg, value_type cb, value_type alpha)
    {
        p[order_type::R] = noisePrelerp16(p[order_type::R], cr, alpha);
        p[order_type::G] = noisePrelerp16(p[order_type::G], cg, alpha);
        p[order_type::B] = noisePrelerp16(p[order_type::B], cb, alpha);
        // Alpha is both the added value and the weight, giving p + a - p * a, so an opaque source
        // makes the pixel opaque.
        p[order_type::A] = noisePrelerp16(p[order_type::A], alpha, alpha);
    }
};

// The grey pixel stores no alpha. The source alpha only decides how much of the old value remains.
struct NoiseBlenderGray16 {
    using color_type = agg::gray16;
    using value_type = color_type::value_type;
    using calc_type = color_type::calc_type;
    using long_type = color_type::long_type;

    static void blend_pix(value_type* p, value_type cv, value_type alpha, agg::cover_type cover)
    {
        blend_pix(p, noiseCover16(cv, cover), noiseCover16(alpha, cover));
    }
    static void blend_pix(value_type* p, value_type cv, value_type alpha) { *p = noisePrelerp16(*p, cv, alpha); }
};

using NoiseBgra16 = agg::pixfmt_alpha_blend_rgba<NoiseBlenderBgra16, agg::rendering_buffer>;
using NoiseGray16 = agg::pixfmt_alpha_blend_gray<NoiseBlenderGray16, agg::rendering_buffer>;

// Rows [top, bottom) of the destination.
struct NoiseRowStrip {
    int top = 0;
    int bottom = 0;
};

// The kernel's strip rule (see subdivideViews) on rows alone.
QList<NoiseRowStrip> noiseRowStrips(unsigned width, unsigned height)
{
    QList<NoiseRowStrip> strips;
    // Widened to 64 bits so that width times height cannot overflow in the size test.
    const std::int64_t h = std::int64_t(height);
    const int threads = stripThreadCount();
    if (std::int64_t(width) * h < 10000 || threads <= 1) {
        strips.append({0, int(h)});
        return strips;
    }
    // Leaves two threads out of the count but keeps at least one strip. With 8 threads and 100
    // rows, n is 6 and s is 16, giving five strips of 16 rows and a last one from 80 to 100.
    const std::int64_t n = std::max(1, threads - 2);
    const std::int64_t s = h / n;
    for (std::int64_t k = 0; k + 1 < n; ++k)
        strips.append({int(k * s), int((k + 1) * s)});
    // The last strip takes the remainder of the division. With fewer rows than strips, s is 0, the
    // earlier strips are empty and this one covers everything.
    strips.append({int((n - 1) * s), int(h)});
    return strips;
}

// The bilinear weights without normalisation: a sample on its own pixel
// still gives its right and lower neighbours 64/16384 each. Built once per
// pass and only read by its strips.
struct NoiseFilterTable {
    NoiseFilterTable() { lut.calculate(agg::image_filter_bilinear(), false); }
    agg::image_filter_lut lut;
};

// The clip rectangle of a pass in destination pixels; `whole` for all of
// the destination.
struct NoiseClip {
    // While this is true the four coordinates are ignored.
    bool whole = true;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};

// Draws the warped source into d, one strip at a time. The source buffer is described with d's
// width and height, so both rasters must have the same size and pixel format, which evalNoise
// checks. They must also be separate pixel buffers, since strips read source rows that other
// strips may be writing in d.
template <class Pixfmt, template <class, class> class SpanFilter, class Interpolator>
void renderNoiseRows(Raster* d, const Raster* s, const Interpolator& prototype, const NoiseClip& clip,
                     const typename Pixfmt::color_type& background)
{
    NoiseFilterTable table;
    const unsigned W = d->width();
    const unsigned H = d->height();
    const QList<NoiseRowStrip> strips = noiseRowStrips(W, H);
    // Everything AGG changes while drawing is created inside the lambda, so strips share just the
    // read-only inputs and the destination, where their rows do not overlap.
    auto renderStrip = [&](const NoiseRowStrip& strip) {
        double cx1 = 0.0;
        double cy1 = strip.top;
        double cx2 = W;
        double cy2 = strip.bottom;
        if (!clip.whole) {
            cx1 = clip.x1;
            cx2 = clip.x2;
            cy1 = std::max(cy1, clip.y1);
            cy2 = std::min(cy2, clip.y2);
        }
        // Drops strips left empty by the clip or by the row division.
        if (!(cy1 < cy2) || !(cx1 < cx2))
            return;
        agg::rendering_buffer dstBuffer(d->pixelData(), W, H, int(d->scanWidth()));
        Pixfmt dstFormat(dstBuffer);
        agg::renderer_base<Pixfmt> base(dstFormat);
        // The source is only read; AGG's buffer type wants writable rows.
        agg::rendering_buffer srcBuffer(const_cast<unsigned char*>(s->pixelData()), W, H, int(s->scanWidth()));
        Pixfmt srcFormat(srcBuffer);
        using Accessor = agg::image_accessor_clip<Pixfmt>;
        // Samples that fall outside the source return `background`, which is transparent black or
        // zero grey for the callers here.
        Accessor accessor(srcFormat, background);
        // Each strip works on its own copy because AGG updates the interpolator as it walks a
        // span. The generator behind its pointer is still shared.
        Interpolator interpolator = prototype;
        SpanFilter<Accessor, Interpolator> filter(accessor, interpolator, table.lut);
        ScanlineRasterizer<agg::rasterizer_sl_clip_int> rasterizer;
        // The polygon below is the whole raster in every strip. The clip box alone confines a
        // strip to its rows, so neighbouring strips see the same outline.
        rasterizer.clip_box(cx1, cy1, cx2, cy2);
        rasterizer.move_to_d(0, 0);
        rasterizer.line_to_d(W, 0);
        rasterizer.line_to_d(W, H);
        rasterizer.line_to_d(0, H);
        rasterizer.close_polygon();
        agg::scanline_u8 scanline;
        agg::span_allocator<typename Pixfmt::color_type> allocator;
        agg::render_scanlines_aa(rasterizer, scanline, base, allocator, filter);
    };
    // A single strip runs directly on the calling thread. Otherwise the map has to finish before
    // this function returns, since the lambda refers to local variables such as the filter table.
    if (strips.size() == 1)
        renderStrip(strips.first());
    else
        blockingStripMap(strips, renderStrip);
}

// Draws inside the overlap `r` of mask and picture. `r` is in the coordinate system of the
// rasters' positions, so it is converted separately into mask pixels and destination pixels.
template <class Pixfmt, template <class, class> class SpanFilter, class Layout>
void renderMasked(Raster* d, const Raster* s, const Raster* m, const bounds_d& r, double factor,
                  const NoiseGenerator& generator, const typename Pixfmt::color_type& background)
{
    MaskedNoiseSpanInterpolator<Layout> interpolator;
    interpolator.factor = factor;
    interpolator.generator = &generator;
    // The mask pixel under the region's top left corner. With the mask at x = 10 and r.x1 = 12.5,
    // the column is 12 - 10 = 2.
    const int column0 = detail::truncToInt(r.x1) - detail::truncToInt(m->position.x);
    const int row0 = detail::truncToInt(r.y1) - detail::truncToInt(m->position.y);
    // If that corner lies outside the mask's pixels, the mask fields keep their defaults, so no
    // pointer outside the buffer is formed.
    if (column0 >= 0 && row0 >= 0 && column0 < int(m->width()) && row0 < int(m->height())) {
        // The right edge is rounded up to include a partly covered column, then limited to the
        // columns the mask has left. For r.x1 = 12.5 and r.x2 = 20.2 that is 21 - 12 = 9, or 6 if
        // only 6 remain.
        interpolator.maskWidth = std::min(int(std::ceil(r.x2)) - detail::truncToInt(r.x1), int(m->width()) - column0);
        interpolator.maskHeight = std::min(int(std::ceil(r.y2)) - detail::truncToInt(r.y1), int(m->height()) - row0);
        interpolator.maskStride = std::ptrdiff_t(m->scanWidth());
        interpolator.maskOrigin =
            m->pixelData() + std::ptrdiff_t(row0) * interpolator.maskStride + std::ptrdiff_t(column0) * Layout::Pitch;
    }
    interpolator.regionLeft = int(std::floor(r.x1 - d->position.x));
    interpolator.regionTop = int(std::floor(r.y1 - d->position.y));
    interpolator.limitX = s->width();
    interpolator.limitY = s->height();
    NoiseClip clip;
    clip.whole = false;
    // The clip keeps its fractions, unlike the region origin above: r.x1 = 12.5 with the
    // destination at 10 gives 2.5 here and 2 there.
    clip.x1 = r.x1 - d->position.x;
    clip.y1 = r.y1 - d->position.y;
    clip.x2 = r.x2 - d->position.x;
    clip.y2 = r.y2 - d->position.y;
    renderNoiseRows<Pixfmt, SpanFilter>(d, s, interpolator, clip, background);
}

template <class Pixfmt, template <class, class> class SpanFilter>
void evalNoise(Raster* d, const Raster* s, const Raster* m, NodeCache* cache, const NoiseGenerator& generator,
               const typename Pixfmt::color_type& background)
{
    // The same Pixfmt and dimensions describe both buffers later on, so any mismatch ends the call
    // with the destination unchanged.
    if (!d || !s || d->isNull() || !d->pixelData() || !s->pixelData() || s->width() != d->width()
        || s->height() != d->height() || s->format() != d->format())
        return;
    if (!m || m->isNull()) {
        // Drawing blends over what is there, so without clearing, the unwarped picture would show
        // through transparent samples.
        d->clear();
        NoiseSpanInterpolator interpolator;
        interpolator.generator = &generator;
        interpolator.limitX = s->width();
        interpolator.limitY = s->height();
        renderNoiseRows<Pixfmt, SpanFilter>(d, s, interpolator, NoiseClip(), background);
        return;
    }
    const bounds_d mb = m->bounds();
    const bounds_d sb = s->bounds();
    // Without an overlap nothing is cleared or drawn, and the destination keeps its unwarped
    // pixels. Rectangles that merely touch pass this test but give an empty clip later.
    if (!mb.isValid() || !sb.isValid() || !(mb.x1 <= sb.x2 && sb.x1 <= mb.x2 && mb.y1 <= sb.y2 && sb.y1 <= mb.y2))
        return;
    const bounds_d r(std::max(mb.x1, sb.x1), std::max(mb.y1, sb.y1), std::min(mb.x2, sb.x2), std::min(mb.y2, sb.y2));
    d->clear(bounds_i(detail::truncToInt(r.x1), detail::truncToInt(r.y1), detail::truncToInt(r.x2),
                      detail::truncToInt(r.y2)));
    // The amount reaches the masked interpolator as its factor, whereas without a mask evaluate
    // has put it into the generator.
    const double factor = cache ? cache->doubleValue(RasterNoiseDeformNode::NoiseBase + NoiseNodeFeatures::Amount) : 0.0;
    if (!m->pixelData())
        return;
    // The mask layout is chosen independently of the picture's Pixfmt, so an 8-bit picture can be
    // warped through a 16-bit mask.
    switch (m->format()) {
    case RGBA8: renderMasked<Pixfmt, SpanFilter, noise_mask::Bgra8>(d, s, m, r, factor, generator, background); break;
    case RGBA16: renderMasked<Pixfmt, SpanFilter, noise_mask::Bgra16>(d, s, m, r, factor, generator, background); break;
    case Gray8: renderMasked<Pixfmt, SpanFilter, noise_mask::Gray8>(d, s, m, r, factor, generator, background); break;
    case Gray16: renderMasked<Pixfmt, SpanFilter, noise_mask::Gray16>(d, s, m, r, factor, generator, background); break;
    // A colour mask without alpha is an opaque grey mask.
    case RGB8: renderMasked<Pixfmt, SpanFilter, noise_mask::Bgr8>(d, s, m, r, factor, generator, background); break;
    case RGB16: renderMasked<Pixfmt, SpanFilter, noise_mask::Bgr16>(d, s, m, r, factor, generator, background); break;
    default: break;
    }
}

// Copies the colour channels of a four-channel raster back into the
// three-channel raster of the same size and depth it was widened from.
void narrowInto(Raster* rgb, const Raster& rgba)
{
    if (!rgb->pixelData() || !rgba.pixelData() || rgb->width() != rgba.width() || rgb->height() != rgba.height())
        return;
    // channelSize is in bits. A 16-bit channel gives 2 bytes, so each pixel copies its first 6
    // bytes and skips the alpha that follows. Rows are addressed by each raster's own scan width
    // because the two differ.
    const std::size_t channel = rgb->channelSize() / 8;
    for (unsigned y = 0; y < rgb->height(); ++y) {
        unsigned char* out = rgb->pixelData() + std::size_t(y) * rgb->scanWidth();
        const unsigned char* in = rgba.pixelData() + std::size_t(y) * rgba.scanWidth();
        for (unsigned x = 0; x < rgb->width(); ++x)
            std::memcpy(out + x * rgb->pitch(), in + x * rgba.pitch(), 3 * channel);
    }
}

// Warps `d` in place. Formats without a case below are premultiplied and converted back but not
// warped.
void warpRaster(Raster* d, const Raster* mask, NodeCache* cache, const NoiseGenerator& generator)
{
    // Must come before the copy, so that source and destination are both premultiplied as the
    // blenders expect.
    d->premultiply();
    // Sampling reads this copy while `d` is cleared and redrawn.
    const Raster s(*d);
    switch (d->format()) {
    case RGBA8: evalNoiseColor(d, &s, mask, cache, generator); break;
    case RGBA16: evalNoiseColor(d, &s, mask, cache, generator); break;
    case Gray8: evalNoiseGray(d, &s, mask, cache, generator); break;
    case Gray16: evalNoiseGray(d, &s, mask, cache, generator); break;
    default: break;
    }
    d->demultiply();
}

} // namespace

// Picks the AGG pixel type from the destination's format and does nothing for formats other than
// the two grey ones. evalNoise then rejects a source in a different format.
void evalNoiseGray(Raster* destination, const Raster* source, const Raster* mask, NodeCache* cache,
                   const NoiseGenerator& generator)
{
    if (!destination)
        return;
    if (destination->format() == Gray8)
        evalNoise<NoiseGray8, agg::span_image_filter_gray_2x2>(destination, source, mask, cache, generator, agg::gray8(0, 0));
    else if (destination->format() == Gray16)
        evalNoise<NoiseGray16, agg::span_image_filter_gray_2x2>(destination, source, mask, cache, generator, agg::gray16(0, 0));
}

// The four-channel counterpart of evalNoiseGray. It expects premultiplied pixels, which warpRaster
// prepares before calling.
void evalNoiseColor(Raster* destination, const Raster* source, const Raster* mask, NodeCache* cache,
                    const NoiseGenerator& generator)
{
    if (!destination)
        return;
    if (destination->format() == RGBA8)
        evalNoise<NoiseBgra8, agg::span_image_filter_rgba_2x2>(destination, source, mask, cache, generator,
                                                               agg::rgba8(0, 0, 0, 0));
    else if (destination->format() == RGBA16)
        evalNoise<NoiseBgra16, agg::span_image_filter_rgba_2x2>(destination, source, mask, cache, generator,
                                                                agg::rgba16(0, 0, 0, 0));
}

RasterNoiseDeformNode::RasterNoiseDeformNode() : RasterNoiseKind(IdType, 0, StraightAlpha, MaskExtract) {}

NodeInformation RasterNoiseDeformNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterNoiseDeformNode>({C::Raster, C::Deformer}, DataRaster, DataRaster);
}

void RasterNoiseDeformNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    Q_UNUSED(upstream)
    Q_UNUSED(cache)
}

// The pixels to add for a displacement of `amount`: rounded up, so 3.2 gives 4, and zero for
// negative or NaN amounts. The longer side limits it for both axes. If that side is 11 below
// MaxDimension, the room is 11 / 2 = 5 and an amount of 8 gives 5.
int RasterNoiseDeformNode::margin(double amount, unsigned int width, unsigned int height)
{
    const double wanted = std::isnan(amount) ? 0.0 : std::ceil(std::max(0.0, amount));
    const std::int64_t side = std::max<std::int64_t>(width, height);
    const std::int64_t room = std::max<std::int64_t>(0, (std::int64_t(Raster::MaxDimension) - side) / 2);
    // The minimum is taken as doubles before the conversion, so a huge or infinite amount cannot
    // overflow the int.
    return int(std::min(wanted, double(room)));
}

// Returns a raster the caller owns: an empty one for missing input, otherwise the input enlarged
// so that displaced pixels have somewhere to go.
Raster* RasterNoiseDeformNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!input || input->isNull())
        return new Raster();
    const double amount = cache ? cache->doubleValue(NoiseBase + NoiseNodeFeatures::Amount) : 0.0;
    const int n = margin(amount, input->width(), input->height());
    return input->resizedDelta(size_i(n, n));
}

void RasterNoiseDeformNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    bool maskOwned = false;
    Raster* maskRaster = generateMask(cache, maskOwned);
    // Frees the mask when generateMask reports that it handed over ownership, and stays empty
    // otherwise. It has to live until the warp is done, because `mask` points to the same raster.
    std::unique_ptr<Raster> maskHolder(maskOwned ? maskRaster : nullptr);
    // A null mask raster counts as no mask, so the whole picture is warped.
    const Raster* mask = maskRaster && !maskRaster->isNull() ? maskRaster : nullptr;

    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(NoiseBase, cache, &generator);
    if (!mask)
        generator.setAmount(cache->doubleValue(NoiseBase + NoiseNodeFeatures::Amount));

    auto* input = static_cast<Raster*>(cache->data(InputPort, 0));
    Raster* d = nullptr;
    if (input && (input->format() == RGB8 || input->format() == RGB16)) {
        // Three-channel pixels are warped as an opaque four-channel copy
        // and brought back to their own layout.
        std::unique_ptr<Raster> wide(withAlphaChannel(*input));
        // The margin is added after widening, so the new border lies in the four-channel copy. If
        // either step fails, d stays null and the fallback at the end supplies an empty raster.
        std::unique_ptr<Raster> grown(wide ? generateRaster(wide.get(), cache, context) : nullptr);
        if (grown && !grown->isNull()) {
            warpRaster(grown.get(), mask, cache, generator);
            // Takes its size and position from the grown raster, not the input, because the margin
            // changed them.
            d = new Raster(grown->width(), grown->height(), input->format(), Color());
            d->position = grown->position;
            d->setIsPremultiplied(false);
            narrowInto(d, *grown);
        }
    } else {
        // Also handles a missing input: generateRaster returns an empty raster, which skips the
        // warp and becomes the output.
        d = generateRaster(input, cache, context);
        if (d && !d->isNull())
            warpRaster(d, mask, cache, generator);
    }
    if (!d)
        d = new Raster();
    cache->setData(OutputPort, d, true, 0);
}

} // namespace krel::standard
