#pragma once
// Wraps a raster around a centre through polar coordinates, with a twist.
// The kind is built with the plug-in but not registered.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel::pixels {

class PolarRasterDeformNode : public WithParameterRows<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { AmountParameter = 2, CenterParameter = 3, TwistParameter = 4, RadiusParameter = 5 };

    PolarRasterDeformNode();

    void init() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // "Center" to the middle of the connected raster.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    // The input with a transparent border of 5 pixels.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
