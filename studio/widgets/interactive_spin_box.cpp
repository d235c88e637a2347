#include "studio/widgets/interactive_spin_box.h"

#include "studio/widgets/drag_field_private.h"
#include "studio/widgets/mouse_tracker.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

namespace krel {

// ---- InteractiveDoubleSpinBox ---------------------------------------------

InteractiveDoubleSpinBox::InteractiveDoubleSpinBox(QWidget* parent)
    : CleanDoubleSpinBox(parent), d(std::make_unique<DragFieldState>())
{
    lineEdit()->installEventFilter(this);
    enterDragMode(this, lineEdit(), *d);
}

InteractiveDoubleSpinBox::~InteractiveDoubleSpinBox() = default;

bool InteractiveDoubleSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (dragFieldFilter(this, *d, event, Qt::MiddleButton)) {
    case DragFieldAnswer::Ignore:
        event->ignore();
        return false;
    case DragFieldAnswer::Consume:
        event->accept();
        return true;
    case DragFieldAnswer::StartDrag: {
        emit beginShifting();
        d->moved = QPointF();
        auto* tracker = new MouseTracker(false, true);
        connect(tracker, &MouseTracker::positionChanged, this, &InteractiveDoubleSpinBox::mouseMoved,
                Qt::DirectConnection);
        connect(tracker, &MouseTracker::trackingEnded, this, &InteractiveDoubleSpinBox::endTracking,
                Qt::DirectConnection);
        event->accept();
        return true;
    }
    case DragFieldAnswer::Pass:
        break;
    }
    return CleanDoubleSpinBox::eventFilter(watched, event);
}

bool InteractiveDoubleSpinBox::allowEditing() const
{
    return d->allowEditing;
}

void InteractiveDoubleSpinBox::setAllowEditing(bool allow)
{
    d->allowEditing = allow;
}

void InteractiveDoubleSpinBox::setDefaultShiftIncrement(double increment)
{
    d->shiftIncrement = increment;
}

double InteractiveDoubleSpinBox::defaultShiftIncrement() const
{
    return d->shiftIncrement;
}

void InteractiveDoubleSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    d->moved += delta;
    const double top = maximum();
    const double bottom = minimum();
    const double step = delta.x() * d->shiftIncrement * dragModifierFactor(modifiers);
    double v = value() + step;
    // Wide ranges move in whole numbers; std::round takes halves away from
    // zero.
    if (top - bottom > 10.0)
        v = std::round(v);
    setValue(v);
}

void InteractiveDoubleSpinBox::endTracking()
{
    emit endShifting();
    if (d->moved.x() == 0.0 && d->moved.y() == 0.0)
        enterTextMode(this, lineEdit(), *d);
}

void InteractiveDoubleSpinBox::focusOutEvent(QFocusEvent* event)
{
    CleanDoubleSpinBox::focusOutEvent(event);
    enterDragMode(this, lineEdit(), *d);
}

// ---- InteractiveSpinBox -----------------------------------------------------

InteractiveSpinBox::InteractiveSpinBox(QWidget* parent)
    : KrelSpinBox(parent), d(std::make_unique<DragFieldState>())
{
    lineEdit()->installEventFilter(this);
    enterDragMode(this, lineEdit(), *d);
}

InteractiveSpinBox::~InteractiveSpinBox() = default;

bool InteractiveSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (dragFieldFilter(this, *d, event, Qt::MiddleButton)) {
    case DragFieldAnswer::Ignore:
        event->ignore();
        return false;
    case DragFieldAnswer::Consume:
        event->accept();
        return true;
    case DragFieldAnswer::StartDrag: {
        emit beginShifting();
        d->moved = QPointF();
        auto* tracker = new MouseTracker(false, true);
        connect(tracker, &MouseTracker::positionChanged, this, &InteractiveSpinBox::mouseMoved,
                Qt::DirectConnection);
        connect(tracker, &MouseTracker::trackingEnded, this, &InteractiveSpinBox::endTracking,
                Qt::DirectConnection);
        event->accept();
        return true;
    }
    case DragFieldAnswer::Pass:
        break;
    }
    return KrelSpinBox::eventFilter(watched, event);
}

bool InteractiveSpinBox::allowEditing() const
{
    return d->allowEditing;
}

void InteractiveSpinBox::setAllowEditing(bool allow)
{
    d->allowEditing = allow;
}

void InteractiveSpinBox::setDefaultShiftIncrement(double increment)
{
    d->shiftIncrement = increment;
}

double InteractiveSpinBox::defaultShiftIncrement() const
{
    return d->shiftIncrement;
}

void InteractiveSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    d->moved += delta;
    const double top = maximum();
    const double bottom = minimum();
    const double step = delta.x() * d->shiftIncrement * dragModifierFactor(modifiers);
    const double v = double(value()) + step;
    // Narrow ranges drop the fraction (towards zero) instead of rounding.
    const double whole = top - bottom >= 11.0 ? std::round(v) : std::trunc(v);
    // Clamped before the conversion: a double beyond int has no int value.
    setValue(int(qBound(double(minimum()), whole, double(maximum()))));
}

void InteractiveSpinBox::endTracking()
{
    emit endShifting();
    if (d->moved.x() == 0.0 && d->moved.y() == 0.0)
        enterTextMode(this, lineEdit(), *d);
}

void InteractiveSpinBox::focusOutEvent(QFocusEvent* event)
{
    KrelSpinBox::focusOutEvent(event);
    enterDragMode(this, lineEdit(), *d);
}

} // namespace krel
