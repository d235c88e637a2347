/*
 * Draws a spiral node in three steps that share m_node and m_anchor. The first press creates the
 * node with zero radii and sweep, and mouseMove then writes to it according to currentStep(): both
 * radii, the second radius alone, then the angle. Steps advance in NodeTool::mouseUp, so the press
 * handler returns early once a drawing is under way.
 */
#include "plugins/shapes/tools/spiral_tool.h"

#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"

namespace krel::shapes {

using namespace shape_tool_support;

namespace {

constexpr unsigned int SpiralToolFeatures = 0x204000;
// The sweep the third step starts from, in degrees.
constexpr double SpiralToolFullTurn = 360.0;

} // namespace

const QByteArray SpiralTool::ToolId = QByteArrayLiteral("krel.plugin.tool.spiral");

SpiralTool::SpiralTool() : ModeOptionTool(ToolId, SpiralGeneratorNode::IdType, 3, SpiralGeneratorNode::ModeParameter)
{
    setUseContinuousSnapping(true);
    setSelectionLayerFeatures(SpiralToolFeatures);
    setCarryoverParameters(SpiralGeneratorNode::CentreParameter);
    setHints({constrainedDragHint(QStringLiteral("Draw a radius for a circle from the center outward")),
              makeHint({{QStringLiteral("Adjust the second radius"), HintOption::DragAlternative},
                        {QStringLiteral("Set the second radius"), HintOption::LeftClick}}),
              makeHint({{QStringLiteral("Adjust the angle"), HintOption::DragAlternative},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addModeOption("krel.plugin.node.spiral.modes");
}

int SpiralTool::mouseDown(const ToolContext& context)
{
    // Later presses only restart the drag vectors the steps measure.
    if (currentStep() != 0)
        return 1;
    startTool();
    // Set before the values are built, since the node's centre is read from it.
    m_anchor = context.scenePosition;
    const Values values = {
        {SpiralGeneratorNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {SpiralGeneratorNode::Radius1Parameter, 0.0},
        {SpiralGeneratorNode::Radius2Parameter, 0.0},
        {SpiralGeneratorNode::Angle2Parameter, 0.0},
        {SpiralGeneratorNode::ModeParameter, parameterValue(ModeParameter)},
    };
    m_node = createNode(values);
    selectNodes();
    return 1;
}

int SpiralTool::mouseMove(const ToolContext& context)
{
    // The pointer is null before the first press, and the node may have left the tool's list
    // since, so membership is checked before anything is written through it.
    if (!m_node || !nodes().contains(m_node))
        return 1;
    const double distance = length(context.sceneDeltaFromPress);
    switch (currentStep()) {
    case 0: {
        // A press without travel leaves both radii at 0.
        if (!(distance > 0.0))
            return 1;
        // With Shift a distance of 47 becomes 50. Both radii take the same value here, so the next
        // step starts from equal radii.
        const double d = constrained(context, distance);
        m_node->setParameterValue(SpiralGeneratorNode::Radius1Parameter, d);
        m_node->setParameterValue(SpiralGeneratorNode::Radius2Parameter, d);
        showFeedback(QStringLiteral("Radius"), number(d));
        break;
    }
    case 1:
        // Shift has no effect in this step: the raw distance is used.
        m_node->setParameterValue(SpiralGeneratorNode::Radius2Parameter, distance);
        showFeedback(QStringLiteral("Radius"), number(distance));
        break;
    default: {
        // The travel is in view pixels, so zoom does not change it. Just after the click it is 0
        // and the sweep is 360; 90 pixels to the right give 450.
        const double a = context.viewDeltaFromPress.x + SpiralToolFullTurn;
        m_node->setParameterValue(SpiralGeneratorNode::Angle2Parameter, a);
        showFeedback(QStringLiteral("Angle"), number(a));
        break;
    }
    }
    return 1;
}

// None of the node edit tool's modifier handling: the release only counts
// the step.
int SpiralTool::mouseUp(const ToolContext& context) { return NodeTool::mouseUp(context); }

} // namespace krel::shapes
