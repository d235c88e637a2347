#pragma once
// A multi-line text field that switches the application's keyboard override
// on while it has focus and reports the end of editing when it loses focus.
// Return inserts a new line.
//
// Threading: GUI thread only.

#include <QTextEdit>

namespace krel {

class KrelTextArea : public QTextEdit
{
    Q_OBJECT
public:
    explicit KrelTextArea(QWidget* parent = nullptr);
    // Deleted while it has the focus, it lets go of the keyboard override.
    ~KrelTextArea() override;

signals:
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_holdsKeyboard = false;
};

} // namespace krel
