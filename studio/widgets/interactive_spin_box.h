#pragma once
// Number fields edited mainly by dragging: a left press and a sideways drag
// change the value while the button is held; a click without movement turns
// the field into a text field with its whole text selected, until it loses
// focus. The value changes through the Qt spin box's own value and signals.
//
// Threading: GUI thread only.

#include "studio/widgets/drag_field_box.h"

namespace krel {

class InteractiveDoubleSpinBox : public DragFieldBox<CleanDoubleSpinBox>
{
    Q_OBJECT
public:
    explicit InteractiveDoubleSpinBox(QWidget* parent = nullptr);
    ~InteractiveDoubleSpinBox() override;

    void setDefaultShiftIncrement(double increment);
    double defaultShiftIncrement() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers) override;
    void endTracking() override;

signals:
    void beginShifting();
    void endShifting();
    // Declared for callers that connect to it; this box changes its own
    // value instead.
    void valueShifted(double value);

private:
    void shiftingBegins() override;
};

class InteractiveSpinBox : public DragFieldBox<KrelSpinBox>
{
    Q_OBJECT
public:
    explicit InteractiveSpinBox(QWidget* parent = nullptr);
    ~InteractiveSpinBox() override;

    void setDefaultShiftIncrement(double increment);
    double defaultShiftIncrement() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers) override;
    void endTracking() override;

signals:
    void beginShifting();
    void endShifting();
    void valueShifted(double value);

private:
    void shiftingBegins() override;
};

} // namespace krel
