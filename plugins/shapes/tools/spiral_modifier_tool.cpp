/*
 * Appends spiral modifier nodes to the selected points and lets the press and drag shape them. The
 * constructor sets up the selection, the hints and the mode option; mouseDown creates the nodes,
 * pairs each with a SpiralModifier, and then passes the press on. The nodes have to exist before
 * the base class handles the press, or they would miss the start of their own drag.
 */
#include "plugins/shapes/tools/spiral_modifier_tool.h"

#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

namespace krel::shapes {

using namespace node_edit_support;

namespace {

constexpr unsigned int SpiralModifierToolFeatures = 0xC103;

} // namespace

const QByteArray SpiralModifierTool::ToolId = QByteArrayLiteral("krel.plugin.tool.spiral_modifier");

SpiralModifierTool::SpiralModifierTool() : ModeOptionTool(ToolId, SpiralModifierNode::IdType, 2, SpiralModifierNode::ModeParameter)
{
    editSelected(this, PointComponent, SpiralModifierToolFeatures);
    setCarryoverParameters(MaskedVirudiModifierNode::MaskParameterId);
    using shape_tool_support::constrainedDragHint;
    using shape_tool_support::makeHint;
    setHints({constrainedDragHint(QStringLiteral("Draw a radius for a circle from the center outward")),
              makeHint({{QStringLiteral("Adjust the angle"), HintOption::DragAlternative},
                        {QStringLiteral("Complete the shape"), HintOption::LeftClick}})});
    addModeOption("krel.plugin.node.spiral.modes");
}

int SpiralModifierTool::mouseDown(const ToolContext& context)
{
    // The step test keeps the click that ends the angle step from appending a second set of nodes.
    // Radii and angle start at zero and only the mode comes from the tool bar.
    if (context.madeSelection && context.selectionType == ViewportMouseEvent::PointSelection && currentStep() == 0) {
        const Values values = {
            {SpiralModifierNode::Radius1Parameter, 0.0},
            {SpiralModifierNode::Radius2Parameter, 0.0},
            {SpiralModifierNode::Angle2Parameter, 0.0},
            {SpiralModifierNode::ModeParameter, parameterValue(ModeParameter)},
        };
        // A node of another type yields a null modifier.
        appendMaskedEdits(this, context, PointComponent, values, [this](Node* node) -> NodeToolModifier* {
            auto* spiral = dynamic_cast<SpiralModifierNode*>(node);
            return spiral ? new SpiralModifier(spiral, this) : nullptr;
        });
    }
    // Every active modifier gets the press, the ones just added too.
    return VirudiNodeEditTool::mouseDown(context);
}

} // namespace krel::shapes
