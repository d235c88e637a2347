#pragma once
// What the drag-editing number fields share: their state record, the hint
// they show while hovered and the switches between drag mode and text mode.
// Private to the widgets folder.
//
// Threading: GUI thread only.

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPointF>

namespace krel {

struct DragFieldState
{
    QPointF moved;
    double shiftIncrement = 1.0;
    bool editing = false;
    bool allowEditing = true;
    bool scaleWithViewport = false;
};

// The gestures of a drag field, listed by the help display.
void showDragFieldHint();
void clearDragFieldHint();

// Drag mode: read-only, the line edit takes no focus, horizontal-resize
// cursor. Run at construction and when text editing ends.
void enterDragMode(QAbstractSpinBox* box, QLineEdit* edit, DragFieldState& state);
// Text mode after a click without movement: editable, focused, whole text
// selected, text cursor.
void enterTextMode(QAbstractSpinBox* box, QLineEdit* edit, DragFieldState& state);

// What a drag field's line-edit filter decided for one event.
enum class DragFieldAnswer { Pass, Ignore, Consume, StartDrag };

// The filter every drag field runs on its line edit; it does not look at
// which object the event is for. A press with any of `ignoredButtons` held
// is passed on to the parents (the middle button always).
DragFieldAnswer dragFieldFilter(QAbstractSpinBox* box, const DragFieldState& state, QEvent* event,
                                Qt::MouseButtons ignoredButtons);

// The step a drag movement makes with the held modifiers: Control (Command)
// four times, else Alt (Option) a quarter.
double dragModifierFactor(Qt::KeyboardModifiers modifiers);

} // namespace krel
