/*
 * Holds the decisions and mode switches behind drag-editing number boxes. dragFieldFilter leaves
 * the box and its state alone and only returns an answer for the caller to act on. enterDragMode
 * and enterTextMode flip `editing`, which the filter reads at the next press or move. The help
 * hint follows the pointer in and out of the line edit and also goes away when text entry starts.
 */
#include "studio/widgets/drag_field_private.h"
#include "studio/core/core.h"

#include "studio/core/help_manager.h"

#include <QEvent>
#include <QMouseEvent>

namespace krel {

void showDragFieldHint()
{
    HelpHint hint;
    hint.options = {
        HintOption(QStringLiteral("Edit Value"), QList<HintOption::ActionCode>{HintOption::LeftClick}),
        HintOption(QStringLiteral("Change Value"), QList<HintOption::ActionCode>{HintOption::Drag}),
        HintOption(QStringLiteral("Smaller Increments"), QList<HintOption::ActionCode>{HintOption::Alt}),
        HintOption(QStringLiteral("Larger Increments"), QList<HintOption::ActionCode>{HintOption::Ctrl}),
    };
    // No step indicator with this hint.
    hint.value = -1;
    if (core::help())
        core::help()->setHint(hint);
}

void clearDragFieldHint()
{
    if (core::help())
        core::help()->clearHint();
}

void enterDragMode(QAbstractSpinBox* box, QLineEdit* edit, DragFieldState& state)
{
    state.editing = false;
    // Drops the selection that text mode made, so no highlighted text is left behind in a field
    // that cannot be typed into.
    edit->deselect();
    box->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setCursor(Qt::SizeHorCursor);
    box->setCursor(Qt::SizeHorCursor);
}

void enterTextMode(QAbstractSpinBox* box, QLineEdit* edit, DragFieldState& state)
{
    state.editing = true;
    box->setReadOnly(false);
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, the first key typed replaces the old value.
    edit->selectAll();
    box->setCursor(Qt::IBeamCursor);
    clearDragFieldHint();
}

// The filter both interactive boxes run on their line edit; it does not
// look at which object the event is for.
DragFieldAnswer dragFieldFilter(QAbstractSpinBox* box, const DragFieldState& state, QEvent* event,
                                Qt::MouseButtons ignoredButtons)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // buttons() lists every button held, not just the one that caused the press, so a left
        // press while the middle button is down is ignored too.
        if ((mouse->buttons() & (ignoredButtons | Qt::MiddleButton)) || !state.allowEditing || !box->isEnabled())
            return DragFieldAnswer::Ignore;
        // While typing, a press belongs to the line edit, which uses it to place the text cursor.
        if (state.editing)
            return DragFieldAnswer::Pass;
        return DragFieldAnswer::StartDrag;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton)
            return DragFieldAnswer::Ignore;
        return DragFieldAnswer::Pass;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton)
            return DragFieldAnswer::Ignore;
        // In drag mode the line edit must not see moves, or it could start selecting text.
        return state.editing ? DragFieldAnswer::Pass : DragFieldAnswer::Consume;
    case QEvent::Enter:
        showDragFieldHint();
        return DragFieldAnswer::Pass;
    case QEvent::Leave:
        clearDragFieldHint();
        return DragFieldAnswer::Pass;
    default:
        return DragFieldAnswer::Pass;
    }
}

double dragModifierFactor(Qt::KeyboardModifiers modifiers)
{
    // Control is tested first, so with both keys held the factor is 4.0 and not 4.0 * 0.25 = 1.0.
    if (modifiers & Qt::ControlModifier)
        return 4.0;
    if (modifiers & Qt::AltModifier)
        return 0.25;
    return 1.0;
}

} // namespace krel
