#pragma once
// Drawing one picture onto another: rasters or row buffers, with a blending
// mode, an integer placement, an optional clip and an opacity. The painter
// route draws with QPainter through image views over the pixels (nothing is
// copied); the operator route blends with the kernel's 28 compositing
// operators; the copies move raw rows.

#include "kernel/raster/blending_modes.h"
#include "kernel/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace krel {

namespace raster_detail {
// A double truncated toward zero, held where 64-bit sums of pixel offsets
// stay exact.
inline std::int64_t trunc64(double v)
{
    constexpr double limit = 4.0e15;
    return std::int64_t(std::trunc(std::clamp(v, -limit, limit)));
}
} // namespace raster_detail

class RasterUtilities {
public:
    // Reconstruction filters of the resampler: 0 and 1 are drawn by QPainter
    // (smooth, fast), the rest by AGG's 2x2 image filter with the kernel of
    // that name; unknown values are bilinear.
    enum RasterFilter : unsigned {
        Smooth = 0, Fast, Bilinear, Hanning, Hamming, Hermite, Quadric, Bicubic, Kaiser,
        Catrom, Mitchell, Spline16, Spline36, Gaussian, Bessel, Sinc, Lanczos, Blackman,
    };

    // A new raster (owned by the caller) covering the transformed source
    // within the clip (scene coordinates; invalid clip bounds do not clip).
    static Raster* transformRaster(Raster* source, const trans_affine& transform, const bounds_i& clip,
                                   RasterFilter filter);
    // Draws the source's rectangle `bounds` (source pixels), mapped by the
    // transform (source pixels to destination pixels), into a buffer of the
    // source's format, blending straight or premultiplied.
    static void transformRasterToBuffer(Raster* source, row_accessor<unsigned char>& destination,
                                        const trans_affine& transform, const bounds_i& bounds, RasterFilter filter);
    static void transformRasterToBuffer_pre(Raster* source, row_accessor<unsigned char>& destination,
                                            const trans_affine& transform, const bounds_i& bounds,
                                            RasterFilter filter);

    // Draws `source` onto `destination` with a QPainter composition mode.
    // Placement and clip are in scene coordinates; the clip is half-open and
    // each axis is put in order; the empty bounds mean no clip. Opacity is
    // kept within 0..1.
    static void composite(Raster* destination, Raster* source, unsigned mode, point_i placement,
                          const bounds_i& clip, double opacity);
    // Premultiplied RGBA8 source-over at whole-pixel offsets is drawn in the
    // painter's arithmetic without a painter; tests force the painter to
    // compare the two.
    static void forcePainterComposite(bool force);
    // Row-buffer forms, viewed by `format` (8-bit buffers as straight or
    // premultiplied ARGB32, 16-bit ones as RGBA64 of the same kind).
    static void compositeBuffer(row_accessor<unsigned char>& destination, row_accessor<unsigned char>& source,
                                unsigned mode, point_i placement, double opacity, PixelFormat format);
    static void compositeBuffer_pre(row_accessor<unsigned char>& destination, row_accessor<unsigned char>& source,
                                    unsigned mode, point_i placement, double opacity, PixelFormat format);

    // Raw row copies; the source format sets the pixel size of both buffers.
    // Rows are clipped to both buffers and may overlap.
    static void copy(row_accessor<unsigned char>& source, PixelFormat sourceFormat,
                     row_accessor<unsigned char>& destination, PixelFormat destinationFormat, point_i placement);
    static void copy_pre(row_accessor<unsigned char>& source, PixelFormat sourceFormat,
                         row_accessor<unsigned char>& destination, PixelFormat destinationFormat, point_i placement);

    // Operator route: blends the source pixel by pixel into the destination
    // with compositing operator `op` (0..27, see compositing_operators.h;
    // other numbers do nothing), placing the source's pixel (0, 0) at
    // `placement` in destination pixels. Opacity is held to 0..1 and becomes
    // the cover trunc(opacity * 255). RGBA16 destinations composite in 16
    // bits, RGBA8 ones in 8 bits; the source must have the destination's
    // format, and every other pairing leaves the destination unchanged.
    // _pre takes the source's colours as premultiplied.
    static void composite_pre(Raster* destination, Raster* source, unsigned op, point_i placement, double opacity);
    // Clipped to `clip` (destination pixels, x2 and y2 exclusive, each axis
    // put in order) when x1 < x2 or y1 < y2; otherwise the whole destination.
    static void composite_pre(Raster* destination, Raster* source, unsigned op, point_i placement,
                              const bounds_i& clip, double opacity);
    // Straight source colours: on 8-bit destinations each colour channel is
    // premultiplied, (c * a + 255) >> 8, before the operator sees it; on
    // 16-bit ones the same as composite_pre.
    static void composite_plain(Raster* destination, Raster* source, unsigned op, point_i placement,
                                double opacity);

    // The compositing operator that matches a blending mode; modes without
    // a match give source-over (3).
    static unsigned qpainterToAggBlendingMode(BlendingModes mode);

    // Row-buffer overlays of RGBA8 buffers (any other format does nothing):
    // source pixel (x, y) is blended onto destination pixel (x, y) + offset,
    // clipped to both buffers, straight (overlay) or premultiplied
    // (overlay_pre). A buffer may be overlaid onto itself.
    static void overlay(row_accessor<unsigned char>& source, PixelFormat format,
                        row_accessor<unsigned char>& destination, point_i offset);
    static void overlay_pre(row_accessor<unsigned char>& source, PixelFormat format,
                            row_accessor<unsigned char>& destination, point_i offset);
    // Draws the source over the destination where their bounds overlap, by
    // the rule of the destination's format: RGBA8 source-over (premultiplied
    // or straight as the source's flag says), grey destinations add the
    // source's grey (or luminance) and saturate. overlayRaster also blends
    // RGBA16 destinations and RGBA16 sources onto Gray16. False when the
    // bounds do not meet or one is empty; true otherwise, also when no rule
    // fits the pair (a source in a format the rule cannot read is left out).
    static bool overlay(Raster* source, Raster* destination);
    static bool overlayRaster(Raster* source, Raster* destination);
    // Exchanges red and blue in every pixel of an RGBA8 or RGBA16 raster;
    // other formats are left alone.
    static void swapRedBlue(Raster* raster);

    // A new raster (owned by the caller) of the mask's size at the mask's
    // position holding the source seen through the mask: RGBA alpha or grey
    // values scaled by the mask's coverage. Pixels outside the source stay
    // transparent black.
    static Raster* maskedRaster(Raster* source, Raster* mask);
    // Cuts the masked share out of the source: the new raster (owned by the
    // caller, the source's size and position) takes every overlapping pixel
    // weighted by the mask's coverage and the source keeps the complement.
    // Coverage by mask format: grey values over their maximum; RGBA pixels
    // composited over black and taken as grey.
    static Raster* extractMaskedRaster(Raster* source, Raster* mask);
};

} // namespace krel
