#pragma once
// The application's plain number fields: no arrow buttons, keyboard
// shortcuts off while a field has focus, Return or Enter ends editing by
// dropping the focus, and middle-button drags left to the enclosing scroll
// area. CleanDoubleSpinBox prints values without trailing zeros.
//
// These are not Q_OBJECT classes: for style sheets and qobject_cast they are
// their Qt base classes.
//
// Threading: GUI thread only.

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace krel {

// The behaviour above, written once over the Qt box it extends.
template <class QtBox>
class KrelNumberField : public QtBox
{
public:
    explicit KrelNumberField(QWidget* parent = nullptr);
    // A field deleted while it has the focus gets no focus-out of its own:
    // it lets go of the keyboard override here.
    ~KrelNumberField() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_holdsKeyboard = false;
};

extern template class KrelNumberField<QDoubleSpinBox>;
extern template class KrelNumberField<QSpinBox>;

class KrelDoubleSpinBox : public KrelNumberField<QDoubleSpinBox>
{
public:
    explicit KrelDoubleSpinBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

class CleanDoubleSpinBox : public KrelDoubleSpinBox
{
public:
    explicit CleanDoubleSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    // The text rule on its own, shared by every field that prints doubles.
    static QString cleanText(double value);
};

class KrelSpinBox : public KrelNumberField<QSpinBox>
{
public:
    explicit KrelSpinBox(QWidget* parent = nullptr);
};

// The application's keyboard override, switched by fields with focus so
// that typing never triggers a command. Does nothing without the
// application object.
void setFieldKeyboardOverride(bool on);

} // namespace krel
