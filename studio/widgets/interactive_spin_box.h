#pragma once
// Number fields edited mainly by dragging: a left press and a sideways drag
// change the value while the button is held; a click without movement turns
// the field into a text field with its whole text selected, until it loses
// focus. The value changes through the Qt spin box's own value and signals.
//
// Threading: GUI thread only.

#include "studio/widgets/krel_spin_box.h"

#include <QPointF>

#include <memory>

namespace krel {

struct DragFieldState;

class InteractiveDoubleSpinBox : public CleanDoubleSpinBox
{
    Q_OBJECT
public:
    explicit InteractiveDoubleSpinBox(QWidget* parent = nullptr);
    ~InteractiveDoubleSpinBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool allowEditing() const;
    void setDefaultShiftIncrement(double increment);
    double defaultShiftIncrement() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void beginShifting();
    void endShifting();
    // Declared for callers that connect to it; this box changes its own
    // value instead.
    void valueShifted(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<DragFieldState> d;
};

class InteractiveSpinBox : public KrelSpinBox
{
    Q_OBJECT
public:
    explicit InteractiveSpinBox(QWidget* parent = nullptr);
    ~InteractiveSpinBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool allowEditing() const;
    void setDefaultShiftIncrement(double increment);
    double defaultShiftIncrement() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void beginShifting();
    void endShifting();
    void valueShifted(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<DragFieldState> d;
};

} // namespace krel
