#include "studio/parameter_views/parameter_connection_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace krel {

ParameterConnectionButton::ParameterConnectionButton(AbstractParameterModel* model, Parameter* parameter,
                                                     PortDirection direction, QWidget* parent)
    : QAbstractButton(parent), m_model(model), m_parameter(parameter), m_direction(direction)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

ParameterConnectionButton::~ParameterConnectionButton() = default;

QSize ParameterConnectionButton::sizeHint() const
{
    return QSize(18, 18);
}

void ParameterConnectionButton::mousePressEvent(QMouseEvent* event)
{
    // Never a click of the base button.
    event->accept();
}

void ParameterConnectionButton::enterEvent(QEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_current = m_hover;
    update();
}

void ParameterConnectionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_current = m_normal;
    update();
}

void ParameterConnectionButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), m_current);
    const QPointF centre(width() / 2, height() / 2);
    const double base = m_direction == InputDirection ? 0.0 : 3.14159;
    QPainterPath path;
    const double turns[3] = {base + 1.0472, base + 3.14159, base - 1.0472};
    for (int i = 0; i < 3; ++i) {
        const QPointF corner = centre + 7.0 * QPointF(std::cos(turns[i]), std::sin(turns[i]));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    painter.fillPath(path, QBrush(Qt::white));
}

} // namespace krel
