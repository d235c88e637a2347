#pragma once
// Edits a two-dimensional value in one row: a label and a number field for
// x, the same for y, and an optional link button. Dragging anywhere on the
// row moves the point in both directions at once (with the link on, only
// the horizontal movement counts and y keeps its ratio to x); a click
// without movement turns both fields into text fields, and leaving them
// commits the typed pair. Drag steps are reported as deltas for the owner
// to apply, unless the row is told to move its own value.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"

#include <QFrame>
#include <QPointF>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krel {

class FriendlySpin;

class PointDEdit : public QFrame
{
    Q_OBJECT
public:
    explicit PointDEdit(QWidget* parent = nullptr);
    ~PointDEdit() override;

    point_d value() const;
    // The names show from the next setValue.
    void setLabelText(const QString& x, const QString& y);
    void setSuffix(const QString& suffix);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setCanLink(bool canLink);
    void setIsLinked(bool linked);
    bool allowEditing() const;
    void setScaleWithViewport(bool scale);
    bool scaleWithViewport() const;
    // The row adds each drag step to its own value.
    void setShiftModifiesValue(bool modifies);
    // True while both fields take typed text.
    bool isEditing() const;

    FriendlySpin* xField() const;
    FriendlySpin* yField() const;
    QLabel* xLabel() const;
    QLabel* yLabel() const;
    QPushButton* linkButton() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setValue(const krel::point_d& value);
    void lockToggled(bool linked);
    void setAllowEditing(bool allow);
    void wheeled();
    void mouseMoved(QPointF delta, Qt::KeyboardModifiers modifiers);
    void endTracking();

signals:
    void beginShifting();
    void endShifting();
    // One drag step, as a delta.
    void valueShifted(krel::point_d value);
    // Typed or wheeled values were committed.
    void editingFinished();
    void linkToggled(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startDrag();
    void commit();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
