#include "plugins/shapes/tools/gear_tool.h"

#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int GearToolDirtyFlags = 0x82;
constexpr unsigned int GearToolFeatures = 0x204000;

} // namespace

const QByteArray GearTool::TypeName = QByteArrayLiteral("krel.plugin.tool.gear");

GearTool::GearTool() : NodeTool(TypeName, GearGeneratorNode::IdType, 2)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(GearToolFeatures);
    setSelectionMode(SelectCreated);
    setCarryoverParameters(GearGeneratorNode::CentreParameter);
    setHints({makeHint({{QStringLiteral("Draw the radius of the gear"), HintOption::Drag},
                        {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{QStringLiteral("Set the radius of the teeth"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(TeethParameter, 8, 3, GearToolDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, GearToolDirtyFlags));
}

ToolInformation GearTool::info() { return toolInformation<GearTool>(TypeName); }

QVariant GearTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case TeethParameter: return translateString("krel.plugin.tool.gear.teeth");
        case CountParameter: return translate(33);
        default: break;
        }
    }
    return NodeTool::parameterData(id, role);
}

void GearTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    forwardParameter(node, id, value,
                     {
                         {TeethParameter, GearGeneratorNode::TeethParameter},
                         {CountParameter, GearGeneratorNode::CountParameter},
                     });
}

int GearTool::mouseDown(const ToolContext& context)
{
    // The press of the closing click completes the gear.
    if (currentStep() != 0) {
        stepComplete();
        return 1;
    }
    startTool();
    m_anchor = context.scenePosition;
    const Values values = {
        {GearGeneratorNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {GearGeneratorNode::TeethParameter, parameterValue(TeethParameter)},
        {GearGeneratorNode::Radius1Parameter, 0},
        {GearGeneratorNode::Radius2Parameter, 0},
        {GearGeneratorNode::CountParameter, parameterValue(CountParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int GearTool::mouseMove(const ToolContext& context)
{
    if (!m_node || !nodes().contains(m_node))
        return 1;
    const double d = constrained(context, length(context.sceneDeltaFromPress));
    if (currentStep() == 0) {
        if (!(length(context.sceneDeltaFromPress) > 0.0))
            return 1;
        m_node->setParameterValue(GearGeneratorNode::Radius1Parameter, d);
        m_node->setParameterValue(GearGeneratorNode::Radius2Parameter, d);
    } else {
        m_node->setParameterValue(GearGeneratorNode::Radius2Parameter, d);
    }
    showFeedback(QStringLiteral("Radius"), number(d));
    return 1;
}

} // namespace krel::shapes
