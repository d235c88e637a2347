#include "studio/widgets/parameter_spin_box.h"

#include "studio/widgets/drag_field_private.h"
#include "studio/widgets/mouse_tracker.h"

#include <QEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include <cmath>

namespace krel {

static void setDragFieldAllowed(QAbstractSpinBox* box, QLineEdit* edit, DragFieldState& state, bool allow)
{
    state.allowEditing = allow;
    edit->setEnabled(allow);
    const Qt::CursorShape shape = allow ? Qt::SizeHorCursor : Qt::ArrowCursor;
    edit->setCursor(shape);
    box->setCursor(shape);
}

// ---- ParameterDoubleSpinBox -------------------------------------------------

ParameterDoubleSpinBox::ParameterDoubleSpinBox(QWidget* parent)
    : CleanDoubleSpinBox(parent), d(std::make_unique<DragFieldState>())
{
    lineEdit()->installEventFilter(this);
    enterDragMode(this, lineEdit(), *d);
}

ParameterDoubleSpinBox::~ParameterDoubleSpinBox() = default;

bool ParameterDoubleSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel goes to the box's own handler, which decides by focus.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    switch (dragFieldFilter(this, *d, event, Qt::RightButton)) {
    case DragFieldAnswer::Ignore:
        event->ignore();
        return false;
    case DragFieldAnswer::Consume:
        event->accept();
        return true;
    case DragFieldAnswer::StartDrag: {
        emit beginShifting();
        d->moved = QPointF();
        auto* tracker = new MouseTracker(d->scaleWithViewport, true);
        connect(tracker, &MouseTracker::positionChanged, this, &ParameterDoubleSpinBox::mouseMoved,
                Qt::DirectConnection);
        connect(tracker, &MouseTracker::trackingEnded, this, &ParameterDoubleSpinBox::endTracking,
                Qt::DirectConnection);
        event->accept();
        return true;
    }
    case DragFieldAnswer::Pass:
        break;
    }
    return CleanDoubleSpinBox::eventFilter(watched, event);
}

bool ParameterDoubleSpinBox::allowEditing() const
{
    return d->allowEditing;
}

void ParameterDoubleSpinBox::setAllowEditing(bool allow)
{
    setDragFieldAllowed(this, lineEdit(), *d, allow);
}

void ParameterDoubleSpinBox::setScaleWithViewport(bool scale)
{
    d->scaleWithViewport = scale;
}

bool ParameterDoubleSpinBox::scaleWithViewport() const
{
    return d->scaleWithViewport;
}

void ParameterDoubleSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    d->moved += delta;
    emit valueShifted(delta.x() * dragModifierFactor(modifiers));
}

void ParameterDoubleSpinBox::endTracking()
{
    if (d->moved.x() == 0.0 && d->moved.y() == 0.0) {
        emit cancelShifting();
        enterTextMode(this, lineEdit(), *d);
        return;
    }
    emit endShifting();
}

void ParameterDoubleSpinBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    CleanDoubleSpinBox::wheelEvent(event);
    emit editingFinished();
}

void ParameterDoubleSpinBox::focusOutEvent(QFocusEvent* event)
{
    CleanDoubleSpinBox::focusOutEvent(event);
    enterDragMode(this, lineEdit(), *d);
    if (!d->allowEditing)
        setDragFieldAllowed(this, lineEdit(), *d, false);
}

// ---- ParameterSpinBox --------------------------------------------------------

ParameterSpinBox::ParameterSpinBox(QWidget* parent)
    : KrelSpinBox(parent), d(std::make_unique<DragFieldState>())
{
    lineEdit()->installEventFilter(this);
    enterDragMode(this, lineEdit(), *d);
}

ParameterSpinBox::~ParameterSpinBox() = default;

bool ParameterSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (dragFieldFilter(this, *d, event, Qt::NoButton)) {
    case DragFieldAnswer::Ignore:
        event->ignore();
        return false;
    case DragFieldAnswer::Consume:
        event->accept();
        return true;
    case DragFieldAnswer::StartDrag: {
        emit beginShifting();
        d->moved = QPointF();
        auto* tracker = new MouseTracker(d->scaleWithViewport, true);
        connect(tracker, &MouseTracker::positionChanged, this, &ParameterSpinBox::mouseMoved,
                Qt::DirectConnection);
        connect(tracker, &MouseTracker::trackingEnded, this, &ParameterSpinBox::endTracking,
                Qt::DirectConnection);
        event->accept();
        return true;
    }
    case DragFieldAnswer::Pass:
        break;
    }
    return KrelSpinBox::eventFilter(watched, event);
}

bool ParameterSpinBox::allowEditing() const
{
    return d->allowEditing;
}

void ParameterSpinBox::setAllowEditing(bool allow)
{
    setDragFieldAllowed(this, lineEdit(), *d, allow);
}

void ParameterSpinBox::setScaleWithViewport(bool scale)
{
    d->scaleWithViewport = scale;
}

bool ParameterSpinBox::scaleWithViewport() const
{
    return d->scaleWithViewport;
}

void ParameterSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    d->moved += delta;
    const double shifted = std::trunc(delta.x() * dragModifierFactor(modifiers));
    // A delta beyond int is no drag movement; clamp rather than convert out
    // of range.
    emit valueShifted(int(qBound(-2147483647.0, shifted, 2147483647.0)));
}

void ParameterSpinBox::endTracking()
{
    emit endShifting();
    if (d->moved.x() == 0.0 && d->moved.y() == 0.0)
        enterTextMode(this, lineEdit(), *d);
}

void ParameterSpinBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    KrelSpinBox::wheelEvent(event);
    emit editingFinished();
}

void ParameterSpinBox::focusOutEvent(QFocusEvent* event)
{
    KrelSpinBox::focusOutEvent(event);
    enterDragMode(this, lineEdit(), *d);
    if (!d->allowEditing)
        setDragFieldAllowed(this, lineEdit(), *d, false);
}

// ---- FriendlySpin --------------------------------------------------------------

FriendlySpin::FriendlySpin(QWidget* parent) : CleanDoubleSpinBox(parent) {}

void FriendlySpin::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    CleanDoubleSpinBox::wheelEvent(event);
    emit wheeled();
}

} // namespace krel
