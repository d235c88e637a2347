#pragma once
// Selects one component of the top graphic by its index.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MaskIndexNode : public SheetMaskNode<VirudiMaskGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { IndexParameter = 5, ComponentTypeParameter = 6 };

    MaskIndexNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
