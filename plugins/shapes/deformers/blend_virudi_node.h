#pragma once
// The blend node moves its input's points and span controls towards those
// of a second graphic, matched by position: by one amount for everything
// or by a per-point amount read from a named variable. It morphs between
// two graphics of the same structure; where counts differ only as many
// elements as both have take part. No selection; children are not blended.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class BlendVirudiNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SecondInputPort = 2 };
    enum : unsigned int { AmountParameter = 4, AmountVariableParameter = 5 };

    BlendVirudiNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
