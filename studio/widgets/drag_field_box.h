#pragma once
// The behaviour every drag-editing number field shares, written once over the
// Qt spin box it extends (a double or an integer box): the filter on the line
// edit, the tracker that carries a drag, the switch to text entry after a
// click without movement and back to drag mode when the focus leaves.
//
// Not a Q_OBJECT class (a template cannot be one): the fields deriving from
// it declare their signals and slots and answer the hooks below.
//
// Threading: GUI thread only.

#include "studio/widgets/krel_spin_box.h"

#include <QPointF>

#include <memory>

namespace krel {

struct DragFieldState;

// Where families of drag fields differ.
struct DragFieldTraits
{
    // Presses with any of these buttons pass on to the parents (the middle
    // button always does).
    Qt::MouseButtons ignoredButtons = Qt::MiddleButton;
    // Wheel events skip the line-edit filter and go to the box's handler.
    bool wheelSkipsFilter = false;
    // Parameter fields: refusing edits also disables the line edit, and the
    // wheel steps only while the field has focus, ending the edit.
    bool parameterField = false;
};

template <class Base>
class DragFieldBox : public Base
{
public:
    ~DragFieldBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool allowEditing() const;

    // Carry a drag: the tracker of each drag reports to these.
    virtual void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers) = 0;
    virtual void endTracking() = 0;

protected:
    DragFieldBox(QWidget* parent, const DragFieldTraits& traits);

    // Announce the start of a drag (the field's beginShifting signal).
    virtual void shiftingBegins() = 0;

    void applyAllowEditing(bool allow);
    // Adds one movement to the drag's total.
    void addMovement(QPointF delta);
    // The drag so far had no movement: it was a click.
    bool dragWasClick() const;
    // Text entry after a click without movement.
    void enterTextEntry();

    DragFieldState& state() { return *d; }
    const DragFieldState& state() const { return *d; }

    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<DragFieldState> d;
    DragFieldTraits m_traits;
};

extern template class DragFieldBox<CleanDoubleSpinBox>;
extern template class DragFieldBox<KrelSpinBox>;

} // namespace krel
