#pragma once
// Cutting pixels out of a raster by a mask: the alpha of every pixel in a
// region is weighed by the mask value at the same scene pixel, or by its
// complement. Grey rasters have no alpha, so their value plays its part.
// Every read and write is checked against the rasters' own pixels.

#include "kernel/geometry/primitives.h"

namespace krel {

class Raster;

} // namespace krel

namespace krel::pixels {

enum class MaskWeighting {
    // alpha × m (extracting the selected pixels)
    Selected,
    // alpha × (1 − m) (cutting them out)
    Unselected,
};

// The mask's weight 0..1 at scene pixel (x, y); 0 where it has no pixel.
// Grey 8-bit masks give m / 255, grey 16-bit masks m × 2^−16 when
// `sixteenBit`, else m / 65535; colour masks their premultiplied grey.
double maskWeightAt(const Raster& mask, std::int64_t x, std::int64_t y, bool sixteenBit);

// Weighs the alpha (grey: the value) of every pixel of `raster` inside the
// scene region by the mask, truncating toward zero. Colour channels stay.
// Three-channel rasters have no alpha and are left alone.
void weighAlphaByMask(Raster& raster, const bounds_i& region, const Raster& mask, MaskWeighting weighting);

} // namespace krel::pixels
