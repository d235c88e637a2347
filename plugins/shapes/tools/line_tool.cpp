/*
 * Draws a line by placing both ends at the press and moving the second end with the pointer. It
 * handles the mouse itself instead of supplying startValues and drag: mouseDown makes the node and
 * sets m_anchor, mouseMove writes the end point, and mouseUp shows the gizmo layer again.
 */
#include "plugins/shapes/tools/line_tool.h"

#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray LineTool::TypeName = QByteArrayLiteral("krel.plugin.tool.line");

LineTool::LineTool()
    : ShapeTool(TypeName, LineNode::IdType, 1,
                {{CountParameter, common(CommonSubdivisions), LineNode::CountParameter}}, true)
{
    setCarryoverParameters(QVector<unsigned int> {LineNode::PointAParameter, LineNode::PointBParameter});
    setHint(constrainedDragHint(QStringLiteral("Draw a line")));
    addParameter(new IntegerParameter(CountParameter, 1, ValueDirtyFlags));
}

int LineTool::mouseDown(const ToolContext& context)
{
    startTool();
    const Values values = {
        {LineNode::PointAParameter, QVariant::fromValue(context.scenePosition)},
        {LineNode::PointBParameter, QVariant::fromValue(context.scenePosition)},
    };
    draw(values);
    m_anchor = snapped(context, context.scenePosition);
    return 1;
}

int LineTool::mouseMove(const ToolContext& context)
{
    // With no nodes the loop does nothing, and the base class still gets the move.
    for (Node* node : nodes()) {
        point_d p = snapped(context, context.scenePosition);
        // Shift is applied after snapping, so the fixed direction wins over the snapped point.
        if (shift(context))
            p = SnapManager::constrain(context.pressScenePosition, p, 0.0);
        node->setParameterValue(LineNode::PointBParameter, QVariant::fromValue(p));
        // The offsets are signed: with the anchor at (2, 3) and the end at (7, 1) this shows 5 and
        // -2.
        showFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                     QStringList {number(p.x - m_anchor.x), number(p.y - m_anchor.y)});
    }
    NodeTool::mouseMove(context);
    return 1;
}

int LineTool::mouseUp(const ToolContext& context)
{
    if (context.viewport)
        context.viewport->setGizmoLayerIsVisible(true);
    return NodeTool::mouseUp(context);
}

} // namespace krel::shapes
