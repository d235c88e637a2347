#pragma once
// The chamfer node cuts the selected corners of a graphic: each corner is
// replaced by a span between two points on its adjoining spans, straight,
// curved or as a circular arc. The cut distance is one amount (absolute in
// scene units or relative as a percentage) or a per-point double variable
// of the graphic. ChamferModifier lets the chamfer tool drag the absolute
// amount on the canvas.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/node_tool_modifier.h"

namespace krel::shapes {

class ChamferNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        AmountParameter = 4,
        AmountVariableParameter = 5,
        ModeParameter = 6,
        AmountModeParameter = 7,
        KeepPointsParameter = 8,
        RelativeAmountParameter = 9,
    };
    enum : int { RelativeAmount = 0, AbsoluteAmount = 1 };

    ChamferNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

// A drag sets the absolute amount to the distance from the press point;
// the release finishes.
class ChamferModifier : public NodeKindModifier<ChamferNode>
{
public:
    using NodeKindModifier::NodeKindModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;
};

} // namespace krel::shapes
