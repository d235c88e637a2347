#include "plugins/shapes/tools/torus_tool.h"

#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int TorusToolDirtyFlags = 0x82;
constexpr unsigned int TorusToolFeatures = 0x204000;

} // namespace

const QByteArray TorusTool::TypeName = QByteArrayLiteral("krel.plugin.tool.torus");

TorusTool::TorusTool() : NodeTool(TypeName, TorusNode::IdType, 2)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(TorusToolFeatures);
    setCarryoverParameters(TorusNode::CentreParameter);
    setHints({makeHint({{QStringLiteral("Draw the radius of the torus"), HintOption::Drag},
                        {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{QStringLiteral("Adjust the thickness"), HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(new OptionParameter(ModeParameter, translateStringList("krel.plugin.node.torus.modes"), 0,
                                     TorusToolDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 4, 4, TorusToolDirtyFlags));
}

ToolInformation TorusTool::info() { return toolInformation<TorusTool>(TypeName); }

QVariant TorusTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case ModeParameter: return translate(14);
        case CountParameter: return translate(33);
        default: break;
        }
    }
    return NodeTool::parameterData(id, role);
}

void TorusTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    forwardParameter(node, id, value,
                     {
                         {ModeParameter, TorusNode::ModeParameter},
                         {CountParameter, TorusNode::CountParameter},
                     });
}

int TorusTool::mouseDown(const ToolContext& context)
{
    // The press of the closing click completes the torus.
    if (currentStep() != 0) {
        stepComplete();
        return 1;
    }
    startTool();
    m_anchor = context.scenePosition;
    const Values values = {
        {TorusNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {TorusNode::HeightRadiusParameter, 0},
        {TorusNode::WidthRadiusParameter, 0},
        {TorusNode::RadiusParameter, 0},
        {TorusNode::ThicknessParameter, 2},
        {TorusNode::CountParameter, parameterValue(CountParameter)},
        {TorusNode::ModeParameter, parameterValue(ModeParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int TorusTool::mouseMove(const ToolContext& context)
{
    if (!m_node || !nodes().contains(m_node))
        return 1;
    const point_d v = context.sceneDeltaFromPress;
    const double d = length(v);
    if (currentStep() == 0) {
        if (!(d > 0.0))
            return 1;
        const int mode = toggledMode(context, parameterValue(ModeParameter).toInt());
        m_node->setParameterValue(TorusNode::ModeParameter, mode);
        const double r = constrained(context, d);
        if (mode == 0) {
            m_node->setParameterValue(TorusNode::RadiusParameter, r);
            m_node->setParameterValue(TorusNode::WidthRadiusParameter, r);
            m_node->setParameterValue(TorusNode::HeightRadiusParameter, r);
            showFeedback(QStringLiteral("Radius: "), number(r));
        } else {
            const point_d radii(constrained(context, v.x), constrained(context, v.y));
            m_node->setParameterValue(TorusNode::RadiusParameter, r);
            m_node->setParameterValue(TorusNode::WidthRadiusParameter, radii.x);
            m_node->setParameterValue(TorusNode::HeightRadiusParameter, radii.y);
            showFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                         QStringList {number(radii.x), number(radii.y)});
        }
        m_radius = r;
    } else {
        // As thick as twice the pointer's distance from the first circle.
        const double t = constrained(context, 2.0 * std::fabs(d - m_radius));
        m_node->setParameterValue(TorusNode::ThicknessParameter, t);
        showFeedback(QStringLiteral("Thickness"), number(t));
    }
    return 1;
}

} // namespace krel::shapes
