// The operator route of compositing: AGG's renderer_base blends a source
// pixel format into the destination through the kernel's own operators
// (compositing_operators.h), one pass over the clipped rows.

#include "kernel/raster/composite_rows.h"
#include "kernel/raster/compositing_operators.h"
#include "kernel/raster/raster_utilities.h"

#include <agg_renderer_base.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace krel {

namespace {

using namespace blend;

// The cover of an opacity: 1.0 gives 255, 0.5 gives 127. Opacity outside
// 0..1 is held to it (and NaN is 0), so the cover never wraps.
agg::cover_type coverOf(double opacity)
{
    if (!(opacity > 0.0))
        return 0;
    if (opacity >= 1.0)
        return 255;
    return agg::cover_type(unsigned(opacity * 255.0) & 0xFF);
}

struct OperatorJob {
    row_accessor<unsigned char>* destination;
    row_accessor<unsigned char>* source;
    point_i placement;
    const bounds_i* clip; // null: the whole destination
    agg::cover_type cover;
};

// The operator number of an operator template.
template <template <class, class> class Op>
struct OperatorNumber;
#define KREL_OPERATOR_NUMBER(op)                                                                                       \
    template <>                                                                                                        \
    struct OperatorNumber<comp_op_rgba_##op> {                                                                         \
        static constexpr unsigned value = comp_op_##op;                                                                \
    }
KREL_OPERATOR_NUMBER(clear);
KREL_OPERATOR_NUMBER(src);
KREL_OPERATOR_NUMBER(src_over);
KREL_OPERATOR_NUMBER(dst_over);
KREL_OPERATOR_NUMBER(src_in);
KREL_OPERATOR_NUMBER(dst_in);
KREL_OPERATOR_NUMBER(src_out);
KREL_OPERATOR_NUMBER(dst_out);
KREL_OPERATOR_NUMBER(src_atop);
KREL_OPERATOR_NUMBER(dst_atop);
KREL_OPERATOR_NUMBER(xor);
KREL_OPERATOR_NUMBER(plus);
KREL_OPERATOR_NUMBER(minus);
KREL_OPERATOR_NUMBER(multiply);
KREL_OPERATOR_NUMBER(screen);
KREL_OPERATOR_NUMBER(overlay);
KREL_OPERATOR_NUMBER(darken);
KREL_OPERATOR_NUMBER(lighten);
KREL_OPERATOR_NUMBER(color_dodge);
KREL_OPERATOR_NUMBER(color_burn);
KREL_OPERATOR_NUMBER(hard_light);
KREL_OPERATOR_NUMBER(soft_light);
KREL_OPERATOR_NUMBER(difference);
KREL_OPERATOR_NUMBER(exclusion);
KREL_OPERATOR_NUMBER(contrast);
KREL_OPERATOR_NUMBER(invert);
KREL_OPERATOR_NUMBER(invert_rgb);
#undef KREL_OPERATOR_NUMBER

// The operator's pixel format with rows composited by compositeRow
// (composite_rows.h) instead of AGG's pixel-at-a-time loop: the same
// results, with transparent runs skipped, opaque runs copied and source
// over blended several pixels at a time. A row that overlaps its own source
// from the right keeps AGG's backward loop.
template <class Base, bool Plain, unsigned Op>
class RowPixfmt : public Base {
public:
    using Base::Base;
    using pixel_type = typename Base::pixel_type;
    using value_type = typename Base::value_type;

    template <class Src>
    void blend_from(const Src& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len, agg::int8u cover)
    {
        const typename Src::pixel_type* psrc = from.pix_value_ptr(xsrc, ysrc);
        if (!psrc)
            return;
        pixel_type* pdst = this->pix_value_ptr(xdst, ydst, len);
        // The rows are addressed through the pixel's address rather than its
        // four-channel member: the loop runs over the whole row, which an
        // optimiser bounding the member's size would call an overflow.
        const value_type* s = reinterpret_cast<const value_type*>(psrc);
        value_type* d = reinterpret_cast<value_type*>(pdst);
        if (xdst > xsrc && s + 4 * std::size_t(len) > d && s < d + 4 * std::size_t(len)) {
            Base::blend_from(from, xdst, ydst, xsrc, ysrc, len, cover);
            return;
        }
        compositeRow<Op, Plain, typename Base::blender_type>(d, s, len, cover);
    }
};

template <class PixFmt>
void blendWith(const OperatorJob& job)
{
    PixFmt dst(*job.destination);
    PixFmt src(*job.source);
    agg::renderer_base<PixFmt> ren(dst);
    if (job.clip) {
        const bounds_i& c = *job.clip;
        if (c.x1 < c.x2 || c.y1 < c.y2) {
            // Coordinates beyond the destination clip the same once held
            // just outside it, and then x2 - 1 cannot overflow.
            const std::int64_t w = job.destination->width();
            const std::int64_t h = job.destination->height();
            auto holdX = [w](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -1, w)); };
            auto holdY = [h](std::int64_t v) { return int(std::clamp<std::int64_t>(v, -1, h)); };
            ren.clip_box(holdX(c.x1), holdY(c.y1), holdX(std::int64_t(c.x2) - 1), holdY(std::int64_t(c.y2) - 1));
        }
    }
    ren.blend_from(src, nullptr, job.placement.x, job.placement.y, job.cover);
}

template <class ColorT, bool Plain, template <class, class> class Op>
void blendOp(const OperatorJob& job)
{
    using Adaptor = fixed_comp_op_adaptor<Op<ColorT, agg::order_bgra>, Plain>;
    using Format = agg::pixfmt_custom_blend_rgba<Adaptor, agg::rendering_buffer>;
    constexpr unsigned number = OperatorNumber<Op>::value;
    blendWith<RowPixfmt<Format, Plain, number>>(job);
}

// One instantiation per operator, so that the inner loop calls the
// operator directly rather than through the table.
template <class ColorT, bool Plain>
void blendByNumber(unsigned op, const OperatorJob& job)
{
    switch (op) {
    case comp_op_clear: return blendOp<ColorT, Plain, comp_op_rgba_clear>(job);
    case comp_op_src: return blendOp<ColorT, Plain, comp_op_rgba_src>(job);
    case comp_op_dst: return;
    case comp_op_src_over: return blendOp<ColorT, Plain, comp_op_rgba_src_over>(job);
    case comp_op_dst_over: return blendOp<ColorT, Plain, comp_op_rgba_dst_over>(job);
    case comp_op_src_in: return blendOp<ColorT, Plain, comp_op_rgba_src_in>(job);
    case comp_op_dst_in: return blendOp<ColorT, Plain, comp_op_rgba_dst_in>(job);
    case comp_op_src_out: return blendOp<ColorT, Plain, comp_op_rgba_src_out>(job);
    case comp_op_dst_out: return blendOp<ColorT, Plain, comp_op_rgba_dst_out>(job);
    case comp_op_src_atop: return blendOp<ColorT, Plain, comp_op_rgba_src_atop>(job);
    case comp_op_dst_atop: return blendOp<ColorT, Plain, comp_op_rgba_dst_atop>(job);
    case comp_op_xor: return blendOp<ColorT, Plain, comp_op_rgba_xor>(job);
    case comp_op_plus: return blendOp<ColorT, Plain, comp_op_rgba_plus>(job);
    case comp_op_minus: return blendOp<ColorT, Plain, comp_op_rgba_minus>(job);
    case comp_op_multiply: return blendOp<ColorT, Plain, comp_op_rgba_multiply>(job);
    case comp_op_screen: return blendOp<ColorT, Plain, comp_op_rgba_screen>(job);
    case comp_op_overlay: return blendOp<ColorT, Plain, comp_op_rgba_overlay>(job);
    case comp_op_darken: return blendOp<ColorT, Plain, comp_op_rgba_darken>(job);
    case comp_op_lighten: return blendOp<ColorT, Plain, comp_op_rgba_lighten>(job);
    case comp_op_color_dodge: return blendOp<ColorT, Plain, comp_op_rgba_color_dodge>(job);
    case comp_op_color_burn: return blendOp<ColorT, Plain, comp_op_rgba_color_burn>(job);
    case comp_op_hard_light: return blendOp<ColorT, Plain, comp_op_rgba_hard_light>(job);
    case comp_op_soft_light: return blendOp<ColorT, Plain, comp_op_rgba_soft_light>(job);
    case comp_op_difference: return blendOp<ColorT, Plain, comp_op_rgba_difference>(job);
    case comp_op_exclusion: return blendOp<ColorT, Plain, comp_op_rgba_exclusion>(job);
    case comp_op_contrast: return blendOp<ColorT, Plain, comp_op_rgba_contrast>(job);
    case comp_op_invert: return blendOp<ColorT, Plain, comp_op_rgba_invert>(job);
    case comp_op_invert_rgb: return blendOp<ColorT, Plain, comp_op_rgba_invert_rgb>(job);
    default: return; // numbers past the table do nothing
    }
}

// True when the source placed at `p` shares at least one pixel with the
// destination, worked out in 64 bits; only then is the placement handed
// to AGG's int arithmetic, and then it lies within the two extents.
bool overlaps(const row_accessor<unsigned char>& dst, const row_accessor<unsigned char>& src, point_i p)
{
    const std::int64_t x1 = std::max<std::int64_t>(0, p.x);
    const std::int64_t y1 = std::max<std::int64_t>(0, p.y);
    const std::int64_t x2 = std::min<std::int64_t>(dst.width(), std::int64_t(p.x) + src.width());
    const std::int64_t y2 = std::min<std::int64_t>(dst.height(), std::int64_t(p.y) + src.height());
    return x1 < x2 && y1 < y2;
}

void compositeWithOperator(Raster* destination, Raster* source, unsigned op, point_i placement,
                           const bounds_i* clip, double opacity, bool plain)
{
    if (!destination || !source || op >= end_of_comp_op_e)
        return;
    if (!destination->pixelData() || !source->pixelData() || destination->isNull() || source->isNull())
        return;
    // Both sides are read as four channels of the destination's depth; any
    // other pairing would read or write past a row.
    const PixelFormat df = destination->format();
    if ((df != RGBA8 && df != RGBA16) || source->format() != df)
        return;
    row_accessor<unsigned char>& dst = destination->buffer();
    row_accessor<unsigned char>& src = source->buffer();
    if (!overlaps(dst, src, placement))
        return;
    const OperatorJob job {&dst, &src, placement, clip, coverOf(opacity)};
    if (df == RGBA16)
        blendByNumber<agg::rgba16, false>(op, job);
    else if (plain)
        blendByNumber<agg::rgba8, true>(op, job);
    else
        blendByNumber<agg::rgba8, false>(op, job);
}

} // namespace

void RasterUtilities::composite_pre(Raster* destination, Raster* source, unsigned op, point_i placement,
                                    double opacity)
{
    compositeWithOperator(destination, source, op, placement, nullptr, opacity, false);
}

void RasterUtilities::composite_pre(Raster* destination, Raster* source, unsigned op, point_i placement,
                                    const bounds_i& clip, double opacity)
{
    compositeWithOperator(destination, source, op, placement, &clip, opacity, false);
}

void RasterUtilities::composite_plain(Raster* destination, Raster* source, unsigned op, point_i placement,
                                      double opacity)
{
    compositeWithOperator(destination, source, op, placement, nullptr, opacity, true);
}

} // namespace krel
