/*
 * Draws a grid from a press and a drag. startValues puts the corner at m_anchor with no size; drag
 * then writes only the width and height, so the corner stays put. The column and row counts are
 * tool options, tied to the node's parameters by the table in the constructor.
 */
#include "plugins/shapes/tools/grid_tool.h"

#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray GridTool::TypeName = QByteArrayLiteral("krel.plugin.tool.grid");

GridTool::GridTool()
    : ShapeTool(TypeName, GridNode::IdType, 1,
                {{ColumnsParameter, kindKey(".columns"), GridNode::ColumnsParameter},
                 {RowsParameter, kindKey(".rows"), GridNode::RowsParameter}})
{
    setSelectionMode(SelectCreated);
    setCarryoverParameters(
        QVector<unsigned int> {GridNode::CornerParameter, GridNode::WidthParameter, GridNode::HeightParameter});
    setHint(constrainedDragHint(QStringLiteral("Draw a rectangle")));
    addParameter(IntegerParameter::createBoundedMin(ColumnsParameter, 4, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(RowsParameter, 4, 1, ValueDirtyFlags));
}

NodeTool::Values GridTool::startValues() const
{
    return {
        {GridNode::CornerParameter, QVariant::fromValue(m_anchor)},
        {GridNode::WidthParameter, 0.0},
        {GridNode::HeightParameter, 0.0},
    };
}

void GridTool::drag(const ToolContext& context)
{
    const point_d p = snapped(context, context.scenePosition);
    // The origin stays at the press whichever way the drag goes.
    const double w = constrained(context, std::fabs(p.x - m_anchor.x));
    // Distances are made absolute before rounding, so neither size is negative: a press at (10,
    // 10) with the pointer at (4, 13) gives width 6 and height 3 without Shift.
    const double h = constrained(context, std::fabs(p.y - m_anchor.y));
    // The node must already exist here. A drag back to the press writes zero sizes.
    m_node->setParameterValue(GridNode::WidthParameter, w);
    m_node->setParameterValue(GridNode::HeightParameter, h);
    showFeedback(QStringList {QStringLiteral("Width:"), QStringLiteral("Height:")}, QStringList {number(w), number(h)});
}

} // namespace krel::shapes
