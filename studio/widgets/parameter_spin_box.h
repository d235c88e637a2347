#pragma once
// The number fields of the parameter views. They behave like the
// interactive boxes (drag sideways, click to type, hint while hovered), but
// a drag never changes their own value: each movement is reported as a
// delta through valueShifted, framed by beginShifting and endShifting, and
// the owning view turns it into a parameter change. FriendlySpin is a plain
// field that steps with the wheel only while it has focus.
//
// Threading: GUI thread only.

#include "studio/widgets/krel_spin_box.h"

#include <QPointF>

#include <memory>

namespace krel {

struct DragFieldState;

class ParameterDoubleSpinBox : public CleanDoubleSpinBox
{
    Q_OBJECT
public:
    explicit ParameterDoubleSpinBox(QWidget* parent = nullptr);
    ~ParameterDoubleSpinBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool allowEditing() const;
    // Handed to the tracker of each new drag: deltas in scene units of the
    // active viewport instead of screen pixels.
    void setScaleWithViewport(bool scale);
    bool scaleWithViewport() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void beginShifting();
    void endShifting();
    // A click without movement: no value changed, the field went to text
    // entry instead.
    void cancelShifting();
    void valueShifted(double value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<DragFieldState> d;
};

class ParameterSpinBox : public KrelSpinBox
{
    Q_OBJECT
public:
    explicit ParameterSpinBox(QWidget* parent = nullptr);
    ~ParameterSpinBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool allowEditing() const;
    void setScaleWithViewport(bool scale);
    bool scaleWithViewport() const;

public slots:
    void setAllowEditing(bool allow);
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void beginShifting();
    void endShifting();
    void valueShifted(int value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::unique_ptr<DragFieldState> d;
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
