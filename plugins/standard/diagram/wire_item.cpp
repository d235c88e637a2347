#include "plugins/standard/diagram/wire_item.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_port.h"

#include <QPainter>
#include <QPen>

namespace krel {

WireItem::WireItem(BlockPort* a, BlockPort* b, WireStyle style, const QColor& color)
    : m_portA(a), m_portB(b), m_style(style), m_color(color)
{
    if (a) {
        m_start = a->stagePointPosition();
        if (a->block)
            a->block->addWire(this);
    }
    if (b) {
        m_end = b->stagePointPosition();
        if (b->block)
            b->block->addWire(this);
    }
    setAcceptHoverEvents(true);
    m_drawn = !(a && b && a->blockIsDocked() && b->blockIsDocked());
}

WireItem::~WireItem() = default;

void WireItem::destroy()
{
    if (m_portA && m_portA->block)
        m_portA->block->removeWire(this);
    if (m_portB && m_portB->block)
        m_portB->block->removeWire(this);
}

void WireItem::updatePorts()
{
    if (!m_portA || !m_portB)
        return;
    if (m_portA->blockIsDocked() && m_portB->blockIsDocked()) {
        m_drawn = false;
        return;
    }
    m_drawn = true;
    prepareGeometryChange();
    m_start = m_portA->stagePointPosition();
    m_end = m_portB->stagePointPosition();
    setEnabled(true);
    update();
}

QRectF WireItem::boundingRect() const
{
    return QRectF(m_start, m_end).normalized().adjusted(-2, -2, 2, 2);
}

void WireItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (!m_drawn)
        return;
    painter->setPen(QPen(m_color, 2));
    painter->drawLine(m_start, m_end);
}

} // namespace krel
