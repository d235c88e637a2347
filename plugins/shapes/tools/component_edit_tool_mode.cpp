#include "plugins/shapes/tools/component_edit_tool_mode.h"

#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

namespace krel::shapes {

ComponentEditToolMode::ComponentEditToolMode(BaseEditTool* tool, Component component, int hitKind,
                                             unsigned int selectionFeatures)
    : BaseEditToolMode(tool, component), m_hitKind(hitKind), m_selectionFeatures(selectionFeatures)
{
    modeChanged();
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
