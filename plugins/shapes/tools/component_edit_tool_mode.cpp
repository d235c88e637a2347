/*
 * Handles keys, hover and presses for the component modes from a hit kind and a feature set looked
 * up once at construction. Key handling deals with removal, subdividing and the add cursor here
 * and passes what is left to the base mode. A press tries the context menu first and otherwise
 * arms a gesture using the same hit kind as the hover cursor.
 */
#include "plugins/shapes/tools/component_edit_tool_mode.h"

#include "plugins/shapes/tools/base_edit_tool.h"

#include <QMenu>

#include <utility>

namespace krel::shapes {

namespace {

// What the selection layer reports for a hit on a component, and the
// features it shows while that component is edited.
struct ComponentHit
{
    int kind;
    unsigned int features;
};

ComponentHit componentHit(Component component)
{
    switch (component) {
    case SpanComponent: return {5, 2163270};
    case SegmentComponent: return {6, 2229322};
    case PathComponent: return {7, 2361426};
    default: return {8, 2625634};
    }
}

} // namespace

ComponentEditToolMode::ComponentEditToolMode(BaseEditTool* tool, Component component, Keys keys, MenuEntry menu)
    : BaseEditToolMode(tool, component), m_hitKind(componentHit(component).kind),
      m_selectionFeatures(componentHit(component).features), m_keys(std::move(keys)), m_menu(std::move(menu))
{
    // During construction this virtual call runs this class's own version, not a derived override.
    // It needs m_selectionFeatures, which the initializer list has already set.
    modeChanged();
}

bool ComponentEditToolMode::keyDown(const ToolContext& context)
{
    switch (context.key) {
    case Qt::Key_Backspace:
        // Without backspaceRemoves, Backspace leaves the switch and reaches the base mode like an
        // unlisted key.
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
        // A mode without a menu gets null here, so its right press goes on to arm a gesture.
        if (QMenu* menu = createContextMenu()) {
            runContextMenu(menu);
            return 0;
        }
    }
    return armGestureOnSelection(context, m_hitKind);
}

QMenu* ComponentEditToolMode::createContextMenu()
{
    if (m_menu.text.isEmpty())
        return nullptr;
    auto* menu = new QMenu();
    // The lambda holds its own copy of the callback, and with the mode as context object the
    // connection ends when the mode is destroyed.
    connect(menu->addAction(m_menu.text), &QAction::triggered, this, [run = m_menu.run] {
        if (run)
            run();
    });
    return menu;
}

} // namespace krel::shapes
