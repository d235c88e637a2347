#include "plugins/shapes/tools/line_tool.h"

#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int LineToolDirtyFlags = 0x82;
constexpr unsigned int LineToolFeatures = 0x204000;

} // namespace

const QByteArray LineTool::TypeName = QByteArrayLiteral("krel.plugin.tool.line");

LineTool::LineTool() : NodeTool(TypeName, LineNode::IdType, 1)
{
    setKeyTriggersMouseMove(true);
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(LineToolFeatures);
    setCarryoverParameters(QVector<unsigned int> {LineNode::PointAParameter, LineNode::PointBParameter});
    setHint(makeHint({{QStringLiteral("Draw a line"), HintOption::Drag},
                      {QStringLiteral("Constrain"), HintOption::Shift}}));
    addParameter(new IntegerParameter(CountParameter, 1, LineToolDirtyFlags));
}

ToolInformation LineTool::info() { return toolInformation<LineTool>(TypeName); }

QVariant LineTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole && id == CountParameter)
        return translate(33);
    return NodeTool::parameterData(id, role);
}

void LineTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    if (node && id == CountParameter)
        node->setParameterValue(LineNode::CountParameter, value);
}

int LineTool::mouseDown(const ToolContext& context)
{
    startTool();
    const Values values = {
        {LineNode::PointAParameter, QVariant::fromValue(context.scenePosition)},
        {LineNode::PointBParameter, QVariant::fromValue(context.scenePosition)},
        {LineNode::CountParameter, parameterValue(CountParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    m_anchor = snapped(context, context.scenePosition);
    return 1;
}

int LineTool::mouseMove(const ToolContext& context)
{
    for (Node* node : nodes()) {
        point_d p = snapped(context, context.scenePosition);
        if (shift(context))
            p = SnapManager::constrain(context.pressScenePosition, p, 0.0);
        node->setParameterValue(LineNode::PointBParameter, QVariant::fromValue(p));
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
