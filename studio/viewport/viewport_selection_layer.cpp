/*
 * Tracks one drag as state in Impl, which paint() draws and bounds() measures. A press records the
 * start point and radius, moves reshape the marquee, lasso or brush position and set `dragging`,
 * and the release passes the result to a virtual selection operation and resets the gesture. Mode,
 * tolerance and brush radius are copies of the controller's values, taken in addedToViewport and
 * refreshed by its signals. Holding B turns a paint drag into a change of radius. A release needs
 * at least one move before it; without one no operation runs.
 */
#include "studio/viewport/viewport_selection_layer.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_controller.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace krel {

namespace {

// The normalised box between two corners.
bounds_i selectionLayerBox(int ax, int ay, int bx, int by)
{
    return bounds_i(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by));
}

// Returns x, y, width, height rather than two corners, as marqueeRect expects, whichever way the
// drag went: (30, 40) and (10, 70) give (10, 40, 20, 30).
rect_i selectionSpanningRect(const point_i& a, const point_i& b)
{
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return rect_i(x, y, std::max(a.x, b.x) - x, std::max(a.y, b.y) - y);
}

} // namespace

// `marqueeRect` keeps (x, y, width, height) in AGG's x1, y1, x2, y2 fields.
struct ViewportSelectionLayer::Impl
{
    point_i pressPoint{0, 0};
    point_i currentPoint{0, 0};
    int paintRadius = 20;
    // Baseline for a B drag: each move adds its offset from the press to this, so moves don't
    // accumulate.
    int radiusAtPress = 0;
    rect_i marqueeRect{0, 0, 0, 0};
    QPolygonF lasso;
    MarqueeMode marqueeMode = RectangleMarquee;
    bool tolerant = false;
    // Set by a paint-mode move and cleared on release; the brush ring is drawn and measured only
    // while it is true.
    bool painting = false;
    bool radiusAdjust = false;
    bool dragging = false;
};

ViewportSelectionLayer::ViewportSelectionLayer(const QByteArray& layerId, QObject* parent)
    : SelectedNodesLayer(layerId, parent), m_d(std::make_unique<Impl>())
{
}

ViewportSelectionLayer::~ViewportSelectionLayer() = default;

bounds_d ViewportSelectionLayer::selectionBounds() const { return bounds_d(); }
bool ViewportSelectionLayer::makeRectSelect(const rect_d&, const Qt::KeyboardModifiers&, bool) { return false; }
bool ViewportSelectionLayer::makeEllipseSelect(const rect_d&, const Qt::KeyboardModifiers&, bool) { return false; }
bool ViewportSelectionLayer::makePolygonSelect(const QPolygonF&, const Qt::KeyboardModifiers&, bool) { return false; }
// Answers true where the other base operations answer false, so a paint release on the base
// doesn't clear the event's made-selection flag.
bool ViewportSelectionLayer::commitPaintSelect(const Qt::KeyboardModifiers&) { return true; }

bool ViewportSelectionLayer::makePaintPreview(const QPointF& point, unsigned int, const Qt::KeyboardModifiers&)
{
    // trunc rounds toward zero, so 12.9 becomes 12 and -0.5 becomes 0. mouseMoveEvent stores the
    // position again after this call, so an override needn't do it.
    m_d->currentPoint = point_i(int(std::trunc(point.x())), int(std::trunc(point.y())));
    return false;
}

bool ViewportSelectionLayer::isInteractive() const { return true; }
int ViewportSelectionLayer::category() const { return 6; }

void ViewportSelectionLayer::addedToViewport(ViewportController* controller)
{
    SelectedNodesLayer::addedToViewport(controller);
    if (!controller)
        return;
    // The signals connected below report only later changes, so the current values are copied
    // first.
    m_d->marqueeMode = MarqueeMode(controller->marqueeMode());
    m_d->tolerant = controller->isTolerent();
    m_d->paintRadius = controller->paintSelectionRadius();
    connect(controller, &ViewportController::marqueeModeChanged, this, &ViewportSelectionLayer::marqueeModeChanged);
    connect(controller, &ViewportController::tolerentChanged, this, &ViewportSelectionLayer::tolerenceChanged);
    connect(controller, &ViewportController::paintSelectionRadiusChanged, this,
            &ViewportSelectionLayer::paintSelectionRadiusChanged);
}

void ViewportSelectionLayer::marqueeModeChanged(int mode) { m_d->marqueeMode = MarqueeMode(mode); }
void ViewportSelectionLayer::tolerenceChanged(bool tolerant) { m_d->tolerant = tolerant; }
void ViewportSelectionLayer::paintSelectionRadiusChanged(uint radius) { m_d->paintRadius = int(radius); }

bool ViewportSelectionLayer::mousePressAfterEvent(ViewportMouseEvent* event)
{
    m_d->pressPoint = event->pos();
    return true;
}

bool ViewportSelectionLayer::hasSelection() const
{
    const bounds_d b = selectionBounds();
    // One positive extent is enough: a flat selection from (0, 5) to (10, 5) counts, a single
    // point at (5, 5) doesn't.
    return b.x1 < b.x2 || b.y1 < b.y2;
}

void ViewportSelectionLayer::nodeModified(SceneNodeCache* cache)
{
    // The base handles the change before listeners hear of it; the modified cache travels with the
    // event.
    SelectedNodesLayer::nodeModified(cache);
    dispatchEvent(ViewportSelectionModified, cache, nullptr);
}

void ViewportSelectionLayer::selectionDidChange()
{
    SelectedNodesLayer::selectionDidChange();
    dispatchEvent(ViewportSelectionChanged, nullptr, nullptr);
}

bool ViewportSelectionLayer::keyPressEvent(QKeyEvent* event)
{
    SelectedNodesLayer::keyPressEvent(event);
    if (event->key() != Qt::Key_B)
        return false;
    m_d->radiusAdjust = true;
    return true;
}

bool ViewportSelectionLayer::keyReleaseEvent(QKeyEvent* event)
{
    SelectedNodesLayer::keyReleaseEvent(event);
    if (event->key() != Qt::Key_B)
        return false;
    m_d->radiusAdjust = false;
    return true;
}

int ViewportSelectionLayer::mousePressEvent(ViewportMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return NotTaken;
    m_d->pressPoint = event->pos();
    if (ViewportController* controller = viewport())
        m_d->radiusAtPress = controller->paintSelectionRadius();
    m_d->lasso.clear();
    m_d->lasso.append(QPointF(event->pos().x, event->pos().y));
    return Taken;
}

int ViewportSelectionLayer::mouseDoubleClickEvent(ViewportMouseEvent*) { return NotTaken; }

int ViewportSelectionLayer::mouseMoveEvent(ViewportMouseEvent* event)
{
    // The bool results convert to MouseResult values: false is NotTaken (0) and true is Taken (1).
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    m_d->dragging = true;
    const point_i pos = event->pos();
    const point_i press = m_d->pressPoint;
    switch (m_d->marqueeMode) {
    case RectangleMarquee:
        m_d->marqueeRect = selectionSpanningRect(press, pos);
        break;
    case LassoMarquee:
        m_d->lasso.append(QPointF(pos.x, pos.y));
        break;
    case EllipseMarquee:
        // The press is the ellipse's centre: the box spans the pointer and its mirror image
        // through the press. Press (100, 100) and pointer (130, 120) mirror to (70, 80), giving
        // (70, 80, 60, 40).
        m_d->marqueeRect = selectionSpanningRect(pos, point_i(2 * press.x - pos.x, 2 * press.y - pos.y));
        break;
    case PaintMarquee:
        m_d->painting = true;
        if (m_d->radiusAdjust) {
            // Horizontal travel sets the radius: 20 at the press and 15 pixels to the right ask
            // for 35. paintRadius isn't written here; it follows through
            // paintSelectionRadiusChanged.
            if (ViewportController* controller = viewport())
                controller->setPaintSelectionRadius(m_d->radiusAtPress + pos.x - press.x);
        } else {
            makePaintPreview(QPointF(pos.x, pos.y), unsigned(std::max(0, m_d->paintRadius)), event->modifiers());
        }
        break;
    }
    // Must precede bounds(), which centres the brush area on currentPoint in paint mode.
    m_d->currentPoint = pos;
    requestRedraw(bounds());
    return true;
}

int ViewportSelectionLayer::mouseReleaseEvent(ViewportMouseEvent* event)
{
    // A click without a move ends here with the event untouched, yet still gives the mouse back.
    if (!m_d->dragging)
        return ReleaseMouse;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const rect_i& r = m_d->marqueeRect;
    const int width = r.x2;
    const int height = r.y2;
    // Shifts the origin for negative sizes: x 100 with width -30 becomes x 70, width 30. Sizes
    // from mouseMoveEvent are already non-negative and pass unchanged.
    const rect_d box(double(r.x1 + std::min(0, width)), double(r.y1 + std::min(0, height)), double(std::abs(width)),
                     double(std::abs(height)));
    switch (m_d->marqueeMode) {
    case RectangleMarquee:
    case EllipseMarquee:
        // A drag straight along one axis has no area, so no operation runs and the event is marked
        // as having made no selection.
        if (width != 0 && height != 0) {
            const bool rectangle = m_d->marqueeMode == RectangleMarquee;
            const bool made = rectangle ? makeRectSelect(box, modifiers, m_d->tolerant)
                                        : makeEllipseSelect(box, modifiers, m_d->tolerant);
            event->setSelectionType(rectangle ? ViewportMouseEvent::MarqueeSelection
                                              : ViewportMouseEvent::EllipseSelection);
            if (!made)
                event->setMadeSelection(false);
        } else {
            event->setMadeSelection(false);
        }
        break;
    case LassoMarquee:
        // The press is the first point, so a polygon needs at least two moves after it.
        if (m_d->lasso.size() >= 3) {
            const bool made = makePolygonSelect(m_d->lasso, modifiers, m_d->tolerant);
            event->setSelectionType(ViewportMouseEvent::PolygonSelection);
            if (!made)
                event->setMadeSelection(false);
        } else {
            event->setMadeSelection(false);
        }
        break;
    case PaintMarquee: {
        const double dx = event->pos().x - m_d->pressPoint.x;
        const double dy = event->pos().y - m_d->pressPoint.y;
        // Straight distance from press to release, not the path length: (3, 3) gives about 4.24
        // and commits, (4, 0) gives exactly 4 and doesn't. At 4 or less, or with B held, the event
        // stays untouched.
        if (!m_d->radiusAdjust && std::sqrt(dx * dx + dy * dy) > 4.0) {
            const bool made = commitPaintSelect(modifiers);
            event->setSelectionType(ViewportMouseEvent::PaintSelection);
            if (!made)
                event->setMadeSelection(false);
        }
        break;
    }
    }
    m_d->dragging = false;
    m_d->painting = false;
    m_d->lasso.resize(0);
    m_d->marqueeRect = rect_i(0, 0, 0, 0);
    requestRedraw(bounds_i());
    return ReleaseMouse;
}

int ViewportSelectionLayer::hoverEnterEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportSelectionLayer::hoverMoveEvent(ViewportMouseEvent*) { return NotTaken; }
int ViewportSelectionLayer::hoverLeaveEvent(ViewportMouseEvent*) { return NotTaken; }

bounds_i ViewportSelectionLayer::bounds() const
{
    const rect_i& r = m_d->marqueeRect;
    switch (m_d->marqueeMode) {
    case RectangleMarquee:
    case EllipseMarquee:
        if (r.x2 != 0 && r.y2 != 0)
            return selectionLayerBox(r.x1 - 2, r.y1 - 2, r.x1 + r.x2, r.y1 + r.y2);
        return bounds_i();
    case LassoMarquee:
        if (!m_d->lasso.isEmpty()) {
            const QRectF b = m_d->lasso.boundingRect();
            // Two pixels of margin on every side cover the 2-pixel pen, which spreads one pixel
            // beyond the outline.
            return bounds_i(int(b.x() - 2), int(b.y() - 2), int(b.x() + b.width() + 2), int(b.y() + b.height() + 2));
        }
        return bounds_i();
    case PaintMarquee:
        if (m_d->painting) {
            // Margin for the ring's pen: radius 20 around (100, 100) gives (78, 78) to (122, 122).
            const int radius = m_d->paintRadius + 2;
            const point_i c = m_d->currentPoint;
            return bounds_i(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
        }
        return bounds_i();
    }
    // Reached by a mode outside the four enumerators, since marqueeModeChanged casts whatever int
    // it gets.
    return bounds_i();
}

void ViewportSelectionLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                                   const bounds_d& rect)
{
    // The base draws first, so the marquee lies over it, and it gets the call even without a
    // painter.
    SelectedNodesLayer::paint(painter, rows, transform, rect);
    if (!painter)
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    const QBrush ants = core::settings() ? core::settings()->marchingAntsBrush() : QBrush(Qt::black);
    painter->setPen(QPen(ants, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const rect_i& r = m_d->marqueeRect;
    switch (m_d->marqueeMode) {
    case RectangleMarquee:
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRect(QRect(r.x1, r.y1, r.x2, r.y2));
        break;
    case LassoMarquee:
        painter->setRenderHint(QPainter::Antialiasing, true);
        // drawPolygon joins the last point back to the first, so the open path shows as the closed
        // shape that release will hand over.
        painter->drawPolygon(m_d->lasso, Qt::OddEvenFill);
        break;
    case EllipseMarquee:
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawEllipse(QRect(r.x1, r.y1, r.x2, r.y2));
        break;
    case PaintMarquee:
        if (m_d->painting) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(QBrush(Qt::cyan), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            const int radius = m_d->paintRadius;
            const point_i c = m_d->currentPoint;
            painter->drawEllipse(QRect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
        }
        break;
    }
    painter->restore();
}

void ViewportSelectionLayer::sceneTransformUpdated(const trans_affine& transform)
{
    SelectedNodesLayer::sceneTransformUpdated(transform);
}

point_i ViewportSelectionLayer::pressPoint() const { return m_d->pressPoint; }
point_i ViewportSelectionLayer::currentPoint() const { return m_d->currentPoint; }
int ViewportSelectionLayer::paintRadius() const { return m_d->paintRadius; }
rect_i ViewportSelectionLayer::marqueeRect() const { return m_d->marqueeRect; }
QPolygonF ViewportSelectionLayer::lasso() const { return m_d->lasso; }
MarqueeMode ViewportSelectionLayer::marqueeMode() const { return m_d->marqueeMode; }
bool ViewportSelectionLayer::isTolerant() const { return m_d->tolerant; }
bool ViewportSelectionLayer::isPainting() const { return m_d->painting; }
bool ViewportSelectionLayer::isAdjustingRadius() const { return m_d->radiusAdjust; }
bool ViewportSelectionLayer::isDragging() const { return m_d->dragging; }

} // namespace krel
