/*
 * Shows transform handles around a pivot and turns their drags into signals; it edits no nodes
 * itself. While attached to a viewport it listens to the selection layer, and a selection change
 * recentres the pivot unless the user placed it or a drag is running. A drag runs from
 * interactionBegan, which records the pivot's start, through gizmoModified, which works from that
 * start and the total movement, to interactionFinished. Handles are shown when the selection has
 * an extent and visibility is wanted.
 */
#include "plugins/shapes/tools/transform_tool_layer.h"

#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QEvent>

#include <climits>
#include <cmath>

namespace krel::shapes {

namespace {

constexpr int TransformLayerSelectionModified = 149;

} // namespace

TransformToolLayer::TransformToolLayer(QObject* parent) : GizmoLayer(GizmoLayer::TypeName, parent)
{
    m_pivotRing = new RingGizmo();
    m_pivotRing->setRadius(20);
    m_pivotRing->setArc(270.0);
    m_pivotRing->setDefaultColor(QColor(Qt::blue));
    m_pivotRing->setTooltip(QStringLiteral("Rotate Pivot"));
    m_handles.addTo(this, {m_pivotRing});
}

TransformToolLayer::~TransformToolLayer()
{
    // Still set only if the layer was not removed from its viewport first; the snap manager and
    // selection layer would otherwise keep a pointer to a destroyed object.
    if (m_listened) {
        if (SnapManager* snaps = m_listened->snapManager())
            snaps->removeSnapSource(this);
        if (UberSelectionLayer* selection = m_listened->selectionLayer())
            selection->removeEventListener(this);
    }
}

void TransformToolLayer::setGizmoVisibility(bool visible)
{
    for (ToolGizmo* gizmo : gizmos())
        gizmo->setVisible(visible);
}

point_d TransformToolLayer::pivotPosition() const { return pivotGizmo()->position(); }

double TransformToolLayer::pivotRotation() const { return pivotGizmo()->rotation(); }

// Inverted bounds count as empty and a single point has nothing to scale, so both are invalid. One
// extent is enough: x from 0 to 10 with y fixed at 5 is valid.
bool TransformToolLayer::computeValidity() const
{
    ViewportController* controller = viewport();
    UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr;
    if (!selection)
        return false;
    const bounds_d b = selection->selectionBounds();
    return b.x1 <= b.x2 && b.y1 <= b.y2 && (b.x2 - b.x1 > 0.0 || b.y2 - b.y1 > 0.0);
}

void TransformToolLayer::testValidity() { m_valid = computeValidity(); }

void TransformToolLayer::showWhenWanted() { setGizmoVisibility(m_valid && m_visibilityWanted); }

void TransformToolLayer::redrawWhole() { requestRedraw(bounds_i(INT_MAX, INT_MAX, INT_MIN, INT_MIN)); }

void TransformToolLayer::setVisibility(bool value)
{
    if (value == m_visibilityWanted)
        return;
    // The stored validity may be out of date, so it is computed again before showWhenWanted
    // combines it with the new wish.
    testValidity();
    m_visibilityWanted = value;
    showWhenWanted();
    redrawWhole();
}

void TransformToolLayer::setValid(bool value) { m_valid = value; }

void TransformToolLayer::emitPivot() { emit pivotUpdated(pivotGizmo()->position(), pivotGizmo()->rotation()); }

// Puts the pivot at the middle of the selection bounds, or at the origin without a valid
// selection, and clears its rotation. Resetting m_pivotPlaced lets later selection changes centre
// it again.
void TransformToolLayer::centerPivot()
{
    updateAllGizmos();
    m_pivotPlaced = false;
    testValidity();
    point_d centre(0.0, 0.0);
    if (m_valid) {
        // m_valid was computed just above, so the viewport and its selection layer are known to
        // exist here.
        const bounds_d b = viewport()->selectionLayer()->selectionBounds();
        centre = viewport()->hierarchyTransform().map(
            point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5));
    }
    pivotGizmo()->setPosition(centre);
    showWhenWanted();
    pivotGizmo()->setRotation(0.0);
    emitPivot();
    updateAllGizmos();
}

void TransformToolLayer::addedToViewport(ViewportController* controller)
{
    GizmoLayer::addedToViewport(controller);
    if (!controller)
        return;
    // Remembered so that removal and the destructor can undo the two registrations below.
    m_listened = controller;
    if (SnapManager* snaps = controller->snapManager())
        snaps->addSnapSource(this);
    if (UberSelectionLayer* selection = controller->selectionLayer())
        selection->addEventListener(this, QByteArrayLiteral("TransformToolLayer"));
}

void TransformToolLayer::removedFromViewport(ViewportController* controller)
{
    GizmoLayer::removedFromViewport(controller);
    ViewportController* from = controller ? controller : m_listened;
    if (from) {
        if (SnapManager* snaps = from->snapManager())
            snaps->removeSnapSource(this);
        if (UberSelectionLayer* selection = from->selectionLayer())
            selection->removeEventListener(this);
    }
    m_listened = nullptr;
}

void TransformToolLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    if (code != TransformLayerSelectionModified) {
        GizmoLayer::receiveEvent(code, sender, a, b);
        return;
    }
    // A pivot the user placed stays put. During a drag recentring would move the point the drag is
    // measured around.
    if (!m_pivotPlaced && !m_interacting)
        centerPivot();
    testValidity();
    // A drag's first step appends nodes and selects them, which empties the
    // selection bounds until they evaluate: hiding the handles then would
    // drop the handle being dragged.
    if (!m_interacting)
        showWhenWanted();
}

void TransformToolLayer::layoutGizmos()
{
    m_handles.layout(invertedScale());
    updateAllGizmos();
}

void TransformToolLayer::interactionBegan(ToolGizmo* gizmo)
{
    m_interacting = true;
    // Each move is computed from these start values plus the total travel, so rounding in one move
    // does not build up in the next.
    m_pivotStart = pivotGizmo()->position();
    m_pivotStartRotation = pivotGizmo()->rotation();
    m_pressed = gizmo;
    // Placing the pivot edits nothing.
    if (gizmo != pivotGizmo() && gizmo != m_pivotRing && viewport())
        emit prepareForTransform(viewport()->hierarchyTransform());
}

void TransformToolLayer::interactionFinished()
{
    // Mirrors the test in interactionBegan: dragging the pivot or its ring announces no transform.
    if (m_pressed && m_pressed != pivotGizmo() && m_pressed != m_pivotRing)
        emit transformCompleted();
    m_interacting = false;
    m_pressed = nullptr;
    m_pivotStart = pivotGizmo()->position();
    for (ToolGizmo* gizmo : m_handles.boxHandles())
        gizmo->setVisible(true);
}

void TransformToolLayer::gizmoModified(GizmoMouseEvent* event)
{
    // Only the moves of a drag measure: the layer also reports the press and
    // the release, whose steps would undo what the drag set.
    if (!event || event->type() != QEvent::MouseMove)
        return;
    m_scale = point_d(1.0, 1.0);
    m_rotationDelta = 0.0;
    ToolGizmo* gizmo = event->gizmo();
    CrosshairGizmo* pivot = pivotGizmo();
    const point_d d = event->sceneDeltaTotal();
    const double theta = pivot->rotation();
    // Turns the pivot's own axes into scene axes; its inverse expresses a drag along the pivot's
    // axes.
    const trans_affine turn(std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0.0, 0.0);
    if (gizmo == pivot) {
        pivot->setPosition(event->parentPosition());
        // Only dragging the pivot itself marks it as placed. After the other handles, a selection
        // change outside a drag centres it again.
        m_pivotPlaced = true;
        emitPivot();
    } else if (gizmo == m_handles.moveX()) {
        // Keeps only the part of the drag along the pivot's x axis. With the pivot turned 90
        // degrees, a drag of (3, 5) gives u = 5: the pivot moves by (0, 5), while the signal
        // carries (5, 0) in pivot axes.
        const double u = turn.inverted().mapVector(d).x;
        pivot->setPosition(
            point_d(m_pivotStart.x + u * std::cos(theta), m_pivotStart.y + u * std::sin(theta)));
        emitPivot();
        emit translated(point_d(u, 0.0));
    } else if (gizmo == m_handles.moveY()) {
        const double v = turn.inverted().mapVector(d).y;
        pivot->setPosition(point_d(m_pivotStart.x - v * std::sin(theta), m_pivotStart.y + v * std::cos(theta)));
        emitPivot();
        emit translated(point_d(0.0, v));
    } else if (gizmo == m_handles.scaleX() || gizmo == m_handles.scaleY() || gizmo == m_handles.uniformScale()) {
        m_scale = m_handles.scaleFactors(gizmo, d);
        // A factor of exactly zero would collapse the selection into a point and leave a scale
        // that cannot be inverted.
        if (gizmo == m_handles.uniformScale() && m_scale.x == 0.0)
            m_scale = point_d(0.000001, 0.000001);
        emit scaled(m_scale);
    } else if (gizmo == m_handles.rotate() || gizmo == m_pivotRing) {
        double delta = 0.0;
        if (!dragTurn(event, pivot->position(), &delta))
            return;
        // Shift rounds the turn, not the resulting angle: 0.5 radians is about 28.6 degrees and
        // becomes 30, so a pivot that started at 10 degrees ends at 40.
        if (event->modifiers() & Qt::ShiftModifier)
            delta = SnapManager::constrain(delta * 180.0 / M_PI, 15.0) * M_PI / 180.0;
        m_rotationDelta = delta;
        pivot->setRotation(m_pivotStartRotation + delta);
        emitPivot();
        // The ring turns the pivot alone, so the selection is told to rotate only for the rotate
        // handle.
        if (gizmo == m_handles.rotate())
            emit rotated(delta * 180.0 / M_PI);
    }
    updateAllGizmos();
}

// As a snap source the layer offers the selection layer's snap points, and adds nothing while
// disabled or outside a viewport.
void TransformToolLayer::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !viewport())
        return;
    if (UberSelectionLayer* selection = viewport()->selectionLayer())
        selection->snap(point, results, controller);
}

} // namespace krel::shapes
