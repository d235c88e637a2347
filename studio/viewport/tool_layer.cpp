/*
 * Passes pointer and key events from the viewport to the active tool and carries the tool's
 * requests back. Pointer events become a ToolContext through the builder; those of press, move and
 * release are also kept in m_stored, which key events reuse because they bring no position of
 * their own. toolChanged is where a new tool is taken up: it lets go of the old tool and its gizmo
 * layer first, then sets up the new ones and starts to listen. m_tool is a guarded pointer that
 * can turn null while a call into the tool runs, so it is tested before use.
 */
#include "studio/viewport/tool_layer.h"
#include "studio/core/core.h"

#include "studio/parameters/event_code.h"
#include "studio/tools/tool_manager.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QKeyEvent>

#include <algorithm>

namespace krel {

const QByteArray ToolLayer::TypeName = QByteArrayLiteral("krel.layer.tool");

ToolLayer::ToolLayer(QObject* parent) : ViewportLayer(TypeName, parent), m_builder(this)
{
    setTransformSpace(HierarchyTransformSpace);
    setIsHidden(true);
    setIsRenderable(false);
    m_manager = core::tools();
    if (m_manager)
        connect(m_manager, &ToolManager::toolActivated, this, &ToolLayer::toolChanged);
}

ToolLayer::~ToolLayer()
{
    // The tool is released before its gizmo layer is deleted, so nothing it announces during the
    // deletion is acted on by this half-destroyed layer.
    stopServing();
    dropGizmoLayer();
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
}

int ToolLayer::category() const { return 7; }
bool ToolLayer::isInteractive() const { return true; }
bool ToolLayer::contains(const point_i&) const { return true; }
bounds_i ToolLayer::bounds() const { return viewportBounds(); }

QCursor ToolLayer::cursor(CursorStyle style) const
{
    return m_tool ? m_tool->cursor(style) : QCursor(Qt::ArrowCursor);
}

ToolContext ToolLayer::build(ViewportMouseEvent* event, bool snap, bool press)
{
    return m_builder.build(*event, snap, press, m_tool, m_clickCount);
}

int ToolLayer::mousePressEvent(ViewportMouseEvent* event)
{
    if (!m_tool || !event || event->button() != Qt::LeftButton)
        return NotTaken;
    m_mouseDown = true;
    // Counted before the context is built, so the tool sees this press in the count. While the
    // tool takes what it gets, the first press carries 1, its release raises the count to 2 and
    // the next press carries 3; a press or release it does not take sets the count back to 0.
    ++m_clickCount;
    m_stored = build(event, m_tool->useContinuousSnapping(), true);
    // Building the context calls into the tool, so the pointer is tested once more before the tool
    // is used.
    const int result = m_tool ? m_tool->mouseDown(m_stored) : NotTaken;
    if (result != Taken)
        m_clickCount = 0;
    return result;
}

int ToolLayer::mouseMoveEvent(ViewportMouseEvent* event)
{
    if (!m_tool || !event)
        return false;
    m_stored = build(event, m_tool->snapOnMove(), false);
    m_tool->mouseMove(m_stored);
    return true;
}

int ToolLayer::mouseReleaseEvent(ViewportMouseEvent* event)
{
    if (!m_tool || !event)
        return NotTaken;
    m_mouseDown = false;
    m_stored = build(event, true, false);
    const int result = m_tool->mouseUp(m_stored);
    if (result == Taken)
        ++m_clickCount;
    else
        m_clickCount = 0;
    return result;
}

int ToolLayer::mouseDoubleClickEvent(ViewportMouseEvent* event)
{
    if (!m_tool || !event)
        return NotTaken;
    const ToolContext context = build(event, false, true);
    return m_tool->mouseDoubleClick(context);
}

int ToolLayer::hoverEnterEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverEnterEvent(event);
    if (!m_tool || !event)
        return false;
    // Hover contexts go straight to the tool and are not stored, so a later key event still
    // carries the position of the last press, move or release.
    m_tool->hoverEnter(build(event, m_tool->useContinuousSnapping(), false));
    return true;
}

int ToolLayer::hoverMoveEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverMoveEvent(event);
    if (!m_tool || !event)
        return false;
    m_tool->hoverMove(build(event, m_tool->useContinuousSnapping(), false));
    return true;
}

int ToolLayer::hoverLeaveEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverLeaveEvent(event);
    if (!m_tool || !event)
        return NotTaken;
    m_tool->hoverLeave(build(event, false, false));
    clearLayer();
    return NotTaken;
}

void ToolLayer::enterEvent(ViewportMouseEvent* event)
{
    ViewportLayer::enterEvent(event);
    if (!m_tool || !event)
        return;
    m_tool->enter(build(event, m_tool->useContinuousSnapping(), false));
}

void ToolLayer::leaveEvent()
{
    ViewportLayer::leaveEvent();
    if (m_tool)
        m_tool->leave();
}

bool ToolLayer::keyPressEvent(QKeyEvent* event)
{
    if (!m_tool || !event)
        return false;
    // Key and modifiers are replaced in the stored context while its position stays. With the
    // button held, a tool that asks for it gets a mouse move first, so pressing a modifier can
    // change a drag although the pointer rests.
    m_stored.key = event->key();
    m_stored.modifiers = event->modifiers();
    if (m_mouseDown && m_tool->keyTriggersMouseMove())
        m_tool->mouseMove(m_stored);
    // The move above may have led to ModelDeleted, which clears m_tool, hence the second test.
    return m_tool && m_tool->keyDown(m_stored);
}

bool ToolLayer::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_tool || !event)
        return false;
    m_stored.key = event->key();
    m_stored.modifiers = event->modifiers();
    if (m_mouseDown && m_tool->keyTriggersMouseMove())
        m_tool->mouseMove(m_stored);
    return m_tool && m_tool->keyUp(m_stored);
}

void ToolLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportLayer::receiveEvent(code, sender, a, b);
    // Addresses compared as void pointers must belong to the same base subobject, so the tool is
    // cast to AbstractParameterModel first. Events from an earlier tool fail this test and are
    // dropped.
    if (!m_tool || sender != static_cast<AbstractParameterModel*>(m_tool.data()))
        return;
    ViewportController* controller = viewport();
    UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr;
    switch (code) {
    case ToolCursorChanged:
        setCursor(cursor(DarkCursorStyle));
        break;
    case ToolSelectionFeaturesChanged: {
        const unsigned int features = m_tool->selectionLayerFeatures();
        if (selection)
            selection->setFeatures(features);
        if (controller)
            controller->setGizmoLayerIsVisible(features & Tool::ShowGizmoLayerFeature);
        break;
    }
    case ToolSelectionLocked:
        if (selection)
            selection->lockSelection();
        break;
    case ToolSelectionUnlocked:
        if (selection)
            selection->unlockSelection();
        break;
    case ToolControlSurrendered:
        surrenderControl();
        break;
    case ModelDeleted:
        // The tool is going; nothing of it may be touched any more.
        m_tool = nullptr;
        break;
    default:
        break;
    }
}

void ToolLayer::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (m_tool)
        m_tool->snap(point, results, controller);
}

void ToolLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->addSnapSource(this);
}

void ToolLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
    // The gizmo layer sits in the viewport the tool layer leaves: it goes
    // with the tool layer, taken out before it is deleted.
    dropGizmoLayer();
}

void ToolLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    // Without a scene the tool is let go. With one, toolChanged runs even if the tool is the same,
    // so its gizmo layer is made anew for the new scene.
    toolChanged(scene && m_manager ? m_manager->currentTool() : nullptr);
}

void ToolLayer::stopServing()
{
    if (m_tool)
        m_tool->removeEventListener(this);
    m_tool = nullptr;
}

void ToolLayer::dropGizmoLayer()
{
    ViewportLayer* gizmo = m_gizmoLayer;
    if (!gizmo)
        return;
    // Cleared before the controller is called, so a nested call finds nothing left to delete. The
    // layer is removed from the controller only if it is still in the stack, but it is deleted in
    // either case, and the selection features the tool had set are then reset to 0.
    m_gizmoLayer = nullptr;
    ViewportController* controller = viewport();
    if (controller) {
        const std::vector<ViewportLayer*> stack = controller->layers();
        if (std::find(stack.begin(), stack.end(), gizmo) != stack.end())
            controller->removeLayer(gizmo);
    }
    delete gizmo;
    if (controller && controller->selectionLayer())
        controller->selectionLayer()->setFeatures(0);
}

void ToolLayer::toolChanged(ToolPtr tool)
{
    // The old tool goes completely before m_tool changes: listening ends, the gizmo layer is
    // deleted, and mouse control is given up. A null tool stops after that, leaving the layer
    // without a tool to forward to.
    stopServing();
    dropGizmoLayer();
    if (ViewportController* controller = viewport())
        controller->surrenderControl(this);
    m_tool = tool;
    m_mouseDown = false;
    if (!tool)
        return;
    ViewportController* controller = viewport();
    if (ViewportLayer* gizmo = tool->createGizmoLayer()) {
        m_gizmoLayer = gizmo;
        if (controller)
            controller->addLayer(gizmo, ViewportController::BelowCategory);
    }
    if (UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr) {
        selection->setFeatures(tool->selectionLayerFeatures());
        selection->unlockSelection();
    }
    if (controller)
        controller->setGizmoLayerIsVisible(tool->selectionLayerFeatures() & Tool::ShowGizmoLayerFeature);
    // Listening starts last, so nothing the tool announces while its gizmo layer is made reaches
    // receiveEvent with the set-up half done.
    tool->addEventListener(this, QByteArrayLiteral("ToolLayer"));
}

Tool* ToolLayer::tool() const { return m_tool; }
ViewportLayer* ToolLayer::gizmoLayer() const { return m_gizmoLayer; }
int ToolLayer::clickCount() const { return m_clickCount; }
ToolContext ToolLayer::storedContext() const { return m_stored; }

} // namespace krel
