/*
 * Supplies the torus's part of the shared drawing sequence: where the press anchors, what the new
 * node starts with, and what a move changes. The first step sets the radii and leaves the last one
 * in m_radius; the second measures the thickness against it, so the steps depend on that order.
 */
#include "plugins/shapes/tools/torus_tool.h"

#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray TorusTool::TypeName = QByteArrayLiteral("krel.plugin.tool.torus");

TorusTool::TorusTool()
    : ShapeTool(TypeName, TorusNode::IdType, 2, modeAndCount(TorusNode::ModeParameter, TorusNode::CountParameter))
{
    // The press of the closing click completes the torus.
    setPressCompletesStep(true);
    setCarryoverParameters(TorusNode::CentreParameter);
    setHints({constrainedDragHint(QStringLiteral("Draw the radius of the torus")),
              makeHint({{QStringLiteral("Adjust the thickness"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addModeAndCount("krel.plugin.node.torus.modes", 4);
}

point_d TorusTool::pressAnchor(const ToolContext& context) const { return context.scenePosition; }

// Reads m_anchor, so it must run after the press has set it. The thickness of 2 stands until the
// second step's first move replaces it.
NodeTool::Values TorusTool::startValues() const
{
    return {
        {TorusNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {TorusNode::HeightRadiusParameter, 0},
        {TorusNode::WidthRadiusParameter, 0},
        {TorusNode::RadiusParameter, 0},
        {TorusNode::ThicknessParameter, 2},
    };
}

void TorusTool::drag(const ToolContext& context)
{
    const point_d v = context.sceneDeltaFromPress;
    const double d = length(v);
    if (currentStep() == 0) {
        if (!(d > 0.0))
            return;
        // The toggled mode goes to the node alone. The tool parameter keeps its value, so a move
        // after Option is released brings the chosen mode back.
        const int mode = toggledMode(context, parameterValue(ModeParameter).toInt());
        m_node->setParameterValue(TorusNode::ModeParameter, mode);
        const double r = constrained(context, d);
        if (mode == 0) {
            m_node->setParameterValue(TorusNode::RadiusParameter, r);
            m_node->setParameterValue(TorusNode::WidthRadiusParameter, r);
            m_node->setParameterValue(TorusNode::HeightRadiusParameter, r);
            showFeedback(QStringLiteral("Radius: "), number(r));
        } else {
            // Each axis is rounded separately: with Shift a drag of (33, 48) gives radii 30 and
            // 50, while r, about 58.2, becomes 60.
            const point_d radii(constrained(context, v.x), constrained(context, v.y));
            m_node->setParameterValue(TorusNode::RadiusParameter, r);
            m_node->setParameterValue(TorusNode::WidthRadiusParameter, radii.x);
            m_node->setParameterValue(TorusNode::HeightRadiusParameter, radii.y);
            showFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                         QStringList {number(radii.x), number(radii.y)});
        }
        // Stores the rounded radius, so the thickness is measured from the circle as drawn and not
        // from the raw pointer distance.
        m_radius = r;
    } else {
        // As thick as twice the pointer's distance from the first circle.
        const double t = constrained(context, 2.0 * std::fabs(d - m_radius));
        m_node->setParameterValue(TorusNode::ThicknessParameter, t);
        showFeedback(QStringLiteral("Thickness"), number(t));
    }
}

} // namespace krel::shapes
