#pragma once
// Finding what the program shows in a window of its own: a dialog or an
// alert a command opened, waited for with the event loop turning.

#include "support/event_loop.h"

#include "studio/gui/alert_pop_over.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace krel::test {

// The visible top-level window of kind `Top` (the last one listed when
// there are several), once one shows within three seconds; null otherwise.
template <class Top>
Top* shownWindow()
{
    Top* found = nullptr;
    spinUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* w = qobject_cast<Top*>(top))
                    if (w->isVisible())
                        found = w;
            return found != nullptr;
        },
        3000);
    return found;
}

// The text of the alert on screen, which is then dismissed; empty when
// none shows.
inline QString takeAlertText()
{
    AlertPopOver* shown = shownWindow<AlertPopOver>();
    if (!shown)
        return QString();
    QString text;
    for (QLabel* label : shown->findChildren<QLabel*>())
        text += label->text();
    delete shown;
    return text;
}

} // namespace krel::test
