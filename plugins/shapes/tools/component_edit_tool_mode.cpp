#include "plugins/shapes/tools/component_edit_tool_mode.h"

#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

#include <utility>

namespace krel::shapes {

ComponentEditToolMode::ComponentEditToolMode(BaseEditTool* tool, Component component, int hitKind,
                                             unsigned int selectionFeatures, Keys keys)
    : BaseEditToolMode(tool, component), m_hitKind(hitKind), m_selectionFeatures(selectionFeatures),
      m_keys(std::move(keys))
{
    modeChanged();
}

bool ComponentEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
        if (!m_keys.backspaceRemoves)
            break;
        [[fallthrough]];
    case Qt::Key_Delete: appendSelectionNode(m_keys.removeKind, m_keys.removeComponent); return true;
    case Qt::Key_Insert: subdivide(1); return true;
    case Qt::Key_Control:
        if (m_keys.control == ControlKey::Base)
            break;
        showAddCursor();
        if (m_keys.control == ControlKey::AddCursor)
            return false;
        break;
    default: break;
    }
    return BaseEditToolMode::keyDown(context);
}

void ComponentEditToolMode::modeChanged() { applySelectionFeatures(m_selectionFeatures); }

bool ComponentEditToolMode::keyUp(const ToolContext& context) { return resetCursorOnControlUp(context); }

int ComponentEditToolMode::hoverMove(const ToolContext& context)
{
    showHoverCursor(context, m_hitKind);
    return 0;
}

int ComponentEditToolMode::mousePressEvent(const ToolContext& context)
{
    if (isContextPress(context)) {
        if (QMenu* menu = createContextMenu()) {
            runContextMenu(menu);
            return 0;
        }
    }
    return armGestureOnSelection(context, m_hitKind);
}

QMenu* ComponentEditToolMode::createContextMenu() { return nullptr; }

} // namespace krel::shapes
