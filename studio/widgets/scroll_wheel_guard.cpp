#include "studio/widgets/scroll_wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace krel {

ScrollWheelGuard::ScrollWheelGuard(QObject* parent) : QObject(parent) {}

bool ScrollWheelGuard::isGuardedControl(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

QAbstractScrollArea* ScrollWheelGuard::scrollAreaAround(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* below = widget;
    for (QWidget* up = widget->parentWidget(); up; below = up, up = up->parentWidget()) {
        if (below->isWindow())
            return nullptr;
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        // Only what the area scrolls: its scroll bars and corner widgets
        // are not inside its viewport.
        if (area && below == area->viewport())
            return area;
    }
    return nullptr;
}

bool ScrollWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        // A control that takes the focus from the wheel would have it by the
        // time the wheel reaches it; a click or Tab still gives it.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (isGuardedControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!isGuardedControl(control) || control->hasFocus())
        return false;
    QAbstractScrollArea* area = scrollAreaAround(control);
    if (!area)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = area->viewport();
    const QPointF at = control->mapTo(viewport, wheel->position().toPoint());
    // Handed to the panel explicitly: a wheel event sent to a widget from
    // code is not passed on to its parents.
    QWheelEvent scroll(at, viewport->mapToGlobal(at.toPoint()), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &scroll);
    event->accept();
    return true;
}

} // namespace krel
