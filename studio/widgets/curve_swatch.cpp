/*
 * Paints a falloff curve as a thin red line scaled to the widget and reports presses as clicks.
 * Painting turns the vertices of a copied curve into a painter path, adds flat ends up to the
 * input bounds, then maps the result to pixels.
 */
#include "studio/widgets/curve_swatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <cmath>

namespace krel {

CurveSwatch::CurveSwatch(const FalloffCurve& curve, QWidget* parent) : QWidget(parent), m_curve(curve)
{
    setMinimumSize(40, 20);
}

void CurveSwatch::setCurve(const FalloffCurve& curve)
{
    m_curve = curve;
}

QPointF CurveSwatch::localPt(const QPointF& point) const
{
    return QPointF(point.x() * width(), point.y() * height());
}

void CurveSwatch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit swatchClicked();
}

void CurveSwatch::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    // Must come before front() and back() below, which are undefined for an empty key list.
    if (m_curve.count() == 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);

    const bounds_d b = m_curve.valueBounds();
    const SplinePoint& first = m_curve.points().front();
    const SplinePoint& last = m_curve.points().back();
    QPainterPath path;
    // Bounds that start left of the first key get a flat lead-in at that key's height; the first
    // vertex then continues the path instead of starting a new one.
    bool extendLeft = first.x > b.x1;
    if (extendLeft)
        path.moveTo(b.x1, first.y);
    // The vertex source walks the key curve; a copy keeps the shown curve's
    // iterator state untouched.
    Spline source = m_curve;
    source.rewind(0);
    double x = 0.0;
    double y = 0.0;
    unsigned command = 0;
    while ((command = source.vertex(&x, &y)) != 0) {
        if (command == 1) {
            if (extendLeft) {
                path.lineTo(x, y);
                extendLeft = false;
            } else {
                path.moveTo(x, y);
            }
        } else if (command == 2) {
            path.lineTo(x, y);
        } else if (command == 4) {
            double x2 = 0.0;
            double y2 = 0.0;
            double x3 = 0.0;
            double y3 = 0.0;
            // A cubic takes three vertices, two control points and the end. If the source runs out
            // halfway, the incomplete piece is dropped.
            if (source.vertex(&x2, &y2) == 0 || source.vertex(&x3, &y3) == 0)
                break;
            path.cubicTo(x, y, x2, y2, x3, y3);
        }
    }
    if (b.x2 > last.x)
        path.lineTo(b.x2, last.y);

    // An empty input or output range has no picture: the background stays.
    const double sx = width() / (b.x2 - b.x1);
    // Negative because widget y grows downwards: at height 20 and values from 0 to 1, the value 1
    // lands at 0, the top edge, and 0 at 20.
    const double sy = -height() / (b.y2 - b.y1);
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    QTransform map;
    map.translate(0.0, height());
    map.scale(sx, sy);
    painter.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // Mapping the path instead of the painter keeps the pen one pixel wide under unequal scales.
    painter.drawPath(map.map(path));
}

} // namespace krel
