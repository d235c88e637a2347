#pragma once
// What a layer's evaluation does to its cache beyond the steps of the node
// kinds: its bolts while the scene composites, and the rasters that become
// its rendered data. They work on the layer cache, so they live on its
// floor, not with the node model's `Layer`.
//
// Threading: on the scene job's worker thread, over caches the job owns.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel {

class EvaluationContext;
class Graphic;
class LayerCache;
class NodeCache;
class Raster;

// Runs the washing, enabled bolts of a layer cache; the scenes call it while
// compositing.
void evaluateBolts(NodeCache* cache, const EvaluationContext& context);

// Stores a raster result for the channels: borrowed when the transform is
// the identity, a moved copy for a translation, else resampled within
// `clip`.
void renderRasterToCache(Raster* raster, LayerCache* cache, const trans_affine& m, const bounds_d& clip,
                         unsigned int channels, const EvaluationContext& context);

// Rasterises a graphic over `bounds` grown by twice its widest stroke; m
// maps the graphic to scene coordinates relative to (bounds.x1, bounds.y1).
// The second transform is not read.
void renderShapeToCache(Graphic* graphic, LayerCache* cache, const trans_affine& m, const bounds_d& bounds,
                        const trans_affine& unused, unsigned int channels, const EvaluationContext& context);

} // namespace krel
