#include "studio/widgets/vertical_text_widget.h"

#include <QPainter>
#include <QTransform>

namespace krel {

VerticalTextWidget::VerticalTextWidget(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
}

void VerticalTextWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.rotate(-90);
    // The widget's rectangle as seen in the turned coordinates.
    const QRect area = QTransform().rotate(90).mapRect(rect());
    painter.fillRect(area, QColor(90, 90, 90));
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, m_text);
}

} // namespace krel
