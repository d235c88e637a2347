#pragma once
// A connection between two port records of blocks on the diagram canvas,
// or, without records, the temporary line the diagram tool draws while a
// connection is dragged. A wire leaves its output straight, turns with a
// rounded corner and turns again into its input; the dot under the pointer
// tells the tool where along the wire the user points.
//
// Threading: GUI thread only.

#include <QColor>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPointF>

namespace krel::standard {

class BlockPort;

class WireItem : public QGraphicsItem
{
public:
    enum WireStyle : int { Straight = 0, Vertical = 1, Horizontal = 2 };

    // A wire without port records (the temporary wire).
    WireItem(const QPointF& start, const QPointF& end, WireStyle style, const QColor& color);
    // Registers itself with both records' blocks.
    WireItem(BlockPort* a, BlockPort* b, WireStyle style, const QColor& color);
    ~WireItem() override;

    // Unregisters from the blocks of both records.
    void destroy();
    void setPortA(BlockPort* port);
    void setPortB(BlockPort* port);
    void updatePorts();
    void updateOutput(const QPointF& p);
    void updateInput(const QPointF& p);
    void updatePoints(const QPointF& start, const QPointF& end);
    void setStyle(const WireStyle& style);
    WireStyle style() const { return m_style; }
    void setAllowHovering(bool allow);
    bool allowHovering() const { return m_allowHovering; }
    void clearHovering();
    bool isHovered() const { return m_hovered; }
    double hoverPercent() const { return m_hoverPercent; }
    QPointF hoverPoint() const { return m_hoverPoint; }
    QColor color() const { return m_color; }

    BlockPort* portA() const { return m_portA; }
    BlockPort* portB() const { return m_portB; }
    bool isDrawn() const { return m_drawn; }
    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }
    QPainterPath path() const { return m_path; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void makePath();
    void trackHover(const QPointF& pos);

    QPointF m_start;
    QPointF m_end;
    QPointF m_hoverPoint;
    double m_hoverPercent = 0.0;
    bool m_allowHovering = false;
    bool m_hovered = false;
    BlockPort* m_portA = nullptr;
    BlockPort* m_portB = nullptr;
    QPainterPath m_path;
    // The stroked outline is made when first asked for after the path
    // changes: a drag rebuilds the path on every move event, while only
    // hit tests read the outline.
    mutable QPainterPath m_shape;
    mutable bool m_shapeStale = false;
    WireStyle m_style = Vertical;
    QColor m_color;
    bool m_drawn = true;
};

} // namespace krel::standard
