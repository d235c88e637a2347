/*
 * Displays a node graph as a zoomable canvas with layer lanes as columns, and turns input into
 * gestures, scrolling and drops. Once a scene with a graph is set, mouse and key events go to the
 * DiagramTool, before the base view where both get them; only the pin button in a lane's header is
 * handled here. Mouse moves choose the active lane, which the painting code tints and the pin test
 * relies on, so that pointer is dropped whenever the scene announces the lane's deletion. The
 * background is painted in scene units, the lane headers in viewport pixels. Selection changes
 * leave as signals, while drops add to the graph directly.
 */
#include "plugins/standard/diagram/diagram_viewer.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/diagram_tool.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/gui/node_library_widget.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace krel::standard {

namespace {

// zoom(double) passes its values through here, so Alt-wheel steps that subtract past the minimum,
// or a pinch that multiplies past the maximum, stop at the bound. Both bounds can be reached.
double viewerClampZoom(double value)
{
    return std::max(DiagramViewer::MinimumZoom, std::min(DiagramViewer::MaximumZoom, value));
}

// Reads a colour setting stored either as a QColor or as text that QColor can parse. With no
// settings object, a missing key or unreadable text it returns an invalid QColor, not a default.
QColor viewerSettingColor(const QByteArray& key)
{
    Settings* settings = core::settings();
    if (!settings)
        return QColor();
    const QVariant value = settings->getValue(key);
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.canConvert<QString>()) {
        const QString text = value.toString();
        if (QColor::isValidColor(text))
            return QColor(text);
    }
    return QColor();
}

} // namespace

DiagramViewer::DiagramViewer(QWidget* parent) : QGraphicsView(parent)
{
    m_tool.reset(new DiagramTool(this));
    m_backgroundColor = viewerSettingColor(QByteArrayLiteral("krel.settings.ui.color.graph.bg"));
    m_pinnedIcon = createPixmapIcon(QByteArrayLiteral("krel.plugin.icon.pushpin"), QSize(24, 24));
    // The unpinned icon is the pinned one tinted grey. If the icon cannot be made, both pixmaps
    // stay null and drawForeground skips them.
    if (!m_pinnedIcon.isNull())
        m_unpinnedIcon = QDrawingUtils::tintPixmap(m_pinnedIcon, QColor(Qt::gray));
    setMouseTracking(true);

    // One grid cell, with a one-pixel line through the middle in each direction. Repeated as a
    // brush, the lines join up: with a spacing of 40 they lie at 20, 60, 100 and so on. The
    // painter's block ends before the brush is made, so the pixmap is no longer being painted on
    // when it is copied.
    QPixmap tile(GridSpacing, GridSpacing);
    tile.fill(m_backgroundColor);
    {
        QPainter painter(&tile);
        painter.setPen(Qt::NoPen);
        painter.setBrush(viewerSettingColor(QByteArrayLiteral("krel.settings.ui.color.graph.grid")));
        painter.drawRect(QRect(0, GridSpacing / 2, GridSpacing, 1));
        painter.drawRect(QRect(GridSpacing / 2, 0, 1, GridSpacing));
    }
    m_gridBrush = QBrush(tile);

    grabGesture(Qt::PinchGesture);
    setRenderHint(QPainter::Antialiasing, true);
    setAcceptDrops(true);
    // The scroll bars are hidden but still in use: translateViewport and the edge-scroll timer
    // move the view by setting their values.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid and the lane headers stay still on screen while the scene moves under them.
    // Shifting old pixels on a scroll would carry them along, so the whole viewport is repainted
    // each time.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    connect(&m_scrollTimer, &QTimer::timeout, this, &DiagramViewer::scrollTimerFired);
}

DiagramViewer::~DiagramViewer()
{
    // The tool lets go of the scene's items before the view goes.
    m_tool->setScene(nullptr);
}

// Switches the view and its tool to another scene, or to none when scene is null. The old scene's
// signals are cut first, so that its later deletions cannot clear state that by then belongs to
// the new one.
void DiagramViewer::setDiagramScene(DiagramScene* scene)
{
    if (m_scene)
        disconnect(m_scene, nullptr, this, nullptr);
    m_scene = scene;
    m_activeLane = nullptr;
    setScene(scene);
    // A fixed rectangle centred on the origin. Without it the scene rectangle would grow with the
    // items, and the scroll ranges would change while blocks are dragged.
    setSceneRect(-5000, -5000, 10000, 10000);
    m_tool->setScene(scene);
    if (scene) {
        connect(scene, &DiagramScene::selectNode, this, &DiagramViewer::selectNodeSlot);
        // A lane the scene deletes is no longer the active one.
        connect(scene, &DiagramScene::itemGoing, this, [this](QGraphicsItem* item) {
            if (item == m_activeLane) {
                m_activeLane = nullptr;
                m_pinHover = false;
            }
        });
        connect(scene, &DiagramScene::allItemsGoing, this, [this]() {
            m_activeLane = nullptr;
            m_pinHover = false;
        });
        // QObject sends destroyed from its own destructor, when the DiagramScene part no longer
        // exists. The handler therefore only drops pointers and calls nothing on the scene itself.
        connect(scene, &QObject::destroyed, this, [this]() {
            m_scene = nullptr;
            m_activeLane = nullptr;
            m_tool->setScene(nullptr);
        });
    }
}

QSize DiagramViewer::sizeHint() const { return QSize(100, 100); }

// Sets the scale outright instead of multiplying the current transform, so m_zoom is the view's
// whole scale and rounding does not build up. The signal is sent even when clamping leaves the
// value as it was.
void DiagramViewer::zoom(double value)
{
    m_zoom = viewerClampZoom(value);
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    emit zoomChanged(m_zoom);
}

// The point is not used: the anchor makes Qt keep the scene point under the mouse in place. The
// anchor stays set afterwards, so later calls of the plain zoom use it too.
void DiagramViewer::zoom(double value, const QPointF& /*point*/)
{
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    zoom(value);
}

// The factor is the total since the pinch began, so it multiplies the starting zoom and not the
// current one. From 1.5, a total of 2 gives 3 before clamping, however many updates came in
// between.
void DiagramViewer::pinchTo(double factor) { zoom(m_pinchStartZoom * factor, QPointF()); }

void DiagramViewer::selectNode(Node* node, SelectionMode mode) { emit nodeWasSelected(node, mode); }

// An empty list sends nothing, not even with SelectionReplace, so it does not empty the selection.
// clearSelection is the call for that.
void DiagramViewer::selectNodes(const NodeList& nodes, SelectionMode mode)
{
    if (!nodes.isEmpty())
        emit nodesWereSelected(nodes, mode);
}

void DiagramViewer::clearSelection() { emit selectionWasCleared(); }

void DiagramViewer::selectNodeSlot(NodePtr node) { emit nodeWasSelected(node, SelectionReplace); }

LayerLane* DiagramViewer::laneAtPoint(const QPointF& scenePoint) const
{
    return m_scene ? m_scene->laneAtPoint(point_d(scenePoint.x(), scenePoint.y())) : nullptr;
}

// The delta is in viewport pixels; positive values move the view right and down, so the content
// shifts left and up.
void DiagramViewer::translateViewport(const QPoint& delta)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + delta.y());
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + delta.x());
}

void DiagramViewer::cancelScroll() { m_scrollTimer.stop(); }

// Maps the widget's frame rectangle, not the viewport's, and rounds to whole scene units. The
// result shrinks as the zoom grows.
QRect DiagramViewer::visibleSceneRect() const
{
    return mapToScene(frameRect()).boundingRect().toRect();
}

int DiagramViewer::visibleTop() const { return visibleSceneRect().top(); }

// QRect::bottom() is one less than top plus height, so the sum is formed here. For a top of 10 and
// a height of 100 this gives 110, and bottom minus top is the full height.
int DiagramViewer::visibleBottom() const
{
    const QRect r = visibleSceneRect();
    return r.top() + r.height();
}

// Changes the tinted lane and repaints the old and new columns together. The early return matters
// because mouse moves call this constantly, mostly with the same lane.
void DiagramViewer::setActiveLane(LayerLane* lane)
{
    if (lane == m_activeLane)
        return;
    const int top = visibleTop();
    const int height = visibleBottom() - top;
    QRectF area;
    if (m_activeLane)
        area = QRectF(m_activeLane->left(), top, m_activeLane->width(), height);
    m_activeLane = lane;
    if (lane)
        area = area.united(QRectF(lane->left(), top, lane->width(), height));
    if (scene())
        scene()->invalidate(area, QGraphicsScene::BackgroundLayer);
    viewport()->update();
}

// The input handlers and the drop check this first. Without a graph, mouse and key events are
// swallowed and do not reach the base view either.
bool DiagramViewer::showsGraph() const { return m_scene && m_scene->graph(); }

// Tests the pin button of the active lane only. The header sits at the top of the viewport, so y
// is compared directly; x is measured from the lane's left edge after mapping to view pixels,
// which keeps the button HeaderHeight pixels wide at any zoom.
bool DiagramViewer::onPinButton(const QPoint& viewPoint) const
{
    if (!m_activeLane || viewPoint.y() > HeaderHeight - 1)
        return false;
    const QPoint laneLeft = mapFromScene(m_activeLane->sceneBoundingRect().topLeft());
    const int dx = viewPoint.x() - laneLeft.x();
    return dx <= HeaderHeight - 1;
}

// ---- Events ----

bool DiagramViewer::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The starting zoom has to be taken before pinchTo multiplies it, so the first update
            // of a gesture does both, in this order.
            if (pinch->state() == Qt::GestureStarted)
                startPinch();
            pinchTo(pinch->totalScaleFactor());
        }
        event->accept();
        return true;
    }
    return QGraphicsView::event(event);
}

void DiagramViewer::paintEvent(QPaintEvent* event) { QGraphicsView::paintEvent(event); }

// A press on the active lane's pin toggles it and never reaches the tool, so it cannot begin a
// selection or a drag. Any other press goes to the tool and may start edge scrolling.
void DiagramViewer::mousePressEvent(QMouseEvent* event)
{
    if (!showsGraph())
        return;
    m_pressViewPoint = event->pos();
    m_pressState = 0;
    if (m_activeLane && onPinButton(event->pos())) {
        m_activeLane->setIsPinned(!m_activeLane->isPinned());
        if (scene())
            scene()->invalidate(QRectF(m_activeLane->left(), visibleTop(), HeaderHeight, HeaderHeight),
                                QGraphicsScene::BackgroundLayer);
        viewport()->update();
        // State 3 marks a press that began on the pin. Until the release resets it to 0, moves
        // neither choose another lane nor start edge scrolling.
        m_pressState = 3;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    m_tool->mouseDown(event);
    checkEdgeScroll(event);
    QGraphicsView::mousePressEvent(event);
}

void DiagramViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!showsGraph())
        return;
    const int top = visibleTop();
    const int bottom = visibleBottom();
    const QPointF scenePoint = mapToScene(event->pos());
    // The active lane follows the pointer, also during a drag that began off the pin. lanesAcross
    // narrows the search to an index range whose end is exclusive; the first column holding the
    // point wins, and none makes the active lane null.
    if (m_pressState == 0) {
        LayerLane* found = nullptr;
        const QList<LayerLane*>& lanes = m_scene->lanes();
        const QPair<int, int> near = m_scene->lanesAcross(scenePoint.x(), scenePoint.x());
        for (int i = near.first; i < near.second; ++i) {
            LayerLane* lane = lanes.at(i);
            const QRectF column(lane->left(), top, lane->width(), bottom - top);
            if (column.contains(scenePoint)) {
                found = lane;
                break;
            }
        }
        setActiveLane(found);
    }
    const bool onPin = m_activeLane && onPinButton(event->pos());
    if (onPin) {
        if (!m_pinHover) {
            const int left = m_activeLane->left();
            // The rectangle is remembered for repainting on leave and for the red frame. A QRect
            // built from two corners includes both, hence the minus one for a width of exactly
            // HeaderHeight.
            m_pinRect = QRect(QPoint(left, top), QPoint(left + HeaderHeight - 1, top + HeaderHeight - 1));
            scene()->invalidate(QRectF(left, top, HeaderHeight, HeaderHeight), QGraphicsScene::BackgroundLayer);
            m_pinHover = true;
            viewport()->update();
            setToolTip(tr("Pin Layer"));
        }
    } else if (m_pinHover) {
        // By now another lane may be active, or none, so the area to repaint comes from the
        // remembered rectangle and not from m_activeLane.
        scene()->invalidate(QRectF(m_pinRect), QGraphicsScene::BackgroundLayer);
        m_pinHover = false;
        viewport()->update();
        setToolTip(QString());
    }
    if (!m_pinHover)
        m_tool->mouseMove(event);
    if (event->buttons() != Qt::NoButton && m_pressState == 0)
        checkEdgeScroll(event);
    QGraphicsView::mouseMoveEvent(event);
}

void DiagramViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (!showsGraph())
        return;
    if (!m_pinHover)
        m_tool->mouseUp(event);
    // The timer runs without mouse events and would go on scrolling after the button is up.
    m_scrollTimer.stop();
    m_pressState = 0;
    QGraphicsView::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so mousePressEvent does not run for it.
void DiagramViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!showsGraph())
        return;
    m_tool->mouseDoubleClick(event);
    QGraphicsView::mouseDoubleClickEvent(event);
}

// The base view is not called, so its own key handling, such as scrolling with the arrow keys,
// does not take place.
void DiagramViewer::keyPressEvent(QKeyEvent* event)
{
    if (!showsGraph())
        return;
    m_tool->keyPressEvent(event);
}

void DiagramViewer::keyReleaseEvent(QKeyEvent* event)
{
    if (!showsGraph())
        return;
    m_tool->keyReleaseEvent(event);
}

void DiagramViewer::wheelEvent(QWheelEvent* event)
{
    // Scrolling or zooming while the left button is held would move the scene under a running
    // drag.
    if (event->buttons() & Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::AltModifier) {
        // Qt turns an Alt-wheel into a horizontal one; either axis counts.
        const QPoint delta = event->angleDelta();
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        // The value is still in Qt's angle units, 120 for a usual wheel notch, so one notch
        // changes the zoom by 0.5: from 1.0 to 1.5 or, the other way, to 0.5 before clamping. The
        // step is added, not multiplied.
        zoom(m_zoom + notches / 240.0, event->position());
        return;
    }
    // No item of the diagram takes the wheel, so the scene is not offered
    // it: the scene finds the items under the pointer before it hands the
    // wheel on, and without an index that walks every block and lane, on
    // each wheel step.
    QAbstractScrollArea::wheelEvent(event);
}

// Scrolls while the left button is held within 20 pixels of an edge or beyond it, faster the
// further out the pointer is. At x = 5, dx is -15 and each tick scrolls by -30; at 5 pixels from
// the right edge it is +30. Between the margins both speeds are 0 and the timer stops.
void DiagramViewer::checkEdgeScroll(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_scrollTimer.stop();
        return;
    }
    const int x = event->pos().x();
    const int y = event->pos().y();
    const int w = width();
    const int h = height();
    const int dx = x < 20 ? x - 20 : (x > w - 20 ? x - (w - 20) : 0);
    const int dy = y < 20 ? y - 20 : (y > h - 20 ? y - (h - 20) : 0);
    m_scrollX = 2 * dx;
    m_scrollY = 2 * dy;
    if (m_scrollX != 0 || m_scrollY != 0) {
        // A running timer is left alone and just picks up the new speeds. Restarting it on each
        // move would keep putting off the next tick while the pointer moves.
        if (!m_scrollTimer.isActive())
            m_scrollTimer.start(50);
    } else {
        m_scrollTimer.stop();
    }
}

// Uses the speeds from the last mouse event, so a pointer held still near an edge keeps scrolling.
void DiagramViewer::scrollTimerFired()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + m_scrollY);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_scrollX);
}

// ---- Painting ----

void DiagramViewer::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The tile is mapped back through the view's transform, so its lines
    // stay 40 screen pixels apart and still whatever the zoom and scroll.
    QBrush brush = m_gridBrush;
    const QTransform toScene = viewportTransform().inverted();
    brush.setTransform(toScene);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, brush);
    const int top = visibleTop();
    const int bottom = visibleBottom();
    if (m_activeLane)
        painter->fillRect(QRect(m_activeLane->left(), top, m_activeLane->width(), bottom - top),
                          QColor(200, 200, 200, 40));
    if (m_scene && !m_scene->lanes().isEmpty()) {
        painter->setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const int exposedBottom = int(std::floor(rect.bottom())) - 1;
        // Only the lines that can touch the exposed area: with thousands of
        // lanes shown, drawing every one made each scroll step cost them all.
        // The pen reaches a unit either side of its line.
        const double from = rect.left() - 3.0;
        const double to = rect.right() + 3.0;
        const QList<LayerLane*>& lanes = m_scene->lanes();
        const QPair<int, int> near = m_scene->lanesAcross(from, to);
        // Lanes just shown share one place until the next layout puts them
        // side by side: a paint before it meets thousands of lines at the
        // same place, and each is drawn once.
        QVector<int> xs;
        xs.reserve(near.second - near.first);
        for (int i = near.first; i < near.second; ++i) {
            const int x = lanes.at(i)->left();
            // A lane can reach into the range while its left edge, where its line is drawn, lies
            // outside it.
            if (x >= from && x <= to)
                xs.append(x);
        }
        std::sort(xs.begin(), xs.end());
        // std::unique removes only neighbouring duplicates, so the sort has to come first: 0, 240,
        // 0 becomes 0, 0, 240 and then 0, 240.
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        QVector<QLine> lines;
        lines.reserve(xs.size());
        for (int x : qAsConst(xs))
            lines.append(QLine(x, top, x, exposedBottom));
        painter->drawLines(lines);
        // Each lane contributes only its left edge, so the row is closed by one more line at the
        // right edge of the last lane.
        LayerLane* last = m_scene->lanes().last();
        const int right = last->left() + last->width();
        painter->drawLine(QLine(right, top, right, bottom - 1));
    }
    painter->restore();
}

void DiagramViewer::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (!m_scene || m_scene->lanes().isEmpty())
        return;
    painter->save();
    // From here on coordinates are viewport pixels. This keeps the headers at the top edge and at
    // the same height whatever the scroll and zoom.
    painter->resetTransform();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Only the headers in the viewport are drawn: with thousands of lanes
    // shown, laying out every name made each scroll step cost them all. A
    // name is clipped to its cell.
    // Only the lanes across the viewport are looked at, with room on the
    // left for a pin icon wider than its cell and a pixel of rounding.
    const QRect shown = viewport()->rect();
    const int iconRoom = std::max(m_pinnedIcon.width(), m_unpinnedIcon.width()) + 4;
    const QRectF across = mapToScene(shown.adjusted(-iconRoom, 0, 4, 0)).boundingRect();
    const QList<LayerLane*>& lanes = m_scene->lanes();
    const QPair<int, int> near = m_scene->lanesAcross(across.left(), across.right());
    QVector<QRect> cells;
    cells.reserve(near.second - near.first);
    for (int i = near.first; i < near.second; ++i) {
        LayerLane* lane = lanes.at(i);
        // Only the horizontal extent comes from the scene; top and bottom are then overwritten to
        // pin the cell to the viewport's top edge. The bottom is inclusive, hence HeaderHeight -
        // 1.
        QRect cell = mapFromScene(QRectF(lane->left(), 0, lane->width(), HeaderHeight)).boundingRect();
        cell.setTop(0);
        cell.setBottom(HeaderHeight - 1);
        cells.append(cell);
    }
    // Lanes just shown share one place until the next layout: of those
    // with the same cell, the last one's header is what shows, and it alone
    // is drawn, not thousands of names over each other.
    const auto hidden = [&cells](int k) { return k + 1 < cells.size() && cells.at(k + 1) == cells.at(k); };
    // All cells are filled before any name or icon is drawn. In a single pass, the black of the
    // next lane would cover a pin icon that is wider than its own cell.
    for (int k = 0; k < cells.size(); ++k)
        if (!hidden(k) && cells.at(k).intersects(shown))
            painter->fillRect(cells.at(k), Qt::black);
    painter->setPen(QPen(QBrush(Qt::white), 2));
    for (int i = near.first; i < near.second; ++i) {
        LayerLane* lane = lanes.at(i);
        const QRect cell = cells.at(i - near.first);
        if (hidden(i - near.first))
            continue;
        if (lane->layer() && cell.intersects(shown))
            painter->drawText(cell, Qt::AlignCenter, lane->layer()->name());
        const QPixmap& icon = lane->isPinned() ? m_pinnedIcon : m_unpinnedIcon;
        // The icon is tested apart from the name, because it can reach into the viewport when its
        // cell does not.
        if (!icon.isNull() && QRect(cell.left() + 2, cell.top() + 2, icon.width(), icon.height()).intersects(shown))
            painter->drawPixmap(cell.left() + 2, cell.top() + 2, icon);
    }
    if (m_activeLane && m_pinHover) {
        painter->setPen(QPen(QBrush(QColor(255, 0, 0)), 2));
        painter->setBrush(Qt::NoBrush);
        // Only the corner is mapped from the scene; the size stays in pixels so that the frame
        // fits the button at any zoom.
        const QPoint topLeft = mapFromScene(QPointF(m_pinRect.topLeft()));
        painter->drawRect(QRect(topLeft, QSize(HeaderHeight, HeaderHeight)));
    }
    painter->restore();
}

// ---- Centring ----

namespace {

// Spans the centre points, not the blocks' outlines, so a single block gives a box of zero size at
// its centre. An empty list gives a null rectangle, whose centre is the scene's origin.
QRectF viewerCentresBox(const QList<QPointF>& centres)
{
    if (centres.isEmpty())
        return QRectF();
    double left = centres.first().x(), right = left, top = centres.first().y(), bottom = top;
    for (const QPointF& c : centres) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QList<QPointF> viewerSelectedCentres(DiagramScene* scene)
{
    QList<QPointF> centres;
    if (scene)
        for (Block* block : scene->selectedBlocks())
            centres.append(block->scenePos() + block->boundingRect().center());
    return centres;
}

} // namespace

// With nothing selected this moves the view to the origin; autoCenter checks for a selection
// before it calls.
void DiagramViewer::centerOnSelected() { centerOn(viewerCentresBox(viewerSelectedCentres(m_scene)).center()); }

// Centres the view on the middle of all block centres. The zoom is not changed, so a large graph
// can still extend past the viewport.
void DiagramViewer::frameAll()
{
    QList<QPointF> centres;
    if (m_scene)
        for (Block* block : m_scene->blocks())
            centres.append(block->pos() + block->boundingRect().center());
    centerOn(viewerCentresBox(centres).center());
}

// Always centres horizontally on the selection, but vertically only when the selection leaves a
// comfort area, so lanes scroll sideways without needless jumps up or down. The area is inset by
// 50 units left and right, and above and below by a fifth of the viewport's pixel height: 160 for
// a height of 800.
void DiagramViewer::centerOnSelectedLanes()
{
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    const int viewHeight = viewport()->height();
    const int left = qRound(visible.x());
    const int top = qRound(visible.y());
    const int right = qRound(visible.x() + visible.width());
    const int bottom = qRound(visible.y() + visible.height()) - 1;
    const int margin = int(0.2 * viewHeight);
    const QRect comfort(QPoint(left + 50, top + margin), QPoint(right - 51, bottom - margin));
    const QRectF s = viewerCentresBox(viewerSelectedCentres(m_scene));
    const QRect selection(QPoint(qRound(s.x()) - 1, qRound(s.y()) - 1),
                          QPoint(qRound(s.x() + s.width()), qRound(s.y() + s.height())));
    const int x = int(s.x() + 0.5 * s.width());
    // Reusing the middle of the visible area as y leaves the vertical position as it was, apart
    // from rounding.
    if (comfort.contains(selection))
        centerOn(x, (top + bottom) / 2);
    else
        centerOn(x, int(s.y() + 0.5 * s.height()));
}

// The data passed in is ignored; autoCenter asks the selection manager for the current state.
void DiagramViewer::selectionChanged(SelectionManager::SelectionData /*data*/) { autoCenter(); }

// Both switches must be on, and an empty selection leaves the view where it is.
void DiagramViewer::autoCenter()
{
    if (!followSelection || !autoCenterEnabled)
        return;
    SelectionManager* selection = core::selection();
    if (selection && selection->currentSelection().nodeCount() > 0)
        centerOnSelected();
}

// ---- Drag and drop ----

bool DiagramViewer::acceptsMime(const QMimeData* mime)
{
    // Drag enter, drag move and drop share this test, so what is accepted while hovering is also
    // what the drop handles. A null mime is refused.
    return mime
           && (mime->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime)) || mime->hasUrls()
               || mime->hasFormat(QString::fromLatin1(NodeLibraryWidget::NodeIdMime)));
}

void DiagramViewer::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsMime(event->mimeData()))
        event->acceptProposedAction();
    else
        QGraphicsView::dragEnterEvent(event);
}

void DiagramViewer::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class lets the scene's items decide and would refuse the drag over empty canvas, so
    // known formats are accepted here on each move.
    if (acceptsMime(event->mimeData()))
        event->acceptProposedAction();
    else
        QGraphicsView::dragMoveEvent(event);
}

void DiagramViewer::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!acceptsMime(mime)) {
        QGraphicsView::dropEvent(event);
        return;
    }
    // Nothing can be added to a scene that shows no graph.
    if (!showsGraph())
        return;
    // The order decides when a drag carries several formats: library items win over URLs, and node
    // ids come last.
    if (mime->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime)))
        dropLibraryItems(event);
    else if (mime->hasUrls())
        dropUrls(event);
    else
        dropNodeIds(event);
}

void DiagramViewer::dropLibraryItems(QDropEvent* event)
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return;
    // The payload names items by their ids: only live items of the open
    // library are taken, never addresses from the payload.
    QList<LibraryItem*> items;
    if (!library->readItemPayload(event->mimeData()->data(QString::fromLatin1(LibraryItem::LibraryItemMime)),
                                  &items))
        return;
    items.removeAll(nullptr);
    const QPointF p = mapToScene(event->pos());
    LayerLane* lane = laneAtPoint(p);
    // Outside every lane the layer is passed as null.
    GraphUtils::addItemsToScene(items, m_scene->graph(), lane ? lane->layer() : nullptr);
    event->acceptProposedAction();
}

void DiagramViewer::dropUrls(QDropEvent* event)
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library)
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    const QList<LibraryItem*> items = library->importFiles(paths, library->rootFolder());
    GraphUtils::addItemsToScene(items, nullptr, nullptr);
    event->acceptProposedAction();
}

// Reads a 64-bit process id, a 32-bit count and then that many byte arrays. A payload from another
// process is refused. The output is cleared first and filled only after every id has been read, so
// on failure the caller gets an empty list, never a partial one.
bool DiagramViewer::readNodeIdPayload(const QByteArray& payload, QList<QByteArray>* ids)
{
    ids->clear();
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid())
        return false;
    // Every id takes at least its four-byte length: a count the bytes left
    // cannot hold is a damaged payload.
    const qint64 left = payload.size() - in.device()->pos();
    // Checked before reserve, so a damaged count cannot ask for a huge allocation. A payload of 30
    // bytes has 18 left after its 12-byte header: a count of 4 needs at least 16 and passes, 5
    // needs 20 and fails. The product is formed in 64 bits so that it cannot overflow.
    if (count < 0 || qint64(count) * 4 > left)
        return false;
    QList<QByteArray> read;
    read.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        QByteArray id;
        in >> id;
        if (in.status() != QDataStream::Ok)
            return false;
        read.append(id);
    }
    *ids = read;
    return true;
}

// Adds the dropped nodes through a GraphBuilder, places their blocks at the drop point and splices
// those that fit into the wire found there. An unreadable payload changes nothing and leaves the
// drop unaccepted.
void DiagramViewer::dropNodeIds(QDropEvent* event)
{
    QList<QByteArray> ids;
    if (!readNodeIdPayload(event->mimeData()->data(QString::fromLatin1(NodeLibraryWidget::NodeIdMime)), &ids))
        return;
    Graph* graph = m_scene->graph();
    // The builder keeps its undo group open, so that splicing the nodes
    // into the wire under the drop is undone with them.
    UndoManager* undo = UndoManager::current();
    // Remembered so that the end of the function can tell a group opened by the builder from one
    // that was open already.
    const UndoGroup* groupBefore = undo ? undo->openGroup() : nullptr;
    QList<Node*> added;
    {
        GraphBuilder builder(graph, GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::KeepUndoGroup
                                        | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
        for (const QByteArray& id : qAsConst(ids))
            builder.addNode(id);
        builder.finalize();
        added = builder.addedNodes();
    }
    // The new nodes are selected one at a time with SelectionAdd below, so the old selection has
    // to go first.
    emit selectionWasCleared();
    QPointF p = mapToScene(event->pos());
    WireItem* wire = m_scene->topWire(p);
    // The ports are taken from the wire once, before any link changes; the loop works with them
    // and does not go back to the wire item. Without a wire, or with an end missing, one of them
    // is null and nothing is spliced.
    Port* upstream = wire && wire->portA() ? wire->portA()->port : nullptr;
    Port* downstream = wire && wire->portB() ? wire->portB()->port : nullptr;
    for (Node* node : qAsConst(added)) {
        node->initAfterUserAdded();
        Block* block = m_scene->findBlockForNode(node);
        if (!block)
            continue;
        // Centres the block on the drop point horizontally and puts its top edge region near it:
        // for a point of (200, 80) and a width of 100 the position is (150, 65).
        block->setCustomPosition(QPoint(qRound(p.x()) - int(0.5 * block->boundingRect().width()), qRound(p.y()) - 15));
        Port* input = node->defaultInputPort();
        Port* output = node->defaultOutputPort();
        // Both new links must be possible before either is made. A node that fails the test is
        // still placed and selected, just not linked.
        if (upstream && downstream && input && output && input->canConnect(upstream)
            && output->canConnect(downstream)) {
            // The undo entries are pushed while the ports still have their old links. They cover
            // the two ports on the receiving end: the wire's downstream port and the node's input.
            if (undo && undo->openGroup()) {
                undo->push(new PortUndo(downstream->node(), downstream));
                undo->push(new PortUndo(node, input));
            }
            graph->connectPorts(upstream, input);
            graph->connectPorts(output, downstream);
        }
        // Shifts the next node so that several do not cover each other: drops at (100, 100)
        // continue at (106, 110) and (112, 120).
        p += QPointF(6, 10);
        emit nodeWasSelected(node, SelectionAdd);
    }
    // Closes only a group that was opened during this drop. One that was open before belongs to
    // its opener and stays open.
    if (undo && undo->openGroup() && undo->openGroup() != groupBefore)
        undo->endGroup();
    event->acceptProposedAction();
}

} // namespace krel::standard
