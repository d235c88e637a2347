/*
 * Declares a mask modifier with a single option of its own, the target kind, which evaluation
 * reads to rewrite the mask it is handed.
 */
#pragma once
// Expresses the incoming selection in another component kind.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class ConvertMaskNode : public SheetMaskNode<VirudiMaskModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { TargetKindParameter = 5 };

    ConvertMaskNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
