#pragma once
// Selects components at random with a given probability. One generator,
// seeded from the seed parameter, serves the whole hierarchy in a fixed
// order, so equal inputs and settings give equal masks.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MaskRandomNode : public SheetMaskNode<VirudiMaskGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ProbabilityParameter = 5, ComponentTypeParameter = 6, SeedParameter = 7 };

    MaskRandomNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
