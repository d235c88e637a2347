#pragma once
// A menu of checkable options that reports the position of the one chosen.
//
// Threading: GUI thread only.

#include <QIcon>
#include <QMenu>
#include <QString>

class QAction;

namespace krel {

class OptionMenu : public QMenu
{
    Q_OBJECT
public:
    OptionMenu();
    OptionMenu(const QString& title, QWidget* parent);

    // A checkable option whose data is its position among the menu's actions.
    QAction* addOption(const QIcon& icon, const QString& text);
    QAction* addOption(const QString& text);
    // Checks the option at the position; other options keep their state.
    // A position outside the menu checks nothing.
    void setIndex(int index);

public slots:
    void optionTriggered(QAction* action);

signals:
    void optionSelected(int index);
};

} // namespace krel
