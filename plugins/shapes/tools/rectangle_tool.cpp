/*
 * Turns a press and drag into parameter values on one rectangle node. The base class's press
 * handler stores the anchor and creates the node from the start values here; each later move
 * recomputes the rectangle from that fixed anchor and the current pointer, so no error builds up
 * between moves. The mode parameter decides whether the anchor acts as a corner or as the centre.
 */
#include "plugins/shapes/tools/rectangle_tool.h"

#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/parameters/double_parameter.h"

#include <algorithm>
#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray RectangleTool::TypeName = QByteArrayLiteral("krel.plugin.tool.rectangle");

RectangleTool::RectangleTool()
    : ShapeTool(TypeName, RectangleNode::IdType, 1,
                modeAndCount(RectangleNode::ModeParameter, RectangleNode::CountParameter,
                             {{RadiusParameter, kindKey(".radius"), RectangleNode::RadiusParameter}}))
{
    setSelectionMode(ClearSelection);
    setCarryoverParameters(RectangleNode::OriginParameter);
    setHint(constrainedDragHint(QStringLiteral("Draw a rectangle")));
    addModeAndCount("krel.plugin.node.rectangle.modes", 1);
    addParameter(DoubleParameter::createBoundedMin(RadiusParameter, 0.0, 0.0, ValueDirtyFlags));
    shape_tool_support::useSelectionMode(LayerComponent);
}

// Both points sit on the anchor with zero size, so the anchor must be set before this is called.
NodeTool::Values RectangleTool::startValues() const
{
    return {
        {RectangleNode::OriginParameter, QVariant::fromValue(m_anchor)},
        {RectangleNode::Point2Parameter, QVariant::fromValue(m_anchor)},
        {RectangleNode::WidthParameter, 0.0},
        {RectangleNode::HeightParameter, 0.0},
    };
}

void RectangleTool::drag(const ToolContext& context)
{
    point_d p = snapped(context, context.scenePosition);
    if (shift(context))
        p = point_d(SnapManager::constrain(p.x, CoordinateStep), SnapManager::constrain(p.y, CoordinateStep));
    // Sorting the coordinates keeps width and height from going negative whichever way the drag
    // runs: anchor (10, 10) and pointer (4, 7) give lo (4, 7), width 6 and height 3.
    const point_d lo(std::min(m_anchor.x, p.x), std::min(m_anchor.y, p.y));
    const point_d hi(std::max(m_anchor.x, p.x), std::max(m_anchor.y, p.y));
    double w = hi.x - lo.x;
    double h = hi.y - lo.y;
    point_d corner = lo;
    const int mode = parameterValue(ModeParameter).toInt();
    if (control(context) && (mode == 0 || mode == 1)) {
        const double side = std::max(w, h);
        w = side;
        h = side;
        // The square keeps the press as its opposite corner.
        if (mode == 0) {
            // Growing the shorter side from lo would push the square past the anchor. With anchor
            // (10, 10) and pointer (4, 7) the side is 6, so the corner's y moves from 7 to 4 and
            // the square still ends at 10.
            if (m_anchor.x > p.x)
                corner.x = m_anchor.x - side;
            if (m_anchor.y > p.y)
                corner.y = m_anchor.y - side;
        }
    }
    // Here the anchor is the centre and w and h reach only from it to an edge, hence the doubling:
    // a reach of 6 gives a width of 12.
    if (mode == 1) {
        m_node->setParameterValue(RectangleNode::OriginParameter, QVariant::fromValue(m_anchor));
        m_node->setParameterValue(RectangleNode::WidthParameter, std::fabs(2.0 * w));
        m_node->setParameterValue(RectangleNode::HeightParameter, std::fabs(2.0 * h));
    } else {
        m_node->setParameterValue(RectangleNode::OriginParameter, QVariant::fromValue(corner));
        m_node->setParameterValue(RectangleNode::WidthParameter, w);
        m_node->setParameterValue(RectangleNode::HeightParameter, h);
    }
    if (mode == 2)
        showFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                     QStringList {number(context.scenePosition.x), number(context.scenePosition.y)});
    else
        showFeedback(QStringList {QStringLiteral("Width:"), QStringLiteral("Height:")},
                     QStringList {number(w), number(h)});
    m_node->setParameterValue(RectangleNode::Point2Parameter, QVariant::fromValue(hi));
}

int RectangleTool::mouseUp(const ToolContext& context)
{
    // The context may carry no viewport; the base class still has to handle the release.
    if (context.viewport)
        context.viewport->setGizmoLayerIsVisible(true);
    return NodeTool::mouseUp(context);
}

} // namespace krel::shapes
