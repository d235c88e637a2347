#include "studio/widgets/krel_text_area.h"

#include "studio/widgets/krel_spin_box.h"

namespace krel {

KrelTextArea::KrelTextArea(QWidget* parent) : QTextEdit(parent) {}

void KrelTextArea::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    setFieldKeyboardOverride(true);
}

void KrelTextArea::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    setFieldKeyboardOverride(false);
    emit editingFinished();
}

} // namespace krel
