/*
 * Builds the number fields on one template that adds focus, key and mouse handling to a Qt spin
 * box. Gaining and losing focus switch the keyboard override through setFieldKeyboardOverride, and
 * m_holdsKeyboard remembers it for the destructor. CleanDoubleSpinBox changes only how a value is
 * printed.
 */
#include "studio/widgets/krel_spin_box.h"
#include "studio/core/core.h"


#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace krel {

void setFieldKeyboardOverride(bool on)
{
    core::setKeyboardOverride(on);
}

static bool isReturnKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---- KrelNumberField ---------------------------------------------------------

template <class QtBox>
KrelNumberField<QtBox>::KrelNumberField(QWidget* parent) : QtBox(parent)
{
    this->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

template <class QtBox>
KrelNumberField<QtBox>::~KrelNumberField()
{
    // Without this test, deleting a field that has no focus would switch the override off for the
    // one being typed in.
    if (m_holdsKeyboard)
        setFieldKeyboardOverride(false);
}

// The middle button belongs to the scroll area around the field: QWidget's
// handlers ignore the event, so it propagates.
template <class QtBox>
void KrelNumberField<QtBox>::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mousePressEvent(event);
    else
        QAbstractSpinBox::mousePressEvent(event);
}

template <class QtBox>
void KrelNumberField<QtBox>::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseReleaseEvent(event);
    else
        QAbstractSpinBox::mouseReleaseEvent(event);
}

template <class QtBox>
void KrelNumberField<QtBox>::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseMoveEvent(event);
    else
        QAbstractSpinBox::mouseMoveEvent(event);
}

template <class QtBox>
void KrelNumberField<QtBox>::keyPressEvent(QKeyEvent* event)
{
    // The spin box handles Return before the focus goes, so it can take over the typed text first.
    QAbstractSpinBox::keyPressEvent(event);
    if (isReturnKey(event))
        this->clearFocus();
}

template <class QtBox>
void KrelNumberField<QtBox>::focusInEvent(QFocusEvent* event)
{
    QtBox::focusInEvent(event);
    m_holdsKeyboard = true;
    setFieldKeyboardOverride(true);
}

template <class QtBox>
void KrelNumberField<QtBox>::focusOutEvent(QFocusEvent* event)
{
    QtBox::focusOutEvent(event);
    m_holdsKeyboard = false;
    setFieldKeyboardOverride(false);
}

// The member definitions live in this file and the header declares these two instantiations
// extern, so a field over another Qt box needs its own line here and there.
template class KrelNumberField<QDoubleSpinBox>;
template class KrelNumberField<QSpinBox>;

// ---- KrelDoubleSpinBox ----------------------------------------------------

KrelDoubleSpinBox::KrelDoubleSpinBox(QWidget* parent) : KrelNumberField(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    // Qt's default range for this box is 0 to 99.99; without these bounds, negative and larger
    // values would be clamped.
    setMaximum(999999);
    setMinimum(-999999);
    setMinimumWidth(30);
}

QSize KrelDoubleSpinBox::sizeHint() const
{
    return QSize(40, 24);
}

// ---- CleanDoubleSpinBox ---------------------------------------------------

CleanDoubleSpinBox::CleanDoubleSpinBox(QWidget* parent) : KrelDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

QString CleanDoubleSpinBox::textFromValue(double value) const
{
    // The box calls this to display its value, so decimals() still rounds the stored value but no
    // longer decides how many digits are shown.
    return cleanText(value);
}

// Whole numbers print as plain integers and others with six significant digits: 2.50 gives "2.5"
// and 1234.5678 gives "1234.57".
QString CleanDoubleSpinBox::cleanText(double value)
{
    // Values beyond int print in %g form; truncating them to int would be
    // undefined and the integer text would be wrong anyway.
    if (!std::isfinite(value) || std::fabs(value) >= double(std::numeric_limits<int>::max()))
        return QString::number(value, 'g', 6);
    const int whole = int(value);
    const double fraction = value - whole;
    // The tolerance is relative to the whole part: for 3.000000000001 the left side is about 1,
    // not above 3, so "3" is printed. With a whole part of 0 only an exact zero passes, so 0.25
    // goes on to the %g form.
    if (std::fabs(fraction) * 1e12 <= std::fabs(double(whole)))
        return QString::number(whole);
    return QString::number(value, 'g', 6);
}

// ---- KrelSpinBox -----------------------------------------------------------

KrelSpinBox::KrelSpinBox(QWidget* parent) : KrelNumberField(parent) {}

} // namespace krel
