/*
 * Turns drags on the parameter fields into signals for the owning view. Each movement is recorded
 * through addMovement and then sent on, scaled by the modifier factor; at the end dragWasClick
 * decides whether text entry opens. The two drag fields differ in how they report a click and in
 * that the integer one sends whole steps.
 */
#include "studio/widgets/parameter_spin_box.h"

#include "studio/widgets/drag_field_private.h"

#include <QWheelEvent>

#include <cmath>

namespace krel {

// ---- ParameterDoubleSpinBox -------------------------------------------------

ParameterDoubleSpinBox::ParameterDoubleSpinBox(QWidget* parent)
    : DragFieldBox(parent, DragFieldTraits{Qt::RightButton, true, true})
{
}

ParameterDoubleSpinBox::~ParameterDoubleSpinBox() = default;

void ParameterDoubleSpinBox::setAllowEditing(bool allow)
{
    applyAllowEditing(allow);
}

void ParameterDoubleSpinBox::setScaleWithViewport(bool scale)
{
    state().scaleWithViewport = scale;
}

bool ParameterDoubleSpinBox::scaleWithViewport() const
{
    return state().scaleWithViewport;
}

void ParameterDoubleSpinBox::shiftingBegins()
{
    emit beginShifting();
}

void ParameterDoubleSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    addMovement(delta);
    // Only the horizontal part is reported, although the whole delta is recorded for the click
    // test.
    emit valueShifted(delta.x() * dragModifierFactor(modifiers));
}

void ParameterDoubleSpinBox::endTracking()
{
    // A click closes the sequence with cancelShifting in place of endShifting, so a view that
    // opened something on beginShifting must handle both.
    if (dragWasClick()) {
        emit cancelShifting();
        enterTextEntry();
        return;
    }
    emit endShifting();
}

// ---- ParameterSpinBox --------------------------------------------------------

ParameterSpinBox::ParameterSpinBox(QWidget* parent)
    : DragFieldBox(parent, DragFieldTraits{Qt::NoButton, false, true})
{
}

ParameterSpinBox::~ParameterSpinBox() = default;

void ParameterSpinBox::setAllowEditing(bool allow)
{
    applyAllowEditing(allow);
}

void ParameterSpinBox::setScaleWithViewport(bool scale)
{
    state().scaleWithViewport = scale;
}

bool ParameterSpinBox::scaleWithViewport() const
{
    return state().scaleWithViewport;
}

void ParameterSpinBox::shiftingBegins()
{
    emit beginShifting();
}

void ParameterSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    addMovement(delta);
    // Truncation goes toward zero for each movement on its own: a scaled -1.7 is sent as -1 and
    // 0.4 as 0.
    const double shifted = std::trunc(delta.x() * dragModifierFactor(modifiers));
    // A delta beyond int is no drag movement; clamp rather than convert out
    // of range.
    emit valueShifted(int(qBound(-2147483647.0, shifted, 2147483647.0)));
}

void ParameterSpinBox::endTracking()
{
    // Here endShifting is sent for a click as well, and before text entry opens, so the view has
    // closed its drag by then.
    emit endShifting();
    if (dragWasClick())
        enterTextEntry();
}

// ---- FriendlySpin --------------------------------------------------------------

FriendlySpin::FriendlySpin(QWidget* parent) : CleanDoubleSpinBox(parent) {}

void FriendlySpin::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // Ignoring the event passes it to the parent, so a scrolling view keeps scrolling when the
        // pointer crosses an unfocused field.
        event->ignore();
        return;
    }
    CleanDoubleSpinBox::wheelEvent(event);
    // Sent after the base class has handled the wheel, so a slot reads the value as it stands
    // after the step.
    emit wheeled();
}

} // namespace krel
