/*
 * Moves a number box between dragging and typing by acting on dragFieldFilter's answers. A press
 * in drag mode announces the shift, clears the movement total and creates a tracker that reports
 * to the deriving field's mouseMoved and endTracking. addMovement, dragWasClick and enterTextEntry
 * are there for those hooks to use. Losing the focus returns the box to drag mode.
 */
#include "studio/widgets/drag_field_box.h"

#include "studio/widgets/drag_field_private.h"
#include "studio/widgets/mouse_tracker.h"

#include <QEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace krel {

template <class Base>
DragFieldBox<Base>::DragFieldBox(QWidget* parent, const DragFieldTraits& traits)
    : Base(parent), d(std::make_unique<DragFieldState>()), m_traits(traits)
{
    this->lineEdit()->installEventFilter(this);
    // Changing the cursor sends the line edit an event at once, so the filter can already run
    // here; `d` and m_traits have to be initialised by then.
    enterDragMode(this, this->lineEdit(), *d);
}

template <class Base>
DragFieldBox<Base>::~DragFieldBox() = default;

template <class Base>
bool DragFieldBox<Base>::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel goes to the box's own handler, which decides by focus.
    if (m_traits.wheelSkipsFilter && event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    switch (dragFieldFilter(this, *d, event, m_traits.ignoredButtons)) {
    case DragFieldAnswer::Ignore:
        event->ignore();
        return false;
    case DragFieldAnswer::Consume:
        event->accept();
        return true;
    case DragFieldAnswer::StartDrag: {
        shiftingBegins();
        // Each drag starts from zero, because movement left from the last one would make
        // dragWasClick take a click for a drag.
        d->moved = QPointF();
        auto* tracker = new MouseTracker(d->scaleWithViewport, true);
        // The slots are virtual, so calls reach the deriving field. Direct connections run them
        // inside the tracker's emit, which keeps movements and the end of tracking in the order
        // they were sent.
        QObject::connect(tracker, &MouseTracker::positionChanged, this, &DragFieldBox::mouseMoved,
                         Qt::DirectConnection);
        QObject::connect(tracker, &MouseTracker::trackingEnded, this, &DragFieldBox::endTracking,
                         Qt::DirectConnection);
        event->accept();
        return true;
    }
    case DragFieldAnswer::Pass:
        break;
    }
    return Base::eventFilter(watched, event);
}

template <class Base>
bool DragFieldBox<Base>::allowEditing() const
{
    return d->allowEditing;
}

// Parameter fields show a refused field as such: disabled line edit, arrow
// cursor. Other fields only stop starting drags.
template <class Base>
void DragFieldBox<Base>::applyAllowEditing(bool allow)
{
    // Set for both kinds of field, since the filter reads this flag at each press.
    d->allowEditing = allow;
    if (!m_traits.parameterField)
        return;
    this->lineEdit()->setEnabled(allow);
    const Qt::CursorShape shape = allow ? Qt::SizeHorCursor : Qt::ArrowCursor;
    this->lineEdit()->setCursor(shape);
    this->setCursor(shape);
}

template <class Base>
void DragFieldBox<Base>::addMovement(QPointF delta)
{
    d->moved += delta;
}

template <class Base>
bool DragFieldBox<Base>::dragWasClick() const
{
    // The sum counts, not the path: movements of (3, 0) and (-3, 0) cancel out and read as a
    // click.
    return d->moved.x() == 0.0 && d->moved.y() == 0.0;
}

template <class Base>
void DragFieldBox<Base>::enterTextEntry()
{
    enterTextMode(this, this->lineEdit(), *d);
}

template <class Base>
void DragFieldBox<Base>::wheelEvent(QWheelEvent* event)
{
    if (!m_traits.parameterField) {
        Base::wheelEvent(event);
        return;
    }
    // Ignoring the event lets a parent such as a scroll area use it, so scrolling past a field
    // does not change its value.
    if (!this->hasFocus()) {
        event->ignore();
        return;
    }
    Base::wheelEvent(event);
    // A wheel step has no later moment that ends the edit, so each step announces its own end.
    emit this->editingFinished();
}

template <class Base>
void DragFieldBox<Base>::focusOutEvent(QFocusEvent* event)
{
    // The base class handles the focus loss first, while the box is still in text mode and not yet
    // read-only.
    Base::focusOutEvent(event);
    enterDragMode(this, this->lineEdit(), *d);
    // Drag mode resets the cursors; a refused field keeps its arrow.
    if (m_traits.parameterField && !d->allowEditing)
        applyAllowEditing(false);
}

// These match the extern declarations in the header. Another base class needs a line in both
// places, or its users will not link.
template class DragFieldBox<CleanDoubleSpinBox>;
template class DragFieldBox<KrelSpinBox>;

} // namespace krel
