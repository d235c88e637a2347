#pragma once
// Fills a raster, or the part under the mask, with one colour; with
// nothing connected it makes a raster of the colour over the mask or the
// scene, and it can grow the canvas to reach a mask beyond the input.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

class FillPixelsNode : public EightBitViewsNode<FillPixelsNode, GroupedRowsNode<RasterModifierNode>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ColorParameter = 2, ExpandParameter = 3 };

    FillPixelsNode();
    static NodeInformation info();

    void addOwnParameters() override;
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    // The eight-bit colour and grey passes.
    void evaluateView(NodeCache* cache, bgra8_view& source, bgra8_view& destination) const;
    void evaluateView(NodeCache* cache, gray8_view& source, gray8_view& destination) const;

private:
    // Nothing connected and an empty input: the generated raster already
    // holds the colour.
    bool generatesFromNothing(NodeCache* cache) const;
};

} // namespace krel::pixels
