#include "plugins/shapes/tools/shape_tool.h"

#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int ShapeToolFeatures = 0x204000;

} // namespace

ShapeTool::ShapeTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount,
                     std::vector<ToolLink> links, bool keyTriggersMove)
    : NodeTool(toolId, nodeType, stepCount), m_links(std::move(links))
{
    if (keyTriggersMove)
        setKeyTriggersMouseMove(true);
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(ShapeToolFeatures);
}

QVariant ShapeTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        for (const ToolLink& link : m_links)
            if (link.tool == id)
                return link.name.translated(this->id());
    }
    return NodeTool::parameterData(id, role);
}

void ShapeTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    if (!node)
        return;
    for (const ToolLink& link : m_links) {
        if (link.tool == id) {
            node->setParameterValue(link.node, value);
            return;
        }
    }
}

void ShapeTool::draw(const Values& values)
{
    m_node = createNode(values);
    selectNodes();
}

bool ShapeTool::drawing() const { return m_node && nodes().contains(m_node); }

TwoRadiusTool::TwoRadiusTool(const QByteArray& toolId, const QByteArray& nodeType, const TwoRadiusIds& shape,
                             const char* cornersKey, const QString& radiusHint, const QString& cornersHint)
    : ShapeTool(toolId, nodeType, 2,
                {{0, kindKey(cornersKey), shape.corners}, {1, common(CommonSubdivisions), shape.count}}),
      m_shape(shape)
{
    setCarryoverParameters(shape.centre);
    setHints({makeHint({{radiusHint, HintOption::Drag}, {QStringLiteral("Constrain"), HintOption::Shift}}),
              makeHint({{cornersHint, HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(0, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(1, 1, 1, ValueDirtyFlags));
}

int TwoRadiusTool::mouseDown(const ToolContext& context)
{
    if (currentStep() != 0) {
        if (m_shape.pressCompletes)
            stepComplete();
        return 1;
    }
    startTool();
    m_anchor = context.scenePosition;
    draw({
        {m_shape.centre, QVariant::fromValue(m_anchor)},
        {m_shape.corners, parameterValue(0)},
        {m_shape.radius1, 0},
        {m_shape.radius2, 0},
        {m_shape.count, parameterValue(1)},
    });
    return 1;
}

int TwoRadiusTool::mouseMove(const ToolContext& context)
{
    if (!drawing())
        return 1;
    const double distance =
        length(m_shape.fromPress ? context.sceneDeltaFromPress : context.scenePosition - m_anchor);
    const double d = constrained(context, distance);
    if (currentStep() == 0) {
        if (!(distance > 0.0))
            return 1;
        m_node->setParameterValue(m_shape.radius1, d);
        m_node->setParameterValue(m_shape.radius2, d);
    } else {
        m_node->setParameterValue(m_shape.radius2, d);
    }
    showFeedback(QStringLiteral("Radius"), number(d));
    return 1;
}

} // namespace krel::shapes
