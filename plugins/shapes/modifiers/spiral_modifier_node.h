#pragma once
// The spiral modifier grows a spiral out of every selected point: it
// starts on the point, winds around a centre beside the point along its
// normal, and changes its radius from radius 1 to radius 2 while turning
// through angle 2. Radii and angles are parameters or, per point, double
// variables of the graphic. SpiralModifier is the spiral tool's two-step
// drag: the first sets the radius, the second the angle.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/node_tool_modifier.h"

namespace krel::shapes {

class SpiralModifierNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        Radius1Parameter = 4,
        Radius2Parameter = 5,
        Angle1Parameter = 6,
        Angle2Parameter = 7,
        CountParameter = 8,
        MaxSpanAngleParameter = 9,
        ModeParameter = 10,
        SpanModeParameter = 11,
        Radius1VariableParameter = 12,
        Radius2VariableParameter = 13,
        Angle1VariableParameter = 14,
        Angle2VariableParameter = 15,
    };
    enum : int { FixedCountSpans = 0, AngleSpans = 1 };
    enum : int { CurveMode = 0, LineMode = 1 };
    // The smallest angle one span may cover, in degrees: smaller maxima
    // (0 among them) would ask for endless spans.
    static constexpr double SmallestSpanAngle = 0.1;

    SpiralModifierNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    // A new span mode swaps the count and maximum angle rows at once.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

// Step 0 drags the radius along the normal of the pressed point; the later
// step drags the angle with the pointer's horizontal travel from where the
// first release left it.
class SpiralModifier : public NodeKindModifier<SpiralModifierNode>
{
public:
    using NodeKindModifier::NodeKindModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;

private:
    int step() const;

    point_d m_stored {0.0, 0.0};
    double m_theta = 0.0;
};

} // namespace krel::shapes
