#pragma once
// Keeps the wheel for scrolling inside scrolling panels: an option menu,
// spin box or slider there takes the wheel only while it has the keyboard
// focus (a click or Tab gives it); otherwise the wheel scrolls the panel
// around it, so that scrolling a long sheet of parameters changes no value
// it passes over. Installed on the application by the GUI manager.
//
// Threading: GUI thread only.

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace krel {

class ScrollWheelGuard : public QObject
{
    Q_OBJECT
public:
    explicit ScrollWheelGuard(QObject* parent = nullptr);

    // The control of a kind that keeps the wheel for scrolling: a combo
    // box, a spin box or a slider (scroll bars are not: they scroll).
    static bool isGuardedControl(const QWidget* widget);
    // The scroll area whose viewport holds the widget; null when none.
    static QAbstractScrollArea* scrollAreaAround(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace krel
