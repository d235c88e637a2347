#pragma once
// The remove segment node deletes the selected segments each time it is
// evaluated; their points stay, also as lone points. Nothing is selected afterwards.

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class RemoveSegmentNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;

    RemoveSegmentNode();

    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
