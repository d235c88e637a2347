#pragma once
// A raster deformer: every output pixel takes its colour from the input at
// a position displaced by two-field noise, resampled bilinearly with AGG's
// image span filters. The output is the input grown by the amount (rounded
// up) on every side, so that displaced pixels have room. An optional mask
// scales the displacement per pixel and limits the warp to its area.
//
// The rows of one pass are independent, so large rasters are rendered in
// row strips on the global thread pool; every strip gives exactly the
// pixels of the single pass.

#include "plugins/standard/nodes/raster_noise_kind.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/plugins/node_information.h"

namespace krel {
class NoiseGenerator;
} // namespace krel

namespace krel::standard {

class RasterNoiseDeformNode : public RasterNoiseKind
{
public:
    static const QByteArray IdType;

    RasterNoiseDeformNode();
    static NodeInformation info();

    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    // The input grown by the margin on every side.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;

    // The margin for an amount: ceil(max(0, amount)), held so that a
    // raster of `width` by `height` grown by it on both sides stays within
    // the raster size limit.
    static int margin(double amount, unsigned int width, unsigned int height);
};

// Warps `source` into `destination` (both premultiplied, of one format and
// size) by the configured generator; `mask` may be null. The amount is read
// from `cache`. Grey formats (8, 16 bit) and colour formats with alpha.
void evalNoiseGray(Raster* destination, const Raster* source, const Raster* mask, NodeCache* cache,
                   const NoiseGenerator& generator);
void evalNoiseColor(Raster* destination, const Raster* source, const Raster* mask, NodeCache* cache,
                    const NoiseGenerator& generator);

} // namespace krel::standard
