/*
 * Configures the shared component mode for segments; the constructor only passes on the component
 * type and removal settings, adding no behaviour itself.
 */
#include "plugins/shapes/tools/segment_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_segment_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

namespace krel::shapes {

SegmentEditToolMode::SegmentEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, SegmentComponent,
                            {RemoveSegmentNode::IdType, SegmentComponent, true, ControlKey::AddCursorThenBase})
{
}

} // namespace krel::shapes
