#pragma once
// The detach span node cuts the selected spans out of their paths into a
// cut-out of their own in the same graphic, moves the cut-out by its offset
// and leaves it selected, so that the next edit works on it.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class DetachSpanNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OffsetParameter = 4 };

    DetachSpanNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
