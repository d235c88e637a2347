#pragma once
// The remove path node deletes the selected paths each time it is
// evaluated; nothing is selected afterwards.

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class DeletePathNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;

    DeletePathNode();

    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
