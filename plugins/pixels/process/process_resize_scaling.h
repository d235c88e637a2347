#pragma once
// Smooth resizing of 8-bit BGRA rasters in one pass, giving the bytes
// QImage::scaled gives with Qt::SmoothTransformation wherever Qt scales by
// area sampling (its smoothScaled route): the source premultiplied as Qt
// converts it, and both directions scaled up by bilinear weights of 1/256
// or both scaled down by box weights of 1/16384, with Qt's own rounding.
// Qt converts the whole source first, scales it on its thread pool and
// leaves the result in an image the raster then copies; here each source
// row is premultiplied once into a few rows of scratch and the result is
// written straight into the raster's own buffer, in strips cut by the
// strip rule (kernel/raster/strips.h).

#include "kernel/raster/raster.h"

#include <memory>

namespace krel::pixels {

// True when QImage::scaled(width, height, Qt::IgnoreAspectRatio,
// Qt::SmoothTransformation) of `source`'s image goes through Qt's area
// sampler and `smoothScaledRgba8` computes it: an RGBA8 raster, a new
// size that grows or keeps both sides or shrinks both, and (for straight
// pixels, which Qt otherwise paints through QPainter) a source of at least
// 2^20 pixels or a side shrunk below half.
bool scalesLikeSmoothScaled(const Raster& source, int width, int height);

// The raster Raster(QImage::scaled(...), true) gives in those cases
// (premultiplied RGBA8, placed at the origin); null where
// scalesLikeSmoothScaled is false or memory runs out.
std::unique_ptr<Raster> smoothScaledRgba8(const Raster& source, int width, int height);

// Holds the resize process to Qt's own scaling, so that tests can compare
// both routes.
void forceQtResizing(bool force);
bool isQtResizingForced();

// Holds the own scaler to its plain C++ route instead of its SSE2 one.
void forceScalarResizing(bool force);

} // namespace krel::pixels
