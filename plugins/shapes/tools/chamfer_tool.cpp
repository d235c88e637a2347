/*
 * Turns a press that selected points into chamfer edits. The press is checked first, then the
 * starting values are built from the tool's mode option, and appendMaskedEdits takes over with a
 * callback that wraps a node in a ChamferModifier. The mode is read at the press itself, so a
 * change on the toolbar needs no handling in between.
 */
#include "plugins/shapes/tools/chamfer_tool.h"

#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/parameter_views/parameter_toolbar.h"

namespace krel::shapes {

using namespace node_edit_support;

namespace {

constexpr unsigned int ChamferToolFeatures = 0xC143;

} // namespace

const QByteArray ChamferTool::ToolId = QByteArrayLiteral("krel.plugin.tool.chamfer");

ChamferTool::ChamferTool() : ModeOptionTool(ToolId, ChamferNode::IdType, 1, ChamferNode::ModeParameter)
{
    editSelected(this, PointComponent, ChamferToolFeatures);
    setHint(shape_tool_support::constrainedDragHint(
        QStringLiteral("On a point or selection of points to chamfer.")));
    addModeOption("krel.plugin.tool.chamfer.modes");
}

void ChamferTool::buildToolbar(ParameterToolbar* toolbar)
{
    if (toolbar)
        toolbar->addParameter(this, ModeParameter);
}

void ChamferTool::parameterUpdated(Parameter*) {}

int ChamferTool::mouseDown(const ToolContext& context)
{
    // A press that made no selection, or selected something other than points, appends nothing.
    if (!context.madeSelection || context.selectionType != ViewportMouseEvent::PointSelection)
        return 0;
    const Values values = {
        {ChamferNode::AmountModeParameter, int(ChamferNode::AbsoluteAmount)},
        {ChamferNode::ModeParameter, parameterValue(ModeParameter)},
    };
    // The callback gives a modifier only for a ChamferNode and null for another kind of node.
    appendMaskedEdits(this, context, PointComponent, values, [this](Node* node) -> NodeToolModifier* {
        auto* chamfer = dynamic_cast<ChamferNode*>(node);
        return chamfer ? new ChamferModifier(chamfer, this) : nullptr;
    });
    return 1;
}

} // namespace krel::shapes
