#include "plugins/shapes/tools/span_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include "kernel/geometry/graphic_id.h"

#include <QMenu>

namespace krel {

SpanEditToolMode::SpanEditToolMode(BaseEditTool* tool) : BaseEditToolMode(tool, SpanComponent) { modeChanged(); }

void SpanEditToolMode::modeChanged()
{
    if (tool())
        tool()->setSelectionLayerFeatures(SelectionFeatures);
}

bool SpanEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: appendSelectionNode(RemoveSpanNode::IdType, SpanComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        if (tool())
            tool()->setCursor(DarkCursorStyle, pointerCursor(":/plugin_resources/cursors/pointer-white-plus.png"));
        return false;
    default: return BaseEditToolMode::keyDown(context);
    }
}

bool SpanEditToolMode::keyUp(const ToolContext& context)
{
    if (context.key == Qt::Key_Control && tool())
        tool()->resetCursor(DarkCursorStyle);
    return false;
}

int SpanEditToolMode::hoverMove(const ToolContext& context)
{
    if (tool())
        tool()->setCursor(DarkCursorStyle, pointerCursor(context.selectionType == HitKind
                                                             ? ":/plugin_resources/cursors/pointer-white.png"
                                                             : ":/plugin_resources/cursors/pointer-black.png"));
    return 0;
}

int SpanEditToolMode::mousePressEvent(const ToolContext& context)
{
    if ((context.buttons & Qt::RightButton) && context.info.graphicId != GraphicId()) {
        runContextMenu(createContextMenu());
        return 0;
    }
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

int SpanEditToolMode::mouseDoubleClickEvent(const ToolContext&) { return 0; }

QMenu* SpanEditToolMode::createContextMenu()
{
    auto* menu = new QMenu();
    connect(menu->addAction(QStringLiteral("Convert Points")), &QAction::triggered, this,
            &SpanEditToolMode::convertPointsSlot);
    return menu;
}

void SpanEditToolMode::convertPointsSlot() { changeSpanType(); }

} // namespace krel
