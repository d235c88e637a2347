#pragma once
// Clears a raster, or the part of it under the mask, to transparent black.

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/nodes/raster_modifier_node.h"

#include "kernel/raster/strips.h"

namespace krel::pixels {

class DeletePixelsNode : public EightBitViewsNode<DeletePixelsNode, RasterModifierNode>
{
public:
    static const QByteArray IdType;

    DeletePixelsNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    // The eight-bit colour and grey passes.
    void evaluateView(NodeCache* cache, bgra8_view& source, bgra8_view& destination) const;
    void evaluateView(NodeCache* cache, gray8_view& source, gray8_view& destination) const;
};

} // namespace krel::pixels
