#include "plugins/shapes/tools/span_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

namespace krel::shapes {

SpanEditToolMode::SpanEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, SpanComponent, HitKind, SelectionFeatures)
{
}

bool SpanEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: appendSelectionNode(RemoveSpanNode::IdType, SpanComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        showAddCursor();
        return false;
    default: return BaseEditToolMode::keyDown(context);
    }
}

QMenu* SpanEditToolMode::createContextMenu()
{
    auto* menu = new QMenu();
    connect(menu->addAction(QStringLiteral("Convert Points")), &QAction::triggered, this,
            &SpanEditToolMode::convertPointsSlot);
    return menu;
}

void SpanEditToolMode::convertPointsSlot() { changeSpanType(); }

} // namespace krel::shapes
