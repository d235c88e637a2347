/*
 * Couples a field's focus to the application's keyboard override: each focus change runs Qt's own
 * handling first, then records in m_holdsKeyboard who holds the override, switches it and emits
 * the signal. Return or Enter takes the same path, because dropping the focus leads to
 * focusOutEvent.
 */
#include "studio/widgets/krel_line_edit.h"

#include "studio/widgets/krel_spin_box.h"

#include <QKeyEvent>

namespace krel {

KrelLineEdit::KrelLineEdit(QWidget* parent) : QLineEdit(parent) {}

KrelLineEdit::~KrelLineEdit()
{
    // Only a field that still holds the override releases it; otherwise deleting an unfocused
    // field would switch it off under another field that has the focus.
    if (m_holdsKeyboard)
        setFieldKeyboardOverride(false);
}

QString KrelLineEdit::textOr(const QString& fallback) const
{
    return text().isEmpty() ? fallback : text();
}

void KrelLineEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // Qt has handled the key by now, so its own reaction to Return comes before the focus is
    // dropped.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        clearFocus();
}

void KrelLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_holdsKeyboard = true;
    setFieldKeyboardOverride(true);
    emit receivedFocus();
}

void KrelLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_holdsKeyboard = false;
    setFieldKeyboardOverride(false);
    emit lostFocus();
}

KrelLineEditDelegate::KrelLineEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void KrelLineEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QSize KrelLineEditDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

QWidget* KrelLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return new KrelLineEdit(parent);
}

} // namespace krel
