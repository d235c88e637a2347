#pragma once
// Magnifies or shrinks a raster inside a circle around a centre (a lens).
// The kind is built with the plug-in but not registered.

#include "plugins/pixels/deforms/centred_raster_deform_node.h"

#include "studio/plugins/node_information.h"

namespace krel::pixels {

class LensRasterDeformNode : public CentredRasterDeformNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { AmountParameter = 2, CenterParameter = 3, RadiusParameter = 4 };

    LensRasterDeformNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
