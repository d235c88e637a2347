/*
 * Frames the selection's bounds with handles and turns a drag on them into one affine transform,
 * sent out through signals. reset() copies the selection bounds into the start and current bounds,
 * and layoutGizmos() places the handles from the latter. In a drag, interactionBegan() notes the
 * box's transform, gizmoModified() edits the bounds or the box's turn and lets computeCurrent()
 * rebuild the result from the start bounds, and interactionFinished() sends the last one. While
 * m_interacting is set, selection events cause no reset(), so they leave the start bounds alone
 * during a drag.
 */
#include "plugins/standard/tools/bounding_transform_layer.h"

#include "studio/parameters/event_code.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace krel::standard {

namespace {

const QByteArray kBoundingTransformListener = QByteArrayLiteral("BoundingTransformLayer");

RectangleGizmo* boundingEdge(Qt::CursorShape cursor)
{
    auto* edge = new RectangleGizmo();
    edge->setRect(bounds_d(-3.0, -3.0, 3.0, 3.0));
    edge->setCursor(QCursor(cursor));
    return edge;
}

PointGizmo* boundingCorner(Qt::CursorShape cursor)
{
    auto* corner = new PointGizmo(point_i(0, 0));
    corner->setCursor(QCursor(cursor));
    return corner;
}

RingGizmo* boundingArc(double offset)
{
    auto* arc = new RingGizmo();
    arc->setRadius(12);
    arc->setThickness(2);
    arc->setArc(90.0);
    arc->setOffset(offset);
    return arc;
}

// The size ratio of one axis; an axis that started with no extent keeps
// its factor, so a flat selection reports no NaN.
double boundingRatio(double now, double start) { return start == 0.0 ? 1.0 : now / start; }

} // namespace

BoundingTransformLayer::BoundingTransformLayer(QObject* parent) : GizmoLayer(GizmoLayer::TypeName, parent)
{
    m_box = new RectangleGizmo();
    m_box->setThickness(1);
    m_box->setIsSolid(false);
    m_box->setIsInteractive(false);

    m_top = boundingEdge(Qt::SizeVerCursor);
    m_left = boundingEdge(Qt::SizeHorCursor);
    m_bottom = boundingEdge(Qt::SizeVerCursor);
    m_right = boundingEdge(Qt::SizeHorCursor);
    m_centre = new CrosshairGizmo();
    m_x1y1 = boundingCorner(Qt::SizeFDiagCursor);
    m_x2y1 = boundingCorner(Qt::SizeBDiagCursor);
    m_x1y2 = boundingCorner(Qt::SizeBDiagCursor);
    m_x2y2 = boundingCorner(Qt::SizeFDiagCursor);
    m_arc1 = boundingArc(0.0);
    m_arc2 = boundingArc(180.0);
    // layoutGizmos() gives the arcs no position of their own: as children of these two opposite
    // corners they follow whatever places the corners.
    m_arc1->setParentGizmo(m_x2y1);
    m_arc2->setParentGizmo(m_x1y2);

    // Edges and corners hang from the box, so the rotation set on it carries them along. The
    // centre mark stays outside, since it supplies the pivot for that rotation.
    for (ToolGizmo* child : {static_cast<ToolGizmo*>(m_top), static_cast<ToolGizmo*>(m_left),
                             static_cast<ToolGizmo*>(m_bottom), static_cast<ToolGizmo*>(m_right),
                             static_cast<ToolGizmo*>(m_x1y1), static_cast<ToolGizmo*>(m_x2y1),
                             static_cast<ToolGizmo*>(m_x1y2), static_cast<ToolGizmo*>(m_x2y2)})
        child->setParentGizmo(m_box);

    for (ToolGizmo* gizmo : {static_cast<ToolGizmo*>(m_top), static_cast<ToolGizmo*>(m_left),
                             static_cast<ToolGizmo*>(m_bottom), static_cast<ToolGizmo*>(m_right),
                             static_cast<ToolGizmo*>(m_centre), static_cast<ToolGizmo*>(m_arc1),
                             static_cast<ToolGizmo*>(m_arc2), static_cast<ToolGizmo*>(m_x1y1),
                             static_cast<ToolGizmo*>(m_x2y1), static_cast<ToolGizmo*>(m_x1y2),
                             static_cast<ToolGizmo*>(m_x2y2), static_cast<ToolGizmo*>(m_box)})
        addGizmo(gizmo);
}

BoundingTransformLayer::~BoundingTransformLayer()
{
    // m_listened names the controller whose selection layer holds this listener; viewport() is the
    // fallback. A registration left in place would keep pointing at a destroyed layer.
    ViewportController* controller = m_listened ? m_listened : viewport();
    if (UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr)
        selection->removeEventListener(this);
}

void BoundingTransformLayer::updateSelection() { reset(); }
void BoundingTransformLayer::resetBoundingBox() { reset(); }
void BoundingTransformLayer::setBoundingBox(bounds_d) {}

void BoundingTransformLayer::becameEnabled()
{
    GizmoLayer::becameEnabled();
    reset();
}

void BoundingTransformLayer::addedToViewport(ViewportController* controller)
{
    GizmoLayer::addedToViewport(controller);
    if (UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr) {
        selection->addEventListener(this, kBoundingTransformListener);
        m_listened = controller;
    }
    reset();
}

void BoundingTransformLayer::removedFromViewport(ViewportController* controller)
{
    GizmoLayer::removedFromViewport(controller);
    ViewportController* from = controller ? controller : m_listened;
    if (UberSelectionLayer* selection = from ? from->selectionLayer() : nullptr)
        selection->removeEventListener(this);
    m_listened = nullptr;
}

void BoundingTransformLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    GizmoLayer::receiveEvent(code, sender, a, b);
    // A tool that applies the transform changes the selection while the drag runs. A reset() then
    // would rebase the ratios: from a start width of 100, a drag to 150 and on to 160 has to end
    // at 1.6, not at 160 / 150.
    if ((code == ViewportSelectionChanged || code == ViewportSelectionModified) && !m_interacting)
        reset();
}

void BoundingTransformLayer::reset()
{
    ViewportController* controller = viewport();
    UberSelectionLayer* selection = controller ? controller->selectionLayer() : nullptr;
    if (selection) {
        m_startBounds = selection->selectionBounds();
        m_bounds = m_startBounds;
    }
    m_box->setRotation(0.0);
    m_box->setPosition(point_d(0.0, 0.0));
    m_centre->setPosition(point_d(m_bounds.x1 + (m_bounds.x2 - m_bounds.x1) * 0.5,
                                  m_bounds.y1 + (m_bounds.y2 - m_bounds.y1) * 0.5));
    m_completed = trans_affine();
    layoutGizmos();
}

void BoundingTransformLayer::layoutGizmos()
{
    const bounds_d& b = m_bounds;
    // One positive extent is enough: a flat horizontal selection, 50 wide and 0 high, keeps its
    // handles, while one without extent on either axis hides them all.
    const bool shown = b.x1 < b.x2 || b.y1 < b.y2;
    for (ToolGizmo* gizmo : gizmos())
        gizmo->setVisible(shown);
    const double cx = b.x1 + (b.x2 - b.x1) * 0.5;
    const double cy = b.y1 + (b.y2 - b.y1) * 0.5;
    m_top->setPosition(point_d(cx, b.y1));
    m_left->setPosition(point_d(b.x1, cy));
    m_bottom->setPosition(point_d(cx, b.y2));
    m_right->setPosition(point_d(b.x2, cy));
    m_x1y1->setPosition(point_d(b.x1, b.y1));
    m_x2y1->setPosition(point_d(b.x2, b.y1));
    m_x1y2->setPosition(point_d(b.x1, b.y2));
    m_x2y2->setPosition(point_d(b.x2, b.y2));
    if (shown)
        m_box->setRect(scaleTransform().mapBounds(b));
    updateAllGizmos();
}

void BoundingTransformLayer::interactionBegan(ToolGizmo* gizmo)
{
    m_interacting = true;
    // A press on the centre mark relocates the pivot: it needs no builder and sends no
    // prepareForTransform. m_interacting is already set, which keeps selection events from
    // recentring the mark meanwhile.
    if (gizmo == m_centre)
        return;
    m_builder = Transform();
    m_builder.setPivot(m_centre->position());
    m_start = m_box->localTransform();
    emit prepareForTransform(m_start);
}

void BoundingTransformLayer::gizmoModified(GizmoMouseEvent* event)
{
    if (!event)
        return;
    m_report = true;
    ToolGizmo* gizmo = event->gizmo();
    const point_d p = event->parentPosition();
    // Sorts the two corners, so a corner may be dragged past its opposite: with the opposite at
    // (50, 50), a drag to (70, 20) gives x 50 to 70 and y 20 to 50.
    auto span = [this](const point_d& a, const point_d& b) {
        m_bounds = bounds_d(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    };
    if (gizmo == m_x1y1) {
        span(p, m_x2y2->position());
    } else if (gizmo == m_x2y1) {
        span(p, m_x1y2->position());
    } else if (gizmo == m_x1y2) {
        span(p, m_x2y1->position());
    } else if (gizmo == m_x2y2) {
        span(p, m_x1y1->position());
    } else if (gizmo == m_top) {
        // An edge writes its one coordinate unsorted. With y from 0 to 100, a top edge dragged to
        // 120 makes the y ratio (100 - 120) / 100 = -0.2, a mirrored scale.
        m_bounds.y1 = p.y;
    } else if (gizmo == m_bottom) {
        m_bounds.y2 = p.y;
    } else if (gizmo == m_left) {
        m_bounds.x1 = p.x;
    } else if (gizmo == m_right) {
        m_bounds.x2 = p.x;
    } else if (gizmo == m_centre) {
        // Moves of the centre mark stay silent; the release turns reporting back on, so
        // interactionFinished() can end the interaction.
        if (event->type() == QEvent::MouseMove)
            m_report = false;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_report = true;
        m_centre->setPosition(p);
    } else if (gizmo == m_arc1 || gizmo == m_arc2) {
        if (!dragTurn(event, m_centre->position(), &m_lastRotation))
            return;
        m_builder.setRotationRadians(m_lastRotation);
        const trans_affine M = m_start * m_builder.xform();
        m_box->setPosition(point_d(M.tx, M.ty));
        m_box->setRotation(static_cast<const agg::trans_affine&>(M).rotation());
    }
    computeCurrent();
    // The handles keep their places until the next layout: a corner spans
    // the box with the opposite corner where it was at the press.
    if (m_bounds.x1 < m_bounds.x2 || m_bounds.y1 < m_bounds.y2)
        m_box->setRect(scaleTransform().mapBounds(m_bounds));
    updateAllGizmos();
    if (m_report)
        emit performTransform(m_current);
}

void BoundingTransformLayer::computeCurrent()
{
    Transform fresh;
    // Scaling about the start's x1, y1 leaves that corner fixed, so the translation is just the
    // distance it has moved. From 0 to 100 in x, a box now at 10 to 60 gives scale 0.5 and
    // translation 10: 0 goes to 10 and 100 to 60. The box's own turn follows.
    fresh.setPivot(point_d(m_startBounds.x1, m_startBounds.y1));
    fresh.setScale(point_d(boundingRatio(m_bounds.x2 - m_bounds.x1, m_startBounds.x2 - m_startBounds.x1),
                           boundingRatio(m_bounds.y2 - m_bounds.y1, m_startBounds.y2 - m_startBounds.y1)));
    fresh.setTranslation(point_d(m_bounds.x1 - m_startBounds.x1, m_bounds.y1 - m_startBounds.y1));
    m_current = fresh.xform() * m_box->localTransform();
}

void BoundingTransformLayer::interactionFinished()
{
    // The gizmo layer also calls this for every gizmo a press tried and
    // missed: only a running interaction reports.
    if (!m_interacting || !m_report)
        return;
    // Both members change after the signal: during it, lastCompletedTransform() still gives the
    // previous result, and selection events raised by a slot do not reach reset().
    emit transformCompleted(m_current);
    m_interacting = false;
    m_completed = m_current;
}

} // namespace krel::standard
