#pragma once
// Clears a raster, or the part of it under the mask, to transparent black.

#include "studio/nodes/raster_modifier_node.h"

namespace krel::pixels {

class DeletePixelsNode : public RasterModifierNode
{
public:
    static const QByteArray IdType;

    DeletePixelsNode();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
    void evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t& source, const bounds_base<int>& sourceRegion,
                       boost::gil::gray8_view_t& destination, const bounds_base<int>& destinationRegion,
                       const EvaluationContext& context) const override;
};

} // namespace krel::pixels
