/*
 * Switches the keyboard override after Qt has handled a focus change, and remembers it so that the
 * destructor releases only an override still held.
 */
#include "studio/widgets/krel_text_area.h"

#include "studio/widgets/krel_spin_box.h"

namespace krel {

KrelTextArea::KrelTextArea(QWidget* parent) : QTextEdit(parent) {}

KrelTextArea::~KrelTextArea()
{
    if (m_holdsKeyboard)
        setFieldKeyboardOverride(false);
}

void KrelTextArea::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    m_holdsKeyboard = true;
    setFieldKeyboardOverride(true);
}

void KrelTextArea::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    m_holdsKeyboard = false;
    setFieldKeyboardOverride(false);
    // Emitted last, so slots run with the override already off.
    emit editingFinished();
}

} // namespace krel
