#include "studio/gui/pop_over_notifier.h"

#include "studio/gui/alert_pop_over.h"

#include <QApplication>

namespace krel {

void PopOverNotifier::alert(const QString& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The pop-over deletes itself once answered.
    auto* popOver = new AlertPopOver(message, [] {}, nullptr);
    popOver->show();
}

} // namespace krel
