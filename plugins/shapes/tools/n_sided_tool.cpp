#include "plugins/shapes/tools/n_sided_tool.h"

#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int NSidedToolDirtyFlags = 0x82;
constexpr unsigned int NSidedToolFeatures = 0x204000;

} // namespace

const QByteArray NSidedTool::TypeName = QByteArrayLiteral("krel.plugin.tool.n_sided");

NSidedTool::NSidedTool() : NodeTool(TypeName, NSidedNode::IdType, 1)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(NSidedToolFeatures);
    setCarryoverParameters(NSidedNode::CentreParameter);
    setHint(makeHint({{QStringLiteral("Draw shape"), HintOption::Drag},
                      {QStringLiteral("Constrain"), HintOption::Shift}}));
    addParameter(IntegerParameter::createBoundedMin(SidesParameter, 5, 3, NSidedToolDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, NSidedToolDirtyFlags));
}

ToolInformation NSidedTool::info() { return toolInformation<NSidedTool>(TypeName); }

QVariant NSidedTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case SidesParameter: return translateString("krel.plugin.tool.n_sided.sides");
        case CountParameter: return translate(33);
        default: break;
        }
    }
    return NodeTool::parameterData(id, role);
}

void NSidedTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    forwardParameter(node, id, value,
                     {
                         {SidesParameter, NSidedNode::SidesParameter},
                         {CountParameter, NSidedNode::CountParameter},
                     });
}

int NSidedTool::mouseDown(const ToolContext& context)
{
    m_anchor = snapped(context, context.scenePosition);
    startTool();
    const Values values = {
        {NSidedNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {NSidedNode::SidesParameter, parameterValue(SidesParameter)},
        {NSidedNode::RadiusParameter, 0},
        {NSidedNode::RotationParameter, 0},
        {NSidedNode::CountParameter, parameterValue(CountParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int NSidedTool::mouseMove(const ToolContext& context)
{
    if (!m_node || !nodes().contains(m_node))
        return 1;
    if (option(context)) {
        // Turned with the drag as it looks on screen.
        const point_d v = context.viewDeltaFromPress;
        m_node->setParameterValue(NSidedNode::RotationParameter, std::atan2(v.y, v.x) * 180.0 / M_PI);
    }
    const double d = length(context.sceneDeltaFromPress);
    if (!(d > 0.0))
        return 1;
    const double r = constrained(context, d);
    m_node->setParameterValue(NSidedNode::RadiusParameter, r);
    showFeedback(QStringLiteral("Radius: "), number(r));
    return 1;
}

} // namespace krel::shapes
