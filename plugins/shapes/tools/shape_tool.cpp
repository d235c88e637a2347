/*
 * Shared press and drag handling for tools that draw one node, plus a variant for shapes with two
 * radii. A table of links pairs tool parameters with node parameters; it supplies their names,
 * forwards edits to the node and fills in the values of a new one. A press in the first step fixes
 * the anchor and creates the node, then moves go to the subclass's drag as long as that node is
 * still listed.
 */
#include "plugins/shapes/tools/shape_tool.h"

#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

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
    forwardParameter(node, id, value, m_links);
}

// Tool ids 0 and 1 are fixed here and must match those addModeAndCount registers. Subclasses call
// this while building the base constructor's arguments, so it must not rely on tool state.
std::vector<ShapeTool::ToolLink> ShapeTool::modeAndCount(unsigned int nodeMode, unsigned int nodeCount,
                                                          std::vector<ToolLink> more)
{
    std::vector<ToolLink> links {{0, common(CommonMode), nodeMode}, {1, common(CommonSubdivisions), nodeCount}};
    links.insert(links.end(), more.begin(), more.end());
    return links;
}

void ShapeTool::addModeAndCount(const QByteArray& modesKey, int leastCount)
{
    addParameter(new OptionParameter(0, translateStringList(modesKey), 0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(1, leastCount, leastCount, ValueDirtyFlags));
}

int ShapeTool::mouseDown(const ToolContext& context)
{
    // A press in a later step starts nothing new.
    if (currentStep() != 0) {
        if (m_pressCompletesStep)
            stepComplete();
        return 1;
    }
    // The anchor comes first because startValues() reads it.
    m_anchor = pressAnchor(context);
    startTool();
    draw(startValues());
    return 1;
}

int ShapeTool::mouseMove(const ToolContext& context)
{
    if (drawing())
        drag(context);
    return 1;
}

point_d ShapeTool::pressAnchor(const ToolContext& context) const { return snapped(context, context.scenePosition); }

void ShapeTool::draw(const Values& values)
{
    // Adds the tool's current settings to the start values, so the node is created with the chosen
    // options already in place.
    Values all = values;
    for (const ToolLink& link : m_links)
        all.insert(link.node, parameterValue(link.tool));
    m_node = createNode(all);
    selectNodes();
}

// A non-null pointer is not enough: a node that has dropped out of nodes() must no longer be
// changed by moves.
bool ShapeTool::drawing() const { return m_node && nodes().contains(m_node); }

TwoRadiusTool::TwoRadiusTool(const QByteArray& toolId, const QByteArray& nodeType, const TwoRadiusIds& shape,
                             const char* cornersKey, const QString& radiusHint, const QString& cornersHint)
    : ShapeTool(toolId, nodeType, 2,
                {{0, kindKey(cornersKey), shape.corners}, {1, common(CommonSubdivisions), shape.count}}),
      m_shape(shape)
{
    setPressCompletesStep(shape.pressCompletes);
    setCarryoverParameters(shape.centre);
    setHints({constrainedDragHint(radiusHint),
              makeHint({{cornersHint, HintOption::DragAlternative},
                        {QStringLiteral("Constrain"), HintOption::Shift},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addParameter(IntegerParameter::createBoundedMin(0, 8, 3, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(1, 1, 1, ValueDirtyFlags));
}

// Uses the raw pointer position, whereas the base version snaps it.
point_d TwoRadiusTool::pressAnchor(const ToolContext& context) const { return context.scenePosition; }

NodeTool::Values TwoRadiusTool::startValues() const
{
    return {
        {m_shape.centre, QVariant::fromValue(m_anchor)},
        {m_shape.radius1, 0},
        {m_shape.radius2, 0},
    };
}

// The first step sets both radii together and the second changes only radius2. If the constrained
// distances are 50 and then 20, the shape ends with radius1 50 and radius2 20.
void TwoRadiusTool::drag(const ToolContext& context)
{
    const double distance =
        length(m_shape.fromPress ? context.sceneDeltaFromPress : context.scenePosition - m_anchor);
    const double d = constrained(context, distance);
    if (currentStep() == 0) {
        // Until the pointer leaves the centre, the first step keeps the radii as they are; the
        // negated test also rejects NaN. The second step has no such check, so radius2 can be
        // dragged to zero.
        if (!(distance > 0.0))
            return;
        m_node->setParameterValue(m_shape.radius1, d);
        m_node->setParameterValue(m_shape.radius2, d);
    } else {
        m_node->setParameterValue(m_shape.radius2, d);
    }
    showFeedback(QStringLiteral("Radius"), number(d));
}

} // namespace krel::shapes
