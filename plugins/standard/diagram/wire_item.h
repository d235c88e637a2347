#pragma once
// A connection between two port records of blocks on the diagram canvas.
//
// Scaffolding (least version): a straight line between the records' scene
// positions that hides itself between docked neighbours; the curve styles,
// hovering and the temporary wire come with the wires' own work.
//
// Threading: GUI thread only.

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>

namespace krel {

class BlockPort;

class WireItem : public QGraphicsItem
{
public:
    enum WireStyle : int { Vertical = 1, Horizontal = 2 };

    // Registers itself with both records' blocks.
    WireItem(BlockPort* a, BlockPort* b, WireStyle style, const QColor& color);
    ~WireItem() override;

    // Unregisters from the blocks of both records.
    void destroy();
    void updatePorts();

    BlockPort* portA() const { return m_portA; }
    BlockPort* portB() const { return m_portB; }
    bool isDrawn() const { return m_drawn; }
    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPointF m_start;
    QPointF m_end;
    BlockPort* m_portA = nullptr;
    BlockPort* m_portB = nullptr;
    WireStyle m_style = Vertical;
    QColor m_color;
    bool m_drawn = true;
};

} // namespace krel
