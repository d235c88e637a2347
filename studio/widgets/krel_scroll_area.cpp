/*
 * Pans from fixed starting values: the press stores the pointer position and both scroll bar
 * values, and each move computes the bars from those, so rounding does not add up along the drag.
 * Events that do not belong to a pan go on to Qt's handling.
 */
#include "studio/widgets/krel_scroll_area.h"
#include "studio/core/core.h"


#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

namespace krel {

struct KrelScrollArea::Impl
{
    bool dragging = false;
    int pressX = 0;
    int pressY = 0;
    int scrollX = 0;
    int scrollY = 0;
};

static bool spaceIsDown()
{
    return core::keyIsDown(Qt::Key_Space);
}

KrelScrollArea::KrelScrollArea(QWidget* parent) : QScrollArea(parent), d(std::make_unique<Impl>()) {}

KrelScrollArea::~KrelScrollArea() = default;

void KrelScrollArea::mousePressEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::MiddleButton) || spaceIsDown()) {
        d->dragging = true;
        d->pressX = int(std::lround(event->localPos().x()));
        d->pressY = int(std::lround(event->localPos().y()));
        d->scrollX = horizontalScrollBar()->value();
        d->scrollY = verticalScrollBar()->value();
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void KrelScrollArea::mouseMoveEvent(QMouseEvent* event)
{
    if (d->dragging && ((event->buttons() & Qt::MiddleButton) || spaceIsDown())) {
        const QPointF at = event->localPos();
        // Press at x = 100 with the bar at 50, move to x = 70: 50 + 100 - 70 = 80. The scroll bar
        // clamps results outside its range.
        horizontalScrollBar()->setValue(d->scrollX + d->pressX - int(std::lround(at.x())));
        verticalScrollBar()->setValue(d->scrollY + d->pressY - int(std::lround(at.y())));
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void KrelScrollArea::mouseReleaseEvent(QMouseEvent* event)
{
    d->dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

} // namespace krel
