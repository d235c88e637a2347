#pragma once
// How a render node's output becomes a layer cache's rendered data: the
// steps of the layer's evaluation after each render node.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel {

class EvaluationContext;
class Graphic;
class LayerCache;
class Raster;

struct LayerRendering
{
    // Stores a raster result for the channels: borrowed when the transform
    // is the identity, a moved copy for a translation, else resampled
    // within `clip`.
    static void renderRasterToCache(Raster* raster, LayerCache* cache, const trans_affine& m, const bounds_d& clip,
                                    unsigned int channels, const EvaluationContext& context);
    // Rasterises a graphic over `bounds` grown by twice its widest stroke;
    // m maps the graphic to scene coordinates relative to (bounds.x1,
    // bounds.y1).
    static void renderShapeToCache(Graphic* graphic, LayerCache* cache, const trans_affine& m,
                                   const bounds_d& bounds, const trans_affine& unused, unsigned int channels,
                                   const EvaluationContext& context);
};

} // namespace krel
