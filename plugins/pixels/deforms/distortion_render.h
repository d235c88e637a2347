#pragma once
// The resampling pass the lens and polar deforms share: every pixel of the
// output samples a premultiplied copy of it through the node's transform
// (output to source) with a bilinear 2 x 2 filter; samples off the copy
// are transparent. 8-bit BGRA only; other formats are left as they are.

#include "kernel/geometry/primitives.h"

namespace krel {

class NodeCache;
class Raster;

} // namespace krel

namespace krel::pixels {

namespace distortion {

// A transformer that AGG's span interpolator can call through a function
// pointer, so the AGG pipeline is compiled once for every transform.
struct AnyTransform {
    const void* object = nullptr;
    void (*apply)(const void* object, double* x, double* y) = nullptr;
    void transform(double* x, double* y) const { apply(object, x, y); }
};

template <class T>
AnyTransform wrap(const T& t)
{
    AnyTransform any;
    any.object = &t;
    any.apply = [](const void* object, double* x, double* y) { static_cast<const T*>(object)->transform(x, y); };
    return any;
}

// `inputRegion` (document coordinates) is the part of `output` that holds
// the input's pixels: only it is premultiplied in the source copy.
void resample(Raster* output, const bounds_i& inputRegion, const AnyTransform& transform);

// True for a raster of the upstream cache's raster port carrying `data`.
bool isUpstreamRaster(const void* data, const NodeCache* cache);

} // namespace distortion
} // namespace krel::pixels
