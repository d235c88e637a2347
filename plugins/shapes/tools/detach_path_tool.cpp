/*
 * Turns a press that selected paths into detach edits, and holds one check box setting of its own.
 * The press goes through the modifier handling, then the selection check, then appendMaskedEdits,
 * whose callback makes one DetachPathModifier for the node it is given. The setting takes no part
 * in that path.
 */
#include "plugins/shapes/tools/detach_path_tool.h"

#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/bool_parameter.h"

namespace krel::shapes {

using namespace node_edit_support;

namespace {

constexpr unsigned int DetachPathToolDirtyFlags = 0x82;
constexpr unsigned int DetachPathToolFeatures = 0x44852;
// The check box shows its own label.
constexpr int DetachPathToolOwnLabel = 1;

} // namespace

const QByteArray DetachPathTool::ToolId = QByteArrayLiteral("krel.plugin.tool.detach_path");

DetachPathTool::DetachPathTool() : VirudiNodeEditTool(ToolId, DetachPathNode::IdType, 1)
{
    editSelected(this, PathComponent, DetachPathToolFeatures);
    setCarryoverParameters(DetachPathNode::OffsetParameter);
    setHint(shape_tool_support::constrainedDragHint(QStringLiteral("On a closed path to detach it.")));
    addParameter(new BoolParameter(NewObjectParameter, false, DetachPathToolDirtyFlags));
}

QVariant DetachPathTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Only the name and view flags of this one parameter are answered here; other roles, such as
    // its value, and other ids go to the base.
    if (id == NewObjectParameter) {
        if (role == Parameter::NameRole)
            return QStringLiteral("Detach to New Object");
        if (role == Parameter::ViewFlagsRole)
            return DetachPathToolOwnLabel;
    }
    return VirudiNodeEditTool::parameterData(id, role);
}

// The setting stays with the tool: it is neither shown on the options bar
// nor given to the nodes.
void DetachPathTool::buildToolbar(ParameterToolbar*) {}
void DetachPathTool::parameterUpdated(Parameter*) {}

int DetachPathTool::mouseDown(const ToolContext& context)
{
    // This runs ahead of the selection check, so a press that appends nothing has still had its
    // modifiers handled.
    mouseDownModifiers(context);
    if (!context.madeSelection || context.selectionType != ViewportMouseEvent::PathSelection)
        return 0;
    // The empty braces mean that no starting values are passed for the new nodes.
    appendMaskedEdits(this, context, PathComponent, {},
                      [this](Node* node) -> NodeToolModifier* { return new DetachPathModifier(this, node); });
    return 1;
}

} // namespace krel::shapes
