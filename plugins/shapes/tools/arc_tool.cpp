/*
 * Builds an arc in two steps: the first sets the end points, the second the bulge. startValues()
 * puts both points on the anchor, drag() then writes point B or the bulge depending on
 * currentStep(), and mouseUp() keeps the angle the second step measures against. So m_angle is
 * meaningful only once the first step has been released.
 */
#include "plugins/shapes/tools/arc_tool.h"

#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray ArcTool::TypeName = QByteArrayLiteral("krel.plugin.tool.arc");

ArcTool::ArcTool()
    : ShapeTool(TypeName, ArcGeneratorNode::IdType, 2,
                modeAndCount(ArcGeneratorNode::ModeParameter, ArcGeneratorNode::CountParameter), true)
{
    setCarryoverParameters(ArcGeneratorNode::PointAParameter);
    setHints({constrainedDragHint(QStringLiteral("Draw a line")),
              makeHint({{QStringLiteral("Adjust the shape of the arc"), HintOption::Drag}})});
    addModeAndCount("krel.plugin.node.arc.modes", 3);
}

int ArcTool::mouseDown(const ToolContext& context)
{
    NodeTool::mouseDown(context);
    return ShapeTool::mouseDown(context);
}

NodeTool::Values ArcTool::startValues() const
{
    return {
        {ArcGeneratorNode::PointAParameter, QVariant::fromValue(m_anchor)},
        {ArcGeneratorNode::PointBParameter, QVariant::fromValue(m_anchor)},
        {ArcGeneratorNode::BulgeParameter, 0},
    };
}

void ArcTool::drag(const ToolContext& context)
{
    const point_d s = context.scenePosition;
    const double d = length(s - m_anchor);
    if (currentStep() == 0) {
        point_d p = snapped(context, s);
        if (shift(context))
            p = SnapManager::constrain(context.pressScenePosition, p, 0.0);
        // Until the pointer has left the anchor, point B keeps its start value and no feedback is
        // shown.
        if (d > 0.0) {
            m_node->setParameterValue(ArcGeneratorNode::PointBParameter, QVariant::fromValue(p));
            showFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                         QStringList {number(p.x - m_anchor.x), number(p.y - m_anchor.y)});
        }
    } else {
        // Signed by the side of the chord the pointer is on.
        const double h = d * std::sin(std::atan2(s.y - m_anchor.y, s.x - m_anchor.x) - m_angle);
        m_node->setParameterValue(ArcGeneratorNode::BulgeParameter, h);
        showFeedback(QStringLiteral("Height: "), number(h));
    }
}

int ArcTool::mouseUp(const ToolContext& context)
{
    if (currentStep() == 0) {
        const point_d r = context.scenePosition;
        m_angle = std::atan2(m_anchor.y - r.y, m_anchor.x - r.x);
    } else {
        // The arc is finished, so the tool lets go of the node before the base handles the
        // release.
        m_node = nullptr;
    }
    return NodeTool::mouseUp(context);
}

} // namespace krel::shapes
