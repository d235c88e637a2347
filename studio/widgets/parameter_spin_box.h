#pragma once
// The number fields of the parameter views. They behave like the
// interactive boxes (drag sideways, click to type, hint while hovered), but
// a drag never changes their own value: each movement is reported as a
// delta through valueShifted, framed by beginShifting and endShifting, and
// the owning view turns it into a parameter change. FriendlySpin is a plain
// field that steps with the wheel only while it has focus.
//
// Threading: GUI thread only.

#include "studio/widgets/drag_field_box.h"

namespace krel {

class ParameterDoubleSpinBox : public DragFieldBox<CleanDoubleSpinBox>
{
    Q_OBJECT
public:
    explicit ParameterDoubleSpinBox(QWidget* parent = nullptr);
    ~ParameterDoubleSpinBox() override;

    // Handed to the tracker of each new drag: deltas in scene units of the
    // active viewport instead of screen pixels.
    void setScaleWithViewport(bool scale);
    bool scaleWithViewport() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers) override;
    void endTracking() override;

signals:
    void beginShifting();
    void endShifting();
    // A click without movement: no value changed, the field went to text
    // entry instead.
    void cancelShifting();
    void valueShifted(double value);

private:
    void shiftingBegins() override;
};

class ParameterSpinBox : public DragFieldBox<KrelSpinBox>
{
    Q_OBJECT
public:
    explicit ParameterSpinBox(QWidget* parent = nullptr);
    ~ParameterSpinBox() override;

    void setScaleWithViewport(bool scale);
    bool scaleWithViewport() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers) override;
    void endTracking() override;

signals:
    void beginShifting();
    void endShifting();
    void valueShifted(int value);

private:
    void shiftingBegins() override;
};

class FriendlySpin : public CleanDoubleSpinBox
{
    Q_OBJECT
public:
    explicit FriendlySpin(QWidget* parent = nullptr);

signals:
    void wheeled();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace krel
