#include "plugins/shapes/tools/path_edit_tool_mode.h"

#include "plugins/shapes/edits/delete_path_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

namespace krel::shapes {

// Paths go by their points; Backspace is left to the base.
PathEditToolMode::PathEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, PathComponent,
                            {DeletePathNode::IdType, PointComponent, false, ControlKey::AddCursorThenBase},
                            {QStringLiteral("Detach Path"),
                             [this] { appendSelectionNode(DetachPathNode::IdType, PointComponent); }})
{
}

} // namespace krel::shapes
