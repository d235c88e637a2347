#pragma once
// The span type node turns the selected spans into lines or curves. Joined
// to a graphic by the user it picks its default from the spans it selects:
// curves when most of them are lines.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class SpanTypeNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SpanTypeParameter = 4 };

    SpanTypeNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
