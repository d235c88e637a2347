#pragma once
// A weighted grey of the colour channels, either written back into the
// colour raster or stored as a new grey raster.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

// The channel weights of a grey mix, as fractions (a percentage / 100).
struct GrayWeights {
    double red = 0.5;
    double green = 0.5;
    double blue = 0.5;
};

// Converting: grey = alpha * min(M, (wr R + wg G + wb B) / 3) / M, from a
// (premultiplied or straight) colour view into a grey view of the same
// size, in parallel strips.
void evalGrayscale(const bgra8_view& source, const gray8_view& destination, const GrayWeights& weights);
void evalGrayscale(const bgra16_view& source, const gray16_view& destination, const GrayWeights& weights);
// In place: the straight colour's weighted sum, limited to 1 and
// multiplied by alpha, replaces all three colour channels.
void evalColor(const bgra8_view& view, const GrayWeights& weights);
void evalColor(const bgra16_view& view, const GrayWeights& weights);

class BlackAndWhiteNode : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { RedParameter = 2, GreenParameter = 3, BlueParameter = 4, ConvertParameter = 5 };

    BlackAndWhiteNode();

    void addOwnParameters() override;
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
