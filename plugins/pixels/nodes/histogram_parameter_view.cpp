/*
 * Shows a histogram with three draggable markers and writes each drag back into the parameter.
 * Values come in through takeValue, which keeps the histogram and its tallest bin for painting and
 * hit testing. Mouse moves without a drag set m_hovered, a press turns that into m_dragged, and
 * further moves edit m_data in place and hand it to setValue. Until the release clears m_dragged,
 * m_data leads and incoming values are dropped.
 */
#include "plugins/pixels/nodes/histogram_parameter_view.h"

#include "plugins/pixels/nodes/histogram_parameter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace krel::pixels {

HistogramParameterView::HistogramParameterView(AbstractParameterModel* model, Parameter* parameter, int flags)
    : ParameterView(model, parameter, flags)
{
    // Without tracking, moves arrive only while a button is held; hover would then stay unset and
    // a press would find no marker to grab.
    setMouseTracking(true);
    setMinimumHeight(100);
    // A tab 10 pixels wide and 20 high, its tip at the origin.
    m_marker.moveTo(-5, 5);
    m_marker.lineTo(0, 0);
    m_marker.lineTo(5, 5);
    m_marker.lineTo(5, 20);
    m_marker.lineTo(-5, 20);
    m_marker.closeSubpath();
    // QRect corners are inclusive. A widget 200 wide and 100 high gives columns 5 to 194 and a
    // bottom of 79, the same height as the baseline in paintEvent.
    m_plot = QRect(QPoint(5, 0), QPoint(width() - 6, height() - 21));
    takeValue(value());
}

void HistogramParameterView::takeValue(const QVariant& value)
{
    m_data = HistogramParameter::toHistogram(value);
    // Starts again from zero, so that a flatter histogram is not scaled by the peak of the one
    // before.
    m_largest = 0.0;
    for (qint32 bin : m_data.bins)
        m_largest = std::max(m_largest, double(bin));
}

double HistogramParameterView::plotWidth() const
{
    return double(m_plot.right() - m_plot.left() + 1);
}

double HistogramParameterView::midX() const
{
    const double w = plotWidth();
    // The mid point is a fraction of the span between min and max, not of the plot. With a plot
    // 190 wide, min 0.25, max 0.75 and mid 0.5 this is 47.5 + 47 + 5 = 99.5; the black point's
    // offset is cut to whole pixels, as in paintEvent.
    return (m_data.max - m_data.min) * w * m_data.mid + int(w * m_data.min) + 5;
}

void HistogramParameterView::valueDidUpdate(const QVariant& value)
{
    // The drag's own writes re-evaluate the node: what comes back must
    // not move the markers under the pointer.
    if (m_dragged != NoMarker)
        return;
    takeValue(value);
    update();
}

void HistogramParameterView::resizeEvent(QResizeEvent* event)
{
    m_plot = QRect(QPoint(5, 0), QPoint(width() - 6, height() - 21));
    ParameterView::resizeEvent(event);
}

void HistogramParameterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    QPen frame(Qt::black);
    frame.setCosmetic(true);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one column and row more than the rectangle's size, so the corners
    // stop one short of m_plot.
    painter.drawRect(QRect(QPoint(5, 0), QPoint(w - 7, h - 22)));

    const double base = h - 21;
    QPolygonF outline;
    outline << QPointF(5, base);
    // Without any count the histogram is its baseline.
    for (int i = 0; i < m_data.bins.size(); ++i) {
        // The tallest bin reaches y = 0 and the others scale to it: with a base of 79, a bin of
        // half the peak ends at 39.5.
        const double y = m_largest > 0.0 ? base - (m_data.bins.at(i) / m_largest) * base : base;
        // Each bin takes a 256th of the plot: at a width of 200, bin 128 starts at 5 + 128 · 190 /
        // 256 = 100.
        outline << QPointF(5 + i * (w - 10) / 256.0, y);
    }
    outline << QPointF(w - 10, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(outline, Qt::OddEvenFill);

    const double pw = plotWidth();
    const struct {
        int marker;
        double x;
        QColor fill;
    } markers[] = {{BlackPoint, double(int(pw * m_data.min) + 5), Qt::black},
                   {MidPoint, midX(), Qt::gray},
                   {WhitePoint, pw * m_data.max + 5, Qt::white}};
    for (const auto& m : markers) {
        QPen pen(m_hovered == m.marker ? Qt::cyan : Qt::white);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(m.fill);
        painter.drawPath(m_marker.translated(m.x, base));
    }
}

int HistogramParameterView::hitTestComponent(const QPointF& point) const
{
    const double pw = plotWidth();
    const double bottom = m_plot.bottom();
    // The marker path lies around the origin, so the point is moved back by the marker's place
    // instead. Where markers overlap, the first one tested wins: black, then mid, then white.
    if (m_marker.contains(point - QPointF(5 + pw * m_data.min, bottom)))
        return BlackPoint;
    if (m_marker.contains(point - QPointF(midX(), bottom)))
        return MidPoint;
    if (m_marker.contains(point - QPointF(5 + pw * m_data.max, bottom)))
        return WhitePoint;
    return NoMarker;
}

void HistogramParameterView::mousePressEvent(QMouseEvent* event)
{
    // Takes the marker found by the last move rather than testing again. The gesture opens only
    // for a real marker, and the release closes it under the same condition.
    m_dragged = m_hovered;
    if (m_dragged != NoMarker)
        beginGesture();
    event->accept();
}

void HistogramParameterView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    if (m_dragged == NoMarker) {
        const int hit = hitTestComponent(at);
        if (hit != m_hovered) {
            m_hovered = hit;
            update();
        }
        return;
    }
    const double pw = plotWidth();
    // From here the painting's mapping is run backwards: on a plot 190 wide, x = 100 gives (100 −
    // 5) / 190 = 0.5 for the black or white point.
    const double x = at.x();
    if (m_dragged == BlackPoint) {
        m_data.setMin((x - 5) / pw);
    } else if (m_dragged == MidPoint) {
        const double range = (m_data.max - m_data.min) * pw;
        // With no range between the points the mid point has no place of
        // its own: it rests half-way.
        m_data.setMid(range > 0.0 ? (x - int(m_data.min * pw) - 5) / range : 0.5);
    } else {
        m_data.setMax((x - 5) / pw);
    }
    setValue(QVariant::fromValue(m_data));
    // Has to be asked for here, since valueDidUpdate returns before its own repaint during a drag.
    update();
}

void HistogramParameterView::mouseReleaseEvent(QMouseEvent* event)
{
    // Kept before the reset, because m_dragged must be clear by the time endGesture runs: a value
    // arriving from then on is taken over again.
    const bool dragging = m_dragged != NoMarker;
    m_dragged = NoMarker;
    if (dragging)
        endGesture();
    event->accept();
}

void HistogramParameterView::leaveEvent(QEvent* event)
{
    // A drag may leave the widget; its marker stays highlighted until a later move or leave finds
    // no drag.
    if (m_dragged == NoMarker && m_hovered != NoMarker) {
        m_hovered = NoMarker;
        update();
    }
    ParameterView::leaveEvent(event);
}

} // namespace krel::pixels
