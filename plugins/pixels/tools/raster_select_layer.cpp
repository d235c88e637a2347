/*
 * Draws the outline of the shape being dragged, reading all its state from the tool at paint time
 * and keeping none of its own. The tool's signal reaches toolChanged(), which asks for a redraw,
 * and paint() then maps the tool's scene points into viewport space.
 */
#include "plugins/pixels/tools/raster_select_layer.h"

#include "plugins/pixels/tools/raster_select_tool.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"

#include <QPainter>
#include <QPolygonF>

namespace krel::pixels {

const QByteArray RasterSelectLayer::LayerId = QByteArrayLiteral("krel.plugin.layer.raster_select");

RasterSelectLayer::RasterSelectLayer(RasterSelectTool* tool) : ViewportLayer(LayerId), m_tool(tool)
{
    setCoordinateSpace(ViewportSpace);
}

RasterSelectLayer::~RasterSelectLayer() = default;

RasterSelectTool* RasterSelectLayer::tool() const
{
    return m_tool.data();
}

bool RasterSelectLayer::contains(const point_i&) const
{
    return true;
}

bool RasterSelectLayer::isInteractive() const
{
    return true;
}

int RasterSelectLayer::hoverEnterEvent(ViewportMouseEvent*)
{
    return 1;
}

int RasterSelectLayer::hoverMoveEvent(ViewportMouseEvent*)
{
    return 1;
}

int RasterSelectLayer::hoverLeaveEvent(ViewportMouseEvent*)
{
    return 1;
}

void RasterSelectLayer::toolChanged()
{
    requestRedraw(bounds_i());
}

void RasterSelectLayer::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                              const bounds_d&)
{
    // The QPointer turns null once the tool is destroyed, so a layer that outlives its tool paints
    // nothing.
    RasterSelectTool* tool = m_tool.data();
    if (!painter || !tool || tool->mode() != RasterSelectTool::DrawMode)
        return;
    const point_d s = tool->startPoint();
    const point_d c = tool->currentPoint();
    if (s.x == c.x && s.y == c.y)
        return;
    const int shape = tool->marqueeMode();
    // The shape numbers are those of the tool's own enum: 1 lasso, 2 ellipse, 3 paint, and
    // anything else a rectangle.
    if (shape == 3)
        return;

    QBrush ants(Qt::black);
    if (Settings* settings = core::settings())
        ants = settings->marchingAntsBrush();
    painter->save();
    painter->setPen(QPen(ants, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    const auto map = [&transform](double x, double y) {
        const point_d p = transform.map(point_d(x, y));
        return QPointF(p.x, p.y);
    };
    // The box's four corners through the transform, and their bounding box.
    const auto mappedBox = [&map](double x1, double y1, double x2, double y2) {
        QPolygonF corners;
        corners << map(x1, y1) << map(x2, y1) << map(x2, y2) << map(x1, y2);
        return corners.boundingRect();
    };
    switch (shape) {
    case 1: {
        QPolygonF polygon;
        for (const point_d& p : tool->lassoPoints())
            polygon.append(map(p.x, p.y));
        painter->drawPolygon(polygon, Qt::OddEvenFill);
        break;
    }
    // The start point is the ellipse's centre: from (10, 10) to (14, 13) the box runs from (6, 7)
    // to (14, 13), as in the tool's commitShape().
    case 2: painter->drawEllipse(mappedBox(2 * s.x - c.x, 2 * s.y - c.y, c.x, c.y)); break;
    default: painter->drawRect(mappedBox(s.x, s.y, c.x, c.y)); break;
    }
    painter->restore();
}

} // namespace krel::pixels
