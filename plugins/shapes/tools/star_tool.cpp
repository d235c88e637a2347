#include "plugins/shapes/tools/star_tool.h"

#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int StarToolDirtyFlags = 0x82;
constexpr unsigned int StarToolFeatures = 0x204000;

} // namespace

const QByteArray StarTool::TypeName = QByteArrayLiteral("krel.plugin.tool.star");

StarTool::StarTool() : NodeTool(TypeName, StarNode::IdType, 2)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(StarToolFeatures);
    setCarryoverParameters(StarNode::CentreParameter);
    setHints({makeHint({{QStringLiteral("Draw the radius of the star"), HintOption::Drag},
                        {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{QStringLiteral("Set the radius of the points"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(PointsParameter, 8, 3, StarToolDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, StarToolDirtyFlags));
}

ToolInformation StarTool::info() { return toolInformation<StarTool>(TypeName); }

QVariant StarTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case PointsParameter: return translateString("krel.plugin.tool.star.points");
        case CountParameter: return translate(33);
        default: break;
        }
    }
    return NodeTool::parameterData(id, role);
}

void StarTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    forwardParameter(node, id, value,
                     {
                         {PointsParameter, StarNode::PointCountParameter},
                         {CountParameter, StarNode::CountParameter},
                     });
}

int StarTool::mouseDown(const ToolContext& context)
{
    // Later presses only close the step; the release completes the star.
    if (currentStep() != 0)
        return 1;
    startTool();
    m_anchor = context.scenePosition;
    const Values values = {
        {StarNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {StarNode::PointCountParameter, parameterValue(PointsParameter)},
        {StarNode::Radius1Parameter, 0},
        {StarNode::Radius2Parameter, 0},
        {StarNode::CountParameter, parameterValue(CountParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int StarTool::mouseMove(const ToolContext& context)
{
    if (!m_node || !nodes().contains(m_node))
        return 1;
    const double distance = length(context.scenePosition - m_anchor);
    const double d = constrained(context, distance);
    if (currentStep() == 0) {
        if (!(distance > 0.0))
            return 1;
        m_node->setParameterValue(StarNode::Radius1Parameter, d);
        m_node->setParameterValue(StarNode::Radius2Parameter, d);
    } else {
        m_node->setParameterValue(StarNode::Radius2Parameter, d);
    }
    showFeedback(QStringLiteral("Radius"), number(d));
    return 1;
}

} // namespace krel::shapes
