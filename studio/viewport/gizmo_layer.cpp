#include "studio/viewport/gizmo_layer.h"

#include "studio/tools/node_tool_modifier.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/tool_gizmo.h"
#include "studio/viewport/viewport_controller.h"

#include <QCursor>
#include <QPainter>
#include <QToolTip>
#include <QTransform>

#include <cmath>
#include <vector>

namespace krel {

const QByteArray GizmoLayer::TypeName = QByteArrayLiteral("krel.layer.gizmo");
qint64 GizmoLayer::dragRedrawIntervalMs = 60;

namespace {

QTransform gizmoQTransform(const trans_affine& m) { return QTransform(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty); }

bounds_i grownByFour(const bounds_i& r)
{
    if (!r.isValid())
        return bounds_i();
    return bounds_i(r.x1 - 4, r.y1 - 4, r.x2 + 4, r.y2 + 4);
}

void startGizmoPreview()
{
    if (CacheController* controller = ViewportController::cacheController())
        controller->startPreview();
}

void endGizmoPreview()
{
    if (CacheController* controller = ViewportController::cacheController())
        controller->endPreview();
}

} // namespace

struct GizmoLayer::Impl
{
    struct Entry
    {
        ToolGizmo* gizmo = nullptr;
        bool pressed = false;
    };

    bounds_d gizmoBounds;
    QCursor cursor {Qt::ArrowCursor};
    bool interaction = false;
    double invertedScale = 1.0;
    double invertedRotation = 0.0;
    trans_affine invertedTransform;
    trans_affine scaleTransform;
    std::vector<Entry> entries;
    ToolGizmo* hovered = nullptr;
    QElapsedTimer dragTimer;
    point_d pressPosition {0.0, 0.0};
    point_d lastPosition {0.0, 0.0};

    int indexOf(const ToolGizmo* gizmo) const
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].gizmo == gizmo)
                return int(i);
        }
        return -1;
    }
    // The gizmos from the top down, as they stand before any hook runs:
    // hooks may add or remove gizmos, and each one is checked again before
    // it is reached.
    std::vector<ToolGizmo*> topDown() const
    {
        std::vector<ToolGizmo*> out;
        out.reserve(entries.size());
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            out.push_back(it->gizmo);
        return out;
    }
};

GizmoLayer::GizmoLayer(const QByteArray& layerId, QObject* parent)
    : ViewportLayer(layerId, parent), d(std::make_unique<Impl>())
{
    setIsHidden(true);
}

GizmoLayer::~GizmoLayer()
{
    std::vector<Impl::Entry> entries;
    entries.swap(d->entries);
    d->hovered = nullptr;
    for (const Impl::Entry& entry : entries)
        delete entry.gizmo;
}

trans_affine GizmoLayer::gizmoLayerTransform() const { return sceneTransform(); }
int GizmoLayer::mousePressAfterSelectionEvent(ViewportMouseEvent*) { return NotTaken; }
void GizmoLayer::layoutGizmos() {}
void GizmoLayer::interactionBegan(ToolGizmo*) {}
void GizmoLayer::interactionFinished() {}
void GizmoLayer::gizmoPressed(ToolGizmo*, GizmoMouseEvent*) {}
void GizmoLayer::gizmoModified(GizmoMouseEvent*) {}

void GizmoLayer::addGizmo(ToolGizmo* gizmo, InsertPosition position)
{
    if (!gizmo || d->indexOf(gizmo) >= 0)
        return;
    gizmo->setParentLayer(this);
    Impl::Entry entry {gizmo, false};
    if (position == OnTop)
        d->entries.push_back(entry);
    else
        d->entries.insert(d->entries.begin(), entry);
    const bounds_d rect = gizmo->globalRect();
    d->gizmoBounds.include(rect);
    updateGizmoRect(rect.isValid() ? bounds_i(int(rect.x1), int(rect.y1), int(rect.x2), int(rect.y2)) : bounds_i());
}

void GizmoLayer::removeGizmo(ToolGizmo* gizmo)
{
    const int index = d->indexOf(gizmo);
    if (index >= 0)
        d->entries.erase(d->entries.begin() + index);
    // The next hover or drag must not reach a gizmo the layer no longer
    // holds (the caller may delete it right away).
    if (gizmo && d->hovered == gizmo)
        d->hovered = nullptr;
    recalculateGizmoBounds();
    if (!gizmo)
        return;
    const bounds_d rect = gizmo->globalRect();
    updateGizmoRect(rect.isValid() ? bounds_i(int(rect.x1), int(rect.y1), int(rect.x2), int(rect.y2)) : bounds_i());
}

QList<ToolGizmo*> GizmoLayer::gizmos() const
{
    QList<ToolGizmo*> out;
    for (const Impl::Entry& entry : d->entries)
        out.append(entry.gizmo);
    return out;
}

double GizmoLayer::invertedScale() const { return d->invertedScale; }
void GizmoLayer::setInvertedRotation(double radians) { d->invertedRotation = radians; }
double GizmoLayer::invertedRotation() const { return d->invertedRotation; }
trans_affine GizmoLayer::invertedTransform() const { return d->invertedTransform; }
trans_affine GizmoLayer::scaleTransform() const { return d->scaleTransform; }

void GizmoLayer::updateGizmoRect(const bounds_i& rect)
{
    requestRedraw(gizmoLayerTransform().mapBounds(rect));
}

bool GizmoLayer::dragTurn(const GizmoMouseEvent* event, const point_d& centre, double* radians) const
{
    const point_d start = sceneTransform().inverted().map(event->layerPositionStart());
    const point_d now = event->scenePosition();
    const double ax = std::trunc(start.x - centre.x);
    const double ay = std::trunc(start.y - centre.y);
    const double bx = std::trunc(now.x - centre.x);
    const double by = std::trunc(now.y - centre.y);
    if (ax == bx && ay == by)
        return false;
    *radians = std::atan2(by, bx) - std::atan2(ay, ax);
    return true;
}

void GizmoLayer::updateAllGizmos()
{
    recalculateGizmoBounds();
    redrawAll();
}

bool GizmoLayer::interactionInProgress() const { return d->interaction; }

ToolGizmo* GizmoLayer::gizmoAt(const point_d& point) const
{
    for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it) {
        ToolGizmo* gizmo = it->gizmo;
        if (!gizmo->isInteractive() || !gizmo->visible())
            continue;
        // The cheap rectangle test first.
        if (!gizmo->globalRect().contains(point))
            continue;
        if (gizmo->contains(gizmo->globalTransform().inverted().map(point)))
            return gizmo;
    }
    return nullptr;
}

bounds_i GizmoLayer::bounds() const
{
    const bounds_d mapped = gizmoLayerTransform().mapBounds(d->gizmoBounds);
    if (!mapped.isValid())
        return bounds_i();
    return bounds_i(int(mapped.x1), int(mapped.y1), int(mapped.x2), int(mapped.y2));
}

bool GizmoLayer::contains(const point_i& point) const
{
    const point_d p = gizmoLayerTransform().inverted().map(point_d(point.x, point.y));
    return gizmoAt(p) != nullptr;
}

void GizmoLayer::becameEnabled()
{
    requestRedraw(bounds_i());
    layoutGizmos();
    requestRedraw(bounds());
}

bool GizmoLayer::isInteractive() const { return true; }
int GizmoLayer::category() const { return 8; }

void GizmoLayer::setCursor(const QCursor& cursor)
{
    ViewportLayer::setCursor(cursor);
    d->cursor = cursor;
}

QCursor GizmoLayer::cursor(CursorStyle) const { return d->cursor; }

int GizmoLayer::mousePressEvent(ViewportMouseEvent* event)
{
    if (d->entries.empty() || !event)
        return NotTaken;
    const point_d pos(event->pos().x, event->pos().y);
    const point_d p = gizmoLayerTransform().inverted().map(pos);
    for (ToolGizmo* gizmo : d->topDown()) {
        if (d->indexOf(gizmo) < 0 || !gizmo->isInteractive() || !gizmo->visible())
            continue;
        GizmoMouseEvent gizmoEvent(gizmo, event, pos, pos, true);
        d->pressPosition = pos;
        d->lastPosition = pos;
        if (gizmo->globalRect().contains(p) && gizmo->contains(gizmoEvent.gizmoPosition())) {
            interactionBegan(gizmo);
            startGizmoPreview();
            d->interaction = true;
            d->dragTimer.restart();
            gizmoPressed(gizmo, &gizmoEvent);
            if (d->indexOf(gizmo) >= 0)
                gizmo->mousePressEvent(&gizmoEvent);
            const int index = d->indexOf(gizmo);
            if (index >= 0)
                d->entries[size_t(index)].pressed = true;
            gizmoModified(&gizmoEvent);
            return Taken;
        }
        interactionFinished();
    }
    return NotTaken;
}

int GizmoLayer::mouseDoubleClickEvent(ViewportMouseEvent* event)
{
    if (d->entries.empty() || !event)
        return 0;
    const point_d pos(event->pos().x, event->pos().y);
    for (ToolGizmo* gizmo : d->topDown()) {
        if (d->indexOf(gizmo) < 0 || !gizmo->isInteractive() || !gizmo->visible())
            continue;
        GizmoMouseEvent gizmoEvent(gizmo, event, pos, pos, false);
        d->pressPosition = pos;
        const point_d mapped = gizmoLayerTransform().inverted().map(pos);
        const point_d p(std::trunc(mapped.x), std::trunc(mapped.y));
        if (gizmo->globalRect().contains(p) && gizmo->contains(gizmoEvent.gizmoPosition())) {
            gizmo->mouseDoubleClickEvent(&gizmoEvent);
            gizmoModified(&gizmoEvent);
            return 1;
        }
    }
    return 0;
}

int GizmoLayer::mouseMoveEvent(ViewportMouseEvent* event)
{
    if (!event)
        return 0;
    const point_d pos(event->pos().x, event->pos().y);
    ToolGizmo* pressed = nullptr;
    for (auto it = d->entries.rbegin(); it != d->entries.rend(); ++it) {
        if (it->pressed && it->gizmo->isInteractive() && it->gizmo->visible()) {
            pressed = it->gizmo;
            break;
        }
    }
    if (!pressed) {
        d->lastPosition = pos;
        return 0;
    }
    GizmoMouseEvent gizmoEvent(pressed, event, d->pressPosition, d->lastPosition, true);
    pressed->mouseMoveEvent(&gizmoEvent);
    gizmoModified(&gizmoEvent);
    if (!d->dragTimer.isValid() || d->dragTimer.elapsed() > dragRedrawIntervalMs) {
        d->dragTimer.restart();
        recalculateGizmoBounds();
        redrawAll();
    }
    d->lastPosition = pos;
    return 1;
}

int GizmoLayer::mouseReleaseEvent(ViewportMouseEvent* event)
{
    for (auto it = d->entries.rbegin(); event && it != d->entries.rend(); ++it) {
        if (!it->pressed || !it->gizmo->isInteractive() || !it->gizmo->visible())
            continue;
        ToolGizmo* gizmo = it->gizmo;
        GizmoMouseEvent gizmoEvent(gizmo, event, d->pressPosition, d->lastPosition, true);
        gizmo->mouseReleaseEvent(&gizmoEvent);
        const int index = d->indexOf(gizmo);
        if (index >= 0)
            d->entries[size_t(index)].pressed = false;
        gizmoModified(&gizmoEvent);
        break;
    }
    d->interaction = false;
    NodeToolModifier::clearToolFeedback();
    interactionFinished();
    endGizmoPreview();
    return ReleaseMouse;
}

int GizmoLayer::hoverEnterEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverEnterEvent(event);
    return hover(event);
}

int GizmoLayer::hoverMoveEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverMoveEvent(event);
    return hover(event);
}

int GizmoLayer::hover(ViewportMouseEvent* event)
{
    if (!event)
        return 0;
    const point_d pos(event->pos().x, event->pos().y);
    const point_d p = gizmoLayerTransform().inverted().map(pos);
    for (ToolGizmo* gizmo : d->topDown()) {
        if (d->indexOf(gizmo) < 0 || !gizmo->isInteractive() || !gizmo->visible())
            continue;
        GizmoMouseEvent gizmoEvent(gizmo, event, pos, pos, false);
        if (!gizmo->globalRect().contains(p) || !gizmo->contains(gizmo->globalTransform().inverted().map(p)))
            continue;
        if (gizmo == d->hovered) {
            gizmo->hoverMoveEvent(&gizmoEvent);
            return 1;
        }
        if (ToolGizmo* previous = d->hovered) {
            d->hovered = nullptr;
            previous->hoverLeaveEvent();
        }
        gizmo->hoverEnterEvent(&gizmoEvent);
        d->hovered = gizmo;
        QToolTip::showText(QCursor::pos(), gizmo->tooltip(), nullptr);
        setCursor(gizmo->cursor());
        return 1;
    }
    if (ToolGizmo* previous = d->hovered) {
        d->hovered = nullptr;
        previous->hoverLeaveEvent();
    }
    return 0;
}

int GizmoLayer::hoverLeaveEvent(ViewportMouseEvent* event)
{
    ViewportLayer::hoverLeaveEvent(event);
    if (ToolGizmo* previous = d->hovered) {
        d->hovered = nullptr;
        previous->hoverLeaveEvent();
        QToolTip::showText(QPoint(0, 0), QString(), nullptr);
    }
    return NotTaken;
}

void GizmoLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                       const bounds_d& rect)
{
    ViewportLayer::paint(painter, rows, transform, rect);
    if (!painter)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const trans_affine layerTransform = gizmoLayerTransform();
    for (const Impl::Entry& entry : std::vector<Impl::Entry>(d->entries)) {
        if (!entry.gizmo->visible())
            continue;
        painter->save();
        trans_affine m = entry.gizmo->globalTransform();
        m.multiply(layerTransform);
        painter->setTransform(gizmoQTransform(m), true);
        entry.gizmo->paint(painter);
        painter->restore();
    }
}

void GizmoLayer::sceneTransformUpdated(const trans_affine&)
{
    const QPointF s = QDrawingUtils::scaleFromTransform(gizmoQTransform(gizmoLayerTransform().inverted()));
    d->invertedScale = s.x();
    d->invertedTransform = trans_affine::scaling(s.x(), s.y());
    d->scaleTransform = trans_affine::scaling(1.0 / s.x(), 1.0 / s.y());
    layoutGizmos();
    recalculateGizmoBounds();
    redrawAll();
}

void GizmoLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    layoutGizmos();
    recalculateGizmoBounds();
    redrawAll();
}

void GizmoLayer::recalculateGizmoBounds()
{
    bounds_d r;
    for (const Impl::Entry& entry : d->entries) {
        if (!entry.gizmo->visible())
            continue;
        const bounds_d g = entry.gizmo->globalRect();
        if (g.isValid())
            r.include(g);
    }
    d->gizmoBounds = r.isValid() ? bounds_d(r.x1 - 1.0, r.y1 - 1.0, r.x2 + 1.0, r.y2 + 1.0) : bounds_d(0, 0, 0, 0);
}

void GizmoLayer::redrawAll() { requestRedraw(grownByFour(bounds())); }

} // namespace krel
