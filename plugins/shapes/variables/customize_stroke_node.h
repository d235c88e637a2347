#pragma once
// The customize-stroke node overrides the stroke style locally: the points
// its mask selects get a cap-and-join override word and a stroke width in
// per-point variables, and selected segments a dash mode in a per-segment
// variable. The renderer combines the word with the material's stroke, a
// field of 3 keeping the material's own setting.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class CustomizeStrokeNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CapParameter = 4,
        InnerJoinParameter = 5,
        OuterJoinParameter = 6,
        OffsetParameter = 7,
        ThicknessParameter = 8,
        DashModeParameter = 9,
    };
    // The option index that leaves the material's setting in force.
    static constexpr int DefaultOption = 3;

    CustomizeStrokeNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
