#include "plugins/shapes/tools/path_edit_tool_mode.h"

#include "plugins/shapes/edits/delete_path_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

#include "kernel/geometry/graphic_id.h"

#include <QMenu>

namespace krel {

PathEditToolMode::PathEditToolMode(BaseEditTool* tool) : BaseEditToolMode(tool, PathComponent) { modeChanged(); }

void PathEditToolMode::modeChanged()
{
    if (tool())
        tool()->setSelectionLayerFeatures(SelectionFeatures);
}

bool PathEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    // Paths go by their points; Backspace is left to the base.
    case Qt::Key_Delete: appendSelectionNode(DeletePathNode::IdType, PointComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        if (tool())
            tool()->setCursor(DarkCursorStyle, pointerCursor(":/plugin_resources/cursors/pointer-white-plus.png"));
        return BaseEditToolMode::keyDown(context);
    default: return BaseEditToolMode::keyDown(context);
    }
}

bool PathEditToolMode::keyUp(const ToolContext& context)
{
    if (context.key == Qt::Key_Control && tool())
        tool()->resetCursor(DarkCursorStyle);
    return false;
}

int PathEditToolMode::hoverMove(const ToolContext& context)
{
    if (tool())
        tool()->setCursor(DarkCursorStyle, pointerCursor(context.selectionType == HitKind
                                                             ? ":/plugin_resources/cursors/pointer-white.png"
                                                             : ":/plugin_resources/cursors/pointer-black.png"));
    return 0;
}

int PathEditToolMode::mousePressEvent(const ToolContext& context)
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

int PathEditToolMode::mouseDoubleClickEvent(const ToolContext&) { return 0; }

QMenu* PathEditToolMode::createContextMenu()
{
    auto* menu = new QMenu();
    connect(menu->addAction(QStringLiteral("Detach Path")), &QAction::triggered, this,
            &PathEditToolMode::detachSlot);
    return menu;
}

void PathEditToolMode::detachSlot() { appendSelectionNode(DetachPathNode::IdType, PointComponent); }

} // namespace krel
