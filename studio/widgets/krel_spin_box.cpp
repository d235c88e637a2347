#include "studio/widgets/krel_spin_box.h"

#include "studio/core/krel_core.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace krel {

void setFieldKeyboardOverride(bool on)
{
    if (KrelCore* core = KrelCore::instance())
        core->setKeyboardOverride(on);
}

static bool isReturnKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---- KrelDoubleSpinBox ----------------------------------------------------

KrelDoubleSpinBox::KrelDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    setMaximum(999999);
    setMinimum(-999999);
    setMinimumWidth(30);
}

QSize KrelDoubleSpinBox::sizeHint() const
{
    return QSize(40, 24);
}

// The middle button belongs to the scroll area around the field: QWidget's
// handlers ignore the event, so it propagates.
void KrelDoubleSpinBox::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mousePressEvent(event);
    else
        QAbstractSpinBox::mousePressEvent(event);
}

void KrelDoubleSpinBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseReleaseEvent(event);
    else
        QAbstractSpinBox::mouseReleaseEvent(event);
}

void KrelDoubleSpinBox::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseMoveEvent(event);
    else
        QAbstractSpinBox::mouseMoveEvent(event);
}

void KrelDoubleSpinBox::keyPressEvent(QKeyEvent* event)
{
    QAbstractSpinBox::keyPressEvent(event);
    if (isReturnKey(event))
        clearFocus();
}

void KrelDoubleSpinBox::focusInEvent(QFocusEvent* event)
{
    QDoubleSpinBox::focusInEvent(event);
    setFieldKeyboardOverride(true);
}

void KrelDoubleSpinBox::focusOutEvent(QFocusEvent* event)
{
    QDoubleSpinBox::focusOutEvent(event);
    setFieldKeyboardOverride(false);
}

// ---- CleanDoubleSpinBox ---------------------------------------------------

CleanDoubleSpinBox::CleanDoubleSpinBox(QWidget* parent) : KrelDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

QString CleanDoubleSpinBox::textFromValue(double value) const
{
    return cleanText(value);
}

QString CleanDoubleSpinBox::cleanText(double value)
{
    // Values beyond int print in %g form; truncating them to int would be
    // undefined and the integer text would be wrong anyway.
    if (!std::isfinite(value) || std::fabs(value) >= double(std::numeric_limits<int>::max()))
        return QString::number(value, 'g', 6);
    const int whole = int(value);
    const double fraction = value - whole;
    if (std::fabs(fraction) * 1e12 <= std::fabs(double(whole)))
        return QString::number(whole);
    return QString::number(value, 'g', 6);
}

// ---- KrelSpinBox -----------------------------------------------------------

KrelSpinBox::KrelSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void KrelSpinBox::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mousePressEvent(event);
    else
        QAbstractSpinBox::mousePressEvent(event);
}

void KrelSpinBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseReleaseEvent(event);
    else
        QAbstractSpinBox::mouseReleaseEvent(event);
}

void KrelSpinBox::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::MiddleButton)
        QWidget::mouseMoveEvent(event);
    else
        QAbstractSpinBox::mouseMoveEvent(event);
}

void KrelSpinBox::keyPressEvent(QKeyEvent* event)
{
    QAbstractSpinBox::keyPressEvent(event);
    if (isReturnKey(event))
        clearFocus();
}

void KrelSpinBox::focusInEvent(QFocusEvent* event)
{
    QSpinBox::focusInEvent(event);
    setFieldKeyboardOverride(true);
}

void KrelSpinBox::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);
    setFieldKeyboardOverride(false);
}

} // namespace krel
