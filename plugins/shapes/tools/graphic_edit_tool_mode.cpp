/*
 * Turns a press on a graphic and the first move after it into one set of move-graphic nodes. The
 * press only sets m_movePending; the first move appends the nodes and clears the flag, and later
 * moves go to the base class alone.
 */
#include "plugins/shapes/tools/graphic_edit_tool_mode.h"

#include "plugins/shapes/edits/move_graphic_node.h"
#include "plugins/shapes/edits/remove_graphic_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/logging.h"
#include "studio/commands/graph_utils.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/graphic/graphic_mask.h"

namespace krel::shapes {

GraphicEditToolMode::GraphicEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, GraphicComponent,
                            {RemoveGraphicNode::IdType, GraphicComponent, true, ControlKey::Base},
                            {QStringLiteral("Convert Points"), [this] { changeSpanType(); }})
{
}

int GraphicEditToolMode::mousePressEvent(const ToolContext& context)
{
    if (isContextPress(context)) {
        runContextMenu(createContextMenu());
        return 0;
    }
    // The base class still hears a press that selected no graphic, but the flag is not set and 0
    // is returned, so the moves that follow append nothing.
    if (!context.madeSelection || context.selectionType != hitKind()) {
        BaseEditToolMode::mousePressEvent(context);
        return 0;
    }
    m_movePending = true;
    qCDebug(lcPlugins) << "Made selection";
    BaseEditToolMode::mousePressEvent(context);
    return 1;
}

int GraphicEditToolMode::mouseMoveEvent(const ToolContext& context)
{
    if (m_movePending) {
        qCDebug(lcPlugins) << "Move";
        handleMoveGraphics();
    }
    return BaseEditToolMode::mouseMoveEvent(context);
}

int GraphicEditToolMode::mouseReleaseEvent(const ToolContext& context)
{
    m_movePending = false;
    return BaseEditToolMode::mouseReleaseEvent(context);
}

void GraphicEditToolMode::handleMoveGraphics()
{
    // Cleared first, so one press appends nodes only once however many moves follow.
    m_movePending = false;
    BaseEditTool* editTool = tool();
    // The node gets its mask before a modifier is made from it; without a tool the node is still
    // masked but no modifier is added.
    appendGestureNodes(MoveGraphicNode::IdType, GraphicComponent, [editTool](const GraphicMask& mask, Node* node) {
        setSelectionMask(node, mask);
        if (editTool)
            editTool->addModifier(new MoveGraphicModifier(node));
    });
}

} // namespace krel::shapes
