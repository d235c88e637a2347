#pragma once
// A text field that switches the application's keyboard override on while
// it has focus and drops its focus on Return or Enter, and the item
// delegate that edits cells with one.
//
// Threading: GUI thread only.

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace krel {

class KrelLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit KrelLineEdit(QWidget* parent = nullptr);
    // Deleted while it has the focus, it lets go of the keyboard override.
    ~KrelLineEdit() override;

    // The text, or `fallback` when the field was erased: a field naming a
    // new item, whose library row could not be told apart without a name.
    QString textOr(const QString& fallback) const;

signals:
    // After the override went on.
    void receivedFocus();
    // After the override went off.
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_holdsKeyboard = false;
};

// Not a Q_OBJECT class: for Qt it is a QStyledItemDelegate.
class KrelLineEditDelegate : public QStyledItemDelegate
{
public:
    explicit KrelLineEditDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

} // namespace krel
