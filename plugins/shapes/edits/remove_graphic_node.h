#pragma once
// The remove graphic node deletes the selected child graphics each time it
// is evaluated; nothing is selected afterwards.

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class RemoveGraphicNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;

    RemoveGraphicNode();

    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
