/*
 * Gives a double field and an int field the same drag behaviour on a shared base. A drag runs from
 * shiftingBegins through mouseMoved to endTracking, and owners see it bracketed by beginShifting
 * and endShifting. Only the horizontal movement goes into the value. The two fields differ in how
 * they round the result.
 */
#include "studio/widgets/interactive_spin_box.h"

#include "studio/widgets/drag_field_private.h"

#include <cmath>

namespace krel {

// ---- InteractiveDoubleSpinBox ---------------------------------------------

InteractiveDoubleSpinBox::InteractiveDoubleSpinBox(QWidget* parent)
    : DragFieldBox(parent, DragFieldTraits{})
{
}

InteractiveDoubleSpinBox::~InteractiveDoubleSpinBox() = default;

void InteractiveDoubleSpinBox::setAllowEditing(bool allow)
{
    applyAllowEditing(allow);
}

void InteractiveDoubleSpinBox::setDefaultShiftIncrement(double increment)
{
    state().shiftIncrement = increment;
}

double InteractiveDoubleSpinBox::defaultShiftIncrement() const
{
    return state().shiftIncrement;
}

void InteractiveDoubleSpinBox::shiftingBegins()
{
    emit beginShifting();
}

void InteractiveDoubleSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    addMovement(delta);
    const double top = maximum();
    const double bottom = minimum();
    // With a value of 4, an increment of 0.5 and a modifier factor of 1, a move of 3 gives 5.5. A
    // range of 0 to 100 rounds that to 6; a range of 0 to 10 keeps 5.5.
    const double step = delta.x() * state().shiftIncrement * dragModifierFactor(modifiers);
    double v = value() + step;
    // Wide ranges move in whole numbers; std::round takes halves away from
    // zero.
    if (top - bottom > 10.0)
        v = std::round(v);
    setValue(v);
}

void InteractiveDoubleSpinBox::endTracking()
{
    // The drag's bracket is closed before a click opens text entry, so the two do not overlap.
    emit endShifting();
    if (dragWasClick())
        enterTextEntry();
}

// ---- InteractiveSpinBox -----------------------------------------------------

InteractiveSpinBox::InteractiveSpinBox(QWidget* parent) : DragFieldBox(parent, DragFieldTraits{}) {}

InteractiveSpinBox::~InteractiveSpinBox() = default;

void InteractiveSpinBox::setAllowEditing(bool allow)
{
    applyAllowEditing(allow);
}

void InteractiveSpinBox::setDefaultShiftIncrement(double increment)
{
    state().shiftIncrement = increment;
}

double InteractiveSpinBox::defaultShiftIncrement() const
{
    return state().shiftIncrement;
}

void InteractiveSpinBox::shiftingBegins()
{
    emit beginShifting();
}

void InteractiveSpinBox::mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers)
{
    addMovement(delta);
    // Held as doubles so that the width of a range from INT_MIN to INT_MAX does not overflow int.
    const double top = maximum();
    const double bottom = minimum();
    const double step = delta.x() * state().shiftIncrement * dragModifierFactor(modifiers);
    // From 4, a step of 0.9 stays at 4 in a range of 0 to 10 but gives 5 in a range of 0 to 11.
    const double v = double(value()) + step;
    // Narrow ranges drop the fraction (towards zero) instead of rounding.
    const double whole = top - bottom >= 11.0 ? std::round(v) : std::trunc(v);
    // Clamped before the conversion: a double beyond int has no int value.
    setValue(int(qBound(double(minimum()), whole, double(maximum()))));
}

void InteractiveSpinBox::endTracking()
{
    emit endShifting();
    if (dragWasClick())
        enterTextEntry();
}

} // namespace krel
