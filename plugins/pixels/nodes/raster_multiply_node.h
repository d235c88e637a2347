#pragma once
// Premultiplies or demultiplies a whole raster.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

namespace krel::pixels {

class RasterMultiplyNode : public GroupedRowsNode<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ModeParameter = 2 };
    enum Mode : int { Multiply = 0, Demultiply = 1 };

    RasterMultiplyNode();

    void addOwnParameters() override;
    // Multiplying a straight RGBA8 input without a mask writes the output
    // premultiplied straight from the input instead of converting a copy in
    // place; every other case starts from the default copy.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    // Converts the whole destination, whatever region is passed.
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
