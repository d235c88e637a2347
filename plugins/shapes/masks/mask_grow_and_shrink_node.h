#pragma once
// Grows the incoming selection by a number of connectivity steps, or
// shrinks it for a negative number.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class MaskGrowAndShrinkNode : public SheetMaskNode<VirudiMaskModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { StepsParameter = 5 };

    MaskGrowAndShrinkNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
