#pragma once
// Drawing one picture onto another: rasters or row buffers, with a blending
// mode, an integer placement, an optional clip and an opacity. The painter
// route draws with QPainter through image views over the pixels (nothing is
// copied); the copies move raw rows.

#include "kernel/raster/blending_modes.h"
#include "kernel/raster/raster.h"

namespace krel {

class RasterUtilities {
public:
    // Draws `source` onto `destination` with a QPainter composition mode.
    // Placement and clip are in scene coordinates; the clip is half-open and
    // each axis is put in order; the empty bounds mean no clip. Opacity is
    // kept within 0..1.
    static void composite(Raster* destination, Raster* source, unsigned mode, point_i placement,
                          const bounds_i& clip, double opacity);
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

    // The compositing operator that matches a blending mode; modes without
    // a match give source-over (3).
    static unsigned qpainterToAggBlendingMode(BlendingModes mode);
};

} // namespace krel
