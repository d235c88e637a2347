#include "plugins/shapes/tools/grid_tool.h"

#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int GridToolDirtyFlags = 0x82;
constexpr unsigned int GridToolFeatures = 0x204000;

} // namespace

const QByteArray GridTool::TypeName = QByteArrayLiteral("krel.plugin.tool.grid");

GridTool::GridTool() : NodeTool(TypeName, GridNode::IdType, 1)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(GridToolFeatures);
    setSelectionMode(SelectCreated);
    setCarryoverParameters(
        QVector<unsigned int> {GridNode::CornerParameter, GridNode::WidthParameter, GridNode::HeightParameter});
    setHint(makeHint({{QStringLiteral("Draw a rectangle"), HintOption::Drag},
                      {QStringLiteral("Constrain"), HintOption::Shift}}));
    addParameter(IntegerParameter::createBoundedMin(ColumnsParameter, 4, 1, GridToolDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(RowsParameter, 4, 1, GridToolDirtyFlags));
}

ToolInformation GridTool::info() { return toolInformation<GridTool>(TypeName); }

QVariant GridTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case ColumnsParameter: return translateString("krel.plugin.tool.grid.columns");
        case RowsParameter: return translateString("krel.plugin.tool.grid.rows");
        default: break;
        }
    }
    return NodeTool::parameterData(id, role);
}

void GridTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    forwardParameter(node, id, value,
                     {
                         {ColumnsParameter, GridNode::ColumnsParameter},
                         {RowsParameter, GridNode::RowsParameter},
                     });
}

int GridTool::mouseDown(const ToolContext& context)
{
    m_anchor = snapped(context, context.scenePosition);
    startTool();
    const Values values = {
        {GridNode::CornerParameter, QVariant::fromValue(m_anchor)},
        {GridNode::WidthParameter, 0.0},
        {GridNode::HeightParameter, 0.0},
        {GridNode::ColumnsParameter, parameterValue(ColumnsParameter)},
        {GridNode::RowsParameter, parameterValue(RowsParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int GridTool::mouseMove(const ToolContext& context)
{
    if (!m_node || !nodes().contains(m_node))
        return 1;
    const point_d p = snapped(context, context.scenePosition);
    // The origin stays at the press whichever way the drag goes.
    const double w = constrained(context, std::fabs(p.x - m_anchor.x));
    const double h = constrained(context, std::fabs(p.y - m_anchor.y));
    m_node->setParameterValue(GridNode::WidthParameter, w);
    m_node->setParameterValue(GridNode::HeightParameter, h);
    showFeedback(QStringList {QStringLiteral("Width:"), QStringLiteral("Height:")}, QStringList {number(w), number(h)});
    return 1;
}

} // namespace krel::shapes
