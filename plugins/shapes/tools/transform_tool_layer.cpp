#include "plugins/shapes/tools/transform_tool_layer.h"

#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace krel::shapes {

namespace {

constexpr int TransformLayerSelectionModified = 149;

void transformLayerStyle(ToolGizmo* gizmo, const QColor& color, const QString& tooltip)
{
    gizmo->setDefaultColor(color);
    if (!tooltip.isEmpty())
        gizmo->setTooltip(tooltip);
}

} // namespace

TransformToolLayer::TransformToolLayer(QObject* parent) : GizmoLayer(GizmoLayer::TypeName, parent)
{
    m_pivot = new CrosshairGizmo();
    m_pivot->setCoordinateSpace(ToolGizmo::ZoomSpace);
    m_pivot->setTooltip(QStringLiteral("Move Pivot"));

    m_rotateRing = new RingGizmo();
    m_rotateRing->setRadius(80);
    m_rotateRing->setArc(90.0);
    m_rotateRing->setOffset(-90.0);
    transformLayerStyle(m_rotateRing, Qt::blue, QStringLiteral("Rotate"));

    m_pivotRing = new RingGizmo();
    m_pivotRing->setRadius(20);
    m_pivotRing->setArc(270.0);
    transformLayerStyle(m_pivotRing, Qt::blue, QStringLiteral("Rotate Pivot"));

    m_xAxis = new LineGizmo(point_d(0.0, 0.0), point_d(100.0, 0.0));
    transformLayerStyle(m_xAxis, Qt::red, QString());
    m_yAxis = new LineGizmo(point_d(0.0, 0.0), point_d(0.0, 100.0));
    transformLayerStyle(m_yAxis, Qt::green, QString());

    m_moveX = new PointGizmo(point_i(100, 0));
    transformLayerStyle(m_moveX, Qt::red, QStringLiteral("Move X"));
    m_moveX->setCursor(QCursor(Qt::SizeBDiagCursor));
    m_moveY = new PointGizmo(point_i(0, 100));
    transformLayerStyle(m_moveY, Qt::green, QStringLiteral("Move Y"));
    m_moveY->setCursor(QCursor(Qt::SizeFDiagCursor));

    m_cornerLine1 = new LineGizmo(point_d(30.0, 30.0), point_d(30.0, 0.0));
    transformLayerStyle(m_cornerLine1, Qt::gray, QString());
    m_cornerLine2 = new LineGizmo(point_d(30.0, 30.0), point_d(0.0, 30.0));
    transformLayerStyle(m_cornerLine2, Qt::gray, QString());

    auto square = [](RectangleGizmo* gizmo, const point_d& at) {
        gizmo->setRect(bounds_d(-4.0, -4.0, 4.0, 4.0));
        gizmo->setPosition(at);
    };
    m_scaleX = new RectangleGizmo();
    square(m_scaleX, point_d(30.0, 0.0));
    transformLayerStyle(m_scaleX, Qt::red, QStringLiteral("Scale X"));
    m_scaleX->setCursor(QCursor(Qt::SizeBDiagCursor));
    m_scaleY = new RectangleGizmo();
    square(m_scaleY, point_d(0.0, 30.0));
    transformLayerStyle(m_scaleY, Qt::green, QStringLiteral("Scale Y"));
    m_scaleY->setCursor(QCursor(Qt::SizeFDiagCursor));
    m_uniformScale = new RectangleGizmo();
    square(m_uniformScale, point_d(30.0, 30.0));
    transformLayerStyle(m_uniformScale, Qt::gray, QStringLiteral("Uniform Scale"));
    m_uniformScale->setCursor(QCursor(Qt::SizeBDiagCursor));

    for (ToolGizmo* child : {static_cast<ToolGizmo*>(m_rotateRing), static_cast<ToolGizmo*>(m_pivotRing),
                             static_cast<ToolGizmo*>(m_xAxis), static_cast<ToolGizmo*>(m_yAxis),
                             static_cast<ToolGizmo*>(m_moveX), static_cast<ToolGizmo*>(m_moveY),
                             static_cast<ToolGizmo*>(m_cornerLine1), static_cast<ToolGizmo*>(m_cornerLine2),
                             static_cast<ToolGizmo*>(m_scaleX), static_cast<ToolGizmo*>(m_scaleY),
                             static_cast<ToolGizmo*>(m_uniformScale)}) {
        child->setParentGizmo(m_pivot);
        addGizmo(child);
    }
    for (ToolGizmo* line : {static_cast<ToolGizmo*>(m_xAxis), static_cast<ToolGizmo*>(m_yAxis),
                            static_cast<ToolGizmo*>(m_cornerLine1), static_cast<ToolGizmo*>(m_cornerLine2)})
        line->setIsInteractive(false);
    addGizmo(m_pivot);
    setGizmoVisibility(false);
}

TransformToolLayer::~TransformToolLayer()
{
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

point_d TransformToolLayer::pivotPosition() const { return m_pivot->position(); }

double TransformToolLayer::pivotRotation() const { return m_pivot->rotation(); }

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
    testValidity();
    m_visibilityWanted = value;
    showWhenWanted();
    redrawWhole();
}

void TransformToolLayer::setValid(bool value) { m_valid = value; }

void TransformToolLayer::emitPivot() { emit pivotUpdated(m_pivot->position(), m_pivot->rotation()); }

void TransformToolLayer::centerPivot()
{
    updateAllGizmos();
    m_pivotPlaced = false;
    testValidity();
    point_d centre(0.0, 0.0);
    if (m_valid) {
        const bounds_d b = viewport()->selectionLayer()->selectionBounds();
        centre = viewport()->hierarchyTransform().map(
            point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5));
    }
    m_pivot->setPosition(centre);
    showWhenWanted();
    m_pivot->setRotation(0.0);
    emitPivot();
    updateAllGizmos();
}

void TransformToolLayer::addedToViewport(ViewportController* controller)
{
    GizmoLayer::addedToViewport(controller);
    if (!controller)
        return;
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
    const double s = invertedScale();
    m_moveX->setPosition(point_d(100.0 * s, 0.0));
    m_moveY->setPosition(point_d(0.0, 100.0 * s));
    m_scaleX->setPosition(point_d(30.0 * s, 0.0));
    m_scaleY->setPosition(point_d(0.0, 30.0 * s));
    m_uniformScale->setPosition(point_d(30.0 * s, 30.0 * s));
    m_xAxis->setPointB(point_d(100.0 * s, 0.0));
    m_yAxis->setPointB(point_d(0.0, 100.0 * s));
    m_cornerLine1->setPointA(point_d(30.0 * s, 30.0 * s));
    m_cornerLine1->setPointB(point_d(30.0 * s, 0.0));
    m_cornerLine2->setPointA(point_d(30.0 * s, 30.0 * s));
    m_cornerLine2->setPointB(point_d(0.0, 30.0 * s));
    updateAllGizmos();
}

void TransformToolLayer::interactionBegan(ToolGizmo* gizmo)
{
    m_interacting = true;
    m_pivotStart = m_pivot->position();
    m_pivotStartRotation = m_pivot->rotation();
    m_pressed = gizmo;
    // Placing the pivot edits nothing.
    if (gizmo != m_pivot && gizmo != m_pivotRing && viewport())
        emit prepareForTransform(viewport()->hierarchyTransform());
}

void TransformToolLayer::interactionFinished()
{
    if (m_pressed && m_pressed != m_pivot && m_pressed != m_pivotRing)
        emit transformCompleted();
    m_interacting = false;
    m_pressed = nullptr;
    m_pivotStart = m_pivot->position();
    for (ToolGizmo* gizmo : {static_cast<ToolGizmo*>(m_moveX), static_cast<ToolGizmo*>(m_moveY),
                             static_cast<ToolGizmo*>(m_scaleX), static_cast<ToolGizmo*>(m_scaleY),
                             static_cast<ToolGizmo*>(m_uniformScale), static_cast<ToolGizmo*>(m_xAxis),
                             static_cast<ToolGizmo*>(m_yAxis), static_cast<ToolGizmo*>(m_cornerLine1),
                             static_cast<ToolGizmo*>(m_cornerLine2)})
        gizmo->setVisible(true);
}

bool TransformToolLayer::measureRotation(GizmoMouseEvent* event, double* delta) const
{
    const point_d pivot = m_pivot->position();
    const point_d start = sceneTransform().inverted().map(event->layerPositionStart());
    const point_d now = event->scenePosition();
    const double ax = std::trunc(start.x - pivot.x);
    const double ay = std::trunc(start.y - pivot.y);
    const double bx = std::trunc(now.x - pivot.x);
    const double by = std::trunc(now.y - pivot.y);
    if (ax == bx && ay == by)
        return false;
    double d = std::atan2(by, bx) - std::atan2(ay, ax);
    if (event->modifiers() & Qt::ShiftModifier)
        d = SnapManager::constrain(d * 180.0 / M_PI, 15.0) * M_PI / 180.0;
    *delta = d;
    return true;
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
    const point_d d = event->sceneDeltaTotal();
    const double theta = m_pivot->rotation();
    const trans_affine turn(std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0.0, 0.0);
    if (gizmo == m_pivot) {
        m_pivot->setPosition(event->parentPosition());
        m_pivotPlaced = true;
        emitPivot();
    } else if (gizmo == m_moveX) {
        const double u = turn.inverted().mapVector(d).x;
        m_pivot->setPosition(point_d(m_pivotStart.x + u * std::cos(theta), m_pivotStart.y + u * std::sin(theta)));
        emitPivot();
        emit translated(point_d(u, 0.0));
    } else if (gizmo == m_moveY) {
        const double v = turn.inverted().mapVector(d).y;
        m_pivot->setPosition(point_d(m_pivotStart.x - v * std::sin(theta), m_pivotStart.y + v * std::cos(theta)));
        emitPivot();
        emit translated(point_d(0.0, v));
    } else if (gizmo == m_scaleX) {
        m_scale = point_d(d.x / 100.0 + 1.0, 1.0);
        emit scaled(m_scale);
    } else if (gizmo == m_scaleY) {
        m_scale = point_d(1.0, d.y / 100.0 + 1.0);
        emit scaled(m_scale);
    } else if (gizmo == m_uniformScale) {
        const double k = std::max(d.y, d.x) / UniformHandleDistance + 1.0;
        m_scale = k == 0.0 ? point_d(0.000001, 0.000001) : point_d(k, k);
        emit scaled(m_scale);
    } else if (gizmo == m_rotateRing || gizmo == m_pivotRing) {
        double delta = 0.0;
        if (!measureRotation(event, &delta))
            return;
        m_rotationDelta = delta;
        m_pivot->setRotation(m_pivotStartRotation + delta);
        emitPivot();
        if (gizmo == m_rotateRing)
            emit rotated(delta * 180.0 / M_PI);
    }
    updateAllGizmos();
}

void TransformToolLayer::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !viewport())
        return;
    if (UberSelectionLayer* selection = viewport()->selectionLayer())
        selection->snap(point, results, controller);
}

} // namespace krel::shapes
