#include "plugins/shapes/tools/segment_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_segment_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

namespace krel::shapes {

SegmentEditToolMode::SegmentEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, SegmentComponent, HitKind, SelectionFeatures)
{
}

bool SegmentEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: appendSelectionNode(RemoveSegmentNode::IdType, SegmentComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        showAddCursor();
        return BaseEditToolMode::keyDown(context);
    default: return BaseEditToolMode::keyDown(context);
    }
}

} // namespace krel::shapes
