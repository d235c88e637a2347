#include "plugins/shapes/tools/span_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

namespace krel::shapes {

SpanEditToolMode::SpanEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, SpanComponent, HitKind, SelectionFeatures,
                            {RemoveSpanNode::IdType, SpanComponent, true, ControlKey::AddCursor})
{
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
