#include "studio/widgets/arrow_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace krel {

ArrowWidget::ArrowWidget(QWidget* parent) : QWidget(parent) {}

QSize ArrowWidget::sizeHint() const
{
    return QSize(16, 16);
}

void ArrowWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_open = !m_open;
    update();
    emit toggled(m_open);
}

void ArrowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QPainterPath path;
    if (m_open) {
        path.moveTo(c + QPointF(-4, -2));
        path.lineTo(c + QPointF(4, -2));
        path.lineTo(c + QPointF(0, 3));
    } else {
        path.moveTo(c + QPointF(-2, -4));
        path.lineTo(c + QPointF(3, 0));
        path.lineTo(c + QPointF(-2, 4));
    }
    path.closeSubpath();
    painter.fillPath(path, palette().color(QPalette::WindowText));
}

} // namespace krel
