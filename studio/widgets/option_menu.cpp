/*
 * Builds a menu whose checkable entries each carry their position as data, and turns Qt's
 * triggered signal into one that passes that number on.
 */
#include "studio/widgets/option_menu.h"

#include <QAction>
#include <QDebug>

namespace krel {

OptionMenu::OptionMenu() : QMenu()
{
    connect(this, &QMenu::triggered, this, &OptionMenu::optionTriggered);
}

OptionMenu::OptionMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    connect(this, &QMenu::triggered, this, &OptionMenu::optionTriggered);
}

QAction* OptionMenu::addOption(const QIcon& icon, const QString& text)
{
    QAction* action = addAction(icon, text);
    action->setCheckable(true);
    // The action is already in the list here, so its position is the count less one: the third
    // action gets 2. Separators and plain actions count too, which matches the lookup in setIndex.
    action->setData(actions().size() - 1);
    return action;
}

QAction* OptionMenu::addOption(const QString& text)
{
    QAction* action = addAction(text);
    action->setCheckable(true);
    action->setData(actions().size() - 1);
    return action;
}

void OptionMenu::setIndex(int index)
{
    const QList<QAction*> all = actions();
    if (index < 0 || index >= all.size()) {
        qDebug().noquote() << QStringLiteral("Out of bounds ") + QString::number(index);
        return;
    }
    all.at(index)->setChecked(true);
}

void OptionMenu::optionTriggered(QAction* action)
{
    if (action)
        emit optionSelected(action->data().toInt());
}

} // namespace krel
