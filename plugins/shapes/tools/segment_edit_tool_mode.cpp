#include "plugins/shapes/tools/segment_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_segment_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"


namespace krel {

SegmentEditToolMode::SegmentEditToolMode(BaseEditTool* tool) : BaseEditToolMode(tool, SegmentComponent) { modeChanged(); }

void SegmentEditToolMode::modeChanged()
{
    if (tool())
        tool()->setSelectionLayerFeatures(SelectionFeatures);
}

bool SegmentEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: appendSelectionNode(RemoveSegmentNode::IdType, SegmentComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        if (tool())
            tool()->setCursor(DarkCursorStyle, pointerCursor(":/plugin_resources/cursors/pointer-white-plus.png"));
        return BaseEditToolMode::keyDown(context);
    default: return BaseEditToolMode::keyDown(context);
    }
}

bool SegmentEditToolMode::keyUp(const ToolContext& context)
{
    if (context.key == Qt::Key_Control && tool())
        tool()->resetCursor(DarkCursorStyle);
    return false;
}

int SegmentEditToolMode::hoverMove(const ToolContext& context)
{
    if (tool())
        tool()->setCursor(DarkCursorStyle, pointerCursor(context.selectionType == HitKind
                                                             ? ":/plugin_resources/cursors/pointer-white.png"
                                                             : ":/plugin_resources/cursors/pointer-black.png"));
    return 0;
}

int SegmentEditToolMode::mousePressEvent(const ToolContext& context)
{
    if (!context.madeSelection || context.selectionType != HitKind)
        return 0;
    if (context.modifiers & Qt::AltModifier)
        cloneSelection();
    else
        moveSelection();
    if (tool())
        tool()->mouseDownModifiers(context);
    return 1;
}

int SegmentEditToolMode::mouseDoubleClickEvent(const ToolContext&) { return 0; }

} // namespace krel
