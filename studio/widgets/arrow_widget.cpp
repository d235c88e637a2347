/*
 * A single angle, in radians, determines how the triangle is painted, and the open flag selects
 * its resting value. Both setters store the flag and the final angle before they announce the
 * change, so slots see the finished state. The animated one then replays the turn through the
 * angle property, whose setter repaints at each step. A click takes the animated route.
 */
#include "studio/widgets/arrow_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace krel {

// The angles are the literal values the arrow has always used, so that a
// closed arrow sits exactly where older paintings put it.
struct ArrowWidget::Impl {
    double radius = 7.0;
    double angle = 3.14159;
    double closedAngle = 3.14159;
    double openAngle = 4.71239;
    bool open = false;
};

ArrowWidget::ArrowWidget() : QWidget(nullptr), d(std::make_unique<Impl>())
{
    setMaximumHeight(12);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setCursor(Qt::PointingHandCursor);
}

ArrowWidget::~ArrowWidget() = default;

QSize ArrowWidget::sizeHint() const
{
    return QSize(30, 20);
}

bool ArrowWidget::isOpen() const
{
    return d->open;
}

void ArrowWidget::announce()
{
    // Reads the stored flag, so callers must set it first. The specific signal comes before
    // toggled.
    if (d->open)
        emit opened();
    else
        emit closed();
    emit toggled(d->open);
}

void ArrowWidget::setIsOpen(bool open)
{
    if (open == d->open)
        return;
    d->open = open;
    d->angle = open ? d->openAngle : d->closedAngle;
    update();
    announce();
}

void ArrowWidget::setIsOpenAnimated(bool open)
{
    if (open == d->open)
        return;
    // Kept before the angle is overwritten below. A click in the middle of a turn starts from the
    // angle reached so far.
    const double from = d->angle;
    d->open = open;
    const double to = open ? d->openAngle : d->closedAngle;
    d->angle = to;
    update();
    announce();
    auto* animation = new QPropertyAnimation(this, "angle", this);
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The animation deletes itself when it stops; as a child of the widget it also goes if the
    // widget is destroyed first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

double ArrowWidget::radius() const
{
    return d->radius;
}

void ArrowWidget::setRadius(double radius)
{
    if (qFuzzyCompare(radius, d->radius))
        return;
    d->radius = radius;
    update();
}

double ArrowWidget::angle() const
{
    return d->angle;
}

void ArrowWidget::setAngle(double angle)
{
    if (qFuzzyCompare(angle, d->angle))
        return;
    d->angle = angle;
    update();
}

void ArrowWidget::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds everything currently pressed, so a left press while the middle button is
    // down does not toggle either.
    if (event->buttons() & Qt::MiddleButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setIsOpenAnimated(!d->open);
}

void ArrowWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    // Half the height in from the right edge: a 30 by 12 widget puts the centre at (24, 6).
    const QPointF centre(width() - h / 2.0, h / 2.0);
    // The second corner is the tip, opposite the angle; the others lie 60 degrees to either side
    // of it, which makes the triangle equilateral. Closed, the tip is at about 2 pi, pointing
    // right. Open, it is at 4.71239 + 3.14159, or 2.5 pi, which points down because y grows
    // downwards.
    const double turns[3] = {d->angle + 1.0472, d->angle + 3.14159, d->angle - 1.0472};
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
        const QPointF corner = centre + d->radius * QPointF(std::cos(turns[i]), std::sin(turns[i]));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    painter.fillPath(path, QBrush(Qt::white, Qt::SolidPattern));
}

} // namespace krel
