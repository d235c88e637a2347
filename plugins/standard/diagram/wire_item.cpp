/*
 * Draws a link between two ports, or a loose line between two points, and tracks the spot on it
 * nearest the pointer. A change of ends or style ends in makePath(), which rebuilds the line and
 * marks the hit outline stale, so shape() strokes it again when next asked. While the blocks at
 * both ends are docked, m_drawn is false, and path building, hit tests and painting all stop at
 * that flag.
 */
#include "plugins/standard/diagram/wire_item.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_port.h"
#include "studio/core/qdrawing_utils.h"

#include <QGraphicsSceneHoverEvent>
#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace krel::standard {

WireItem::WireItem(const QPointF& start, const QPointF& end, WireStyle style, const QColor& color)
    : m_start(start), m_end(end), m_style(style), m_color(color)
{
    setAcceptHoverEvents(false);
    makePath();
}

// The delegated constructor runs while m_drawn still has its default of true, so a path is built
// even when both blocks are docked. A null port puts its end at the origin.
WireItem::WireItem(BlockPort* a, BlockPort* b, WireStyle style, const QColor& color)
    : WireItem(a ? a->stagePointPosition() : QPointF(), b ? b->stagePointPosition() : QPointF(), style, color)
{
    m_portA = a;
    m_portB = b;
    if (a && a->block)
        a->block->addWire(this);
    if (b && b->block)
        b->block->addWire(this);
    setAllowHovering(true);
    m_drawn = !(a && b && a->blockIsDocked() && b->blockIsDocked());
}

WireItem::~WireItem() = default;

// The destructor does not do this, so call it before deleting a wire that has ports. It neither
// deletes the item nor clears the port pointers.
void WireItem::destroy()
{
    if (m_portA && m_portA->block)
        m_portA->block->removeWire(this);
    if (m_portB && m_portB->block)
        m_portB->block->removeWire(this);
}

// Swaps the record only: registration with the old and new blocks is left to the caller.
void WireItem::setPortA(BlockPort* port)
{
    m_portA = port;
    updatePorts();
}

void WireItem::setPortB(BlockPort* port)
{
    m_portB = port;
    updatePorts();
}

void WireItem::updatePorts()
{
    // A wire half set up has no ends to follow yet.
    if (!m_portA || !m_portB)
        return;
    if (m_portA->blockIsDocked() && m_portB->blockIsDocked()) {
        // The docking stack itself shows the link. The bounding rectangle
        // shrinks with the flag, so the scene's index must hear of it.
        if (m_drawn)
            prepareGeometryChange();
        m_drawn = false;
        return;
    }
    prepareGeometryChange();
    // Must come before makePath(), which returns early while the flag is false.
    m_drawn = true;
    m_start = m_portA->stagePointPosition();
    m_end = m_portB->stagePointPosition();
    makePath();
    setEnabled(true);
    update();
}

void WireItem::updateOutput(const QPointF& p)
{
    updatePoints(p, m_end);
}

void WireItem::updateInput(const QPointF& p)
{
    updatePoints(m_start, p);
}

// Does not touch m_drawn: a hidden wire takes the new ends but keeps its old path.
void WireItem::updatePoints(const QPointF& start, const QPointF& end)
{
    prepareGeometryChange();
    m_start = start;
    m_end = end;
    makePath();
    setEnabled(true);
    update();
}

void WireItem::setStyle(const WireStyle& style)
{
    prepareGeometryChange();
    m_style = style;
    makePath();
}

void WireItem::setAllowHovering(bool allow)
{
    m_allowHovering = allow;
    setAcceptHoverEvents(allow);
    // Drops the dot at once instead of waiting for a leave event.
    if (!allow && m_hovered) {
        m_hovered = false;
        update();
    }
}

void WireItem::clearHovering()
{
    if (!m_hovered)
        return;
    m_hovered = false;
    update();
}

void WireItem::makePath()
{
    // Between docked blocks the old path stays: nothing shows it anyway.
    if (!m_drawn)
        return;
    QPainterPath path(m_start);
    bool corners = false;
    QPointF c1;
    QPointF c2;
    double d = 0.0;
    switch (m_style) {
    case Straight:
        path.lineTo(m_end);
        break;
    case Horizontal:
        if (std::abs(m_end.y() - m_start.y()) < 5.0) {
            path.lineTo(m_end);
        } else {
            // The corner size grows with the height difference and stops at 20, reached at 50.
            // From (0,0) to (100,80), d is 20, c1 is (20,0) and c2 is (80,80).
            d = std::min(0.4 * std::abs(m_start.y() - m_end.y()), 20.0);
            c1 = QPointF(m_start.x() + d, m_start.y());
            c2 = QPointF(m_end.x() - d, m_end.y());
            corners = true;
        }
        break;
    case Vertical:
        if (std::abs(m_end.x() - m_start.x()) < 5.0) {
            path.lineTo(m_end);
        } else {
            d = std::min(0.4 * std::abs(m_start.x() - m_end.x()), 20.0);
            c1 = QPointF(m_start.x(), m_start.y() + d);
            c2 = QPointF(m_end.x(), m_end.y() - d);
            corners = true;
        }
        break;
    default:
        break;
    }
    if (corners) {
        // The middle is at least as long as the offset d was taken from, so d is at most 0.4 of it
        // and the two corners cannot overlap. In the example above the length is 100, which puts
        // p1 at (32,16) and p2 at (68,64).
        const QLineF middle(c1, c2);
        const double length = middle.length();
        // A zero-length middle has no direction: both corners meet at c1.
        const QPointF p1 = length > 0.0 ? middle.pointAt(d / length) : c1;
        const QPointF p2 = length > 0.0 ? middle.pointAt((length - d) / length) : c1;
        path.quadTo(c1, p1);
        path.lineTo(p2);
        path.quadTo(c2, m_end);
    }
    m_path = path;
    m_shapeStale = true;
}

QRectF WireItem::boundingRect() const
{
    if (!m_drawn)
        return QRectF(0, 0, 1, 1);
    // The end may lie left of or above the start, which without normalized() would give a negative
    // size.
    return QRectF(m_start, m_end).normalized().adjusted(-5, -5, 5, 5);
}

QPainterPath WireItem::shape() const
{
    // A wire the stack hides cannot be hit either.
    if (!m_drawn)
        return QPainterPath();
    if (m_shapeStale) {
        QPainterPathStroker stroker;
        // Gives the pointer 6 units on either side of a line painted only 2 wide.
        stroker.setWidth(12);
        m_shape = stroker.createStroke(m_path);
        m_shapeStale = false;
    }
    return m_shape;
}

bool WireItem::contains(const QPointF& point) const
{
    return shape().contains(point);
}

void WireItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (m_portA && m_portB) {
        const Block* a = m_portA->block;
        const Block* b = m_portB->block;
        if ((a && !a->isVisible()) || (b && !b->isVisible()))
            return;
    }
    if (!m_drawn)
        return;
    // With a brush set, drawPath() would also fill the area the bends enclose.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(m_color), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPath(m_path);
    if (m_hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawEllipse(m_hoverPoint, 5.0, 5.0);
    }
}

void WireItem::trackHover(const QPointF& pos)
{
    m_hovered = true;
    m_hoverPercent = QDrawingUtils::percentAtPointOnCurve(m_path, pos, 8);
    // pointAtPercent() accepts only 0 to 1; m_hoverPercent itself is kept unclamped.
    m_hoverPoint = m_path.pointAtPercent(std::clamp(m_hoverPercent, 0.0, 1.0));
    update();
}

void WireItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    trackHover(event->pos());
}

void WireItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    trackHover(event->pos());
}

// Clears only the flag; the percent and point keep their last values, so check isHovered() before
// using them.
void WireItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    Q_UNUSED(event)
    m_hovered = false;
    update();
}

} // namespace krel::standard
