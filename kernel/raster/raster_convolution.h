#pragma once
// A 3x3 weighted sum over a grey raster, on the caller's thread.

#include "kernel/raster/raster.h"

namespace krel {

class RasterConvolution {
public:
    RasterConvolution() = default;

    // Returns a new raster (owned by the caller): a copy of the source, and
    // for Gray8 sources every pixel replaced by the sum of its neighbours
    // (dx, dy in -1..1) weighted by kernel[dx + 1][dy + 1]; neighbours
    // outside the image add nothing. The sum is truncated and its low
    // eight bits are stored without clamping. A missing source gives a null
    // raster; a missing kernel gives the plain copy.
    static Raster* convolve(Raster* source, float (*kernel)[3]);
};

} // namespace krel
