#include "studio/widgets/toolbar_swatch.h"

#include <QPainter>

namespace krel {

ToolbarSwatch::ToolbarSwatch(SwatchMode mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    setFixedSize(sizeHint());
}

void ToolbarSwatch::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    if (m_mode == Fill) {
        painter.fillRect(box, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(box);
    } else {
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(box.adjusted(1, 1, -1, -1));
    }
}

} // namespace krel
