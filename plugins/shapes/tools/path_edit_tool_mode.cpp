#include "plugins/shapes/tools/path_edit_tool_mode.h"

#include "plugins/shapes/edits/delete_path_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

namespace krel::shapes {

// Paths go by their points; Backspace is left to the base.
PathEditToolMode::PathEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, PathComponent, HitKind, SelectionFeatures,
                            {DeletePathNode::IdType, PointComponent, false, ControlKey::AddCursorThenBase})
{
}

QMenu* PathEditToolMode::createContextMenu()
{
    auto* menu = new QMenu();
    connect(menu->addAction(QStringLiteral("Detach Path")), &QAction::triggered, this,
            &PathEditToolMode::detachSlot);
    return menu;
}

void PathEditToolMode::detachSlot() { appendSelectionNode(DetachPathNode::IdType, PointComponent); }

} // namespace krel::shapes
