#pragma once
// Wraps a raster around a centre through polar coordinates, with a twist.
// The kind is built with the plug-in but not registered.

#include "plugins/pixels/deforms/centred_raster_deform_node.h"

#include "studio/plugins/node_information.h"

namespace krel::pixels {

class PolarRasterDeformNode : public CentredRasterDeformNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { AmountParameter = 2, CenterParameter = 3, TwistParameter = 4, RadiusParameter = 5 };

    PolarRasterDeformNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // The bordered input; an empty raster for a radius of 0.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
