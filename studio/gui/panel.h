#pragma once
// The base of dockable panels. Scaffolding: a panel has its id, its own
// command container and its shortcut handling; docking, menus, activation
// and reloading come with the GUI shell.

#include <QByteArray>
#include <QKeySequence>
#include <QWidget>

namespace krel {

class CommandContainer;

class Panel : public QWidget
{
    Q_OBJECT
public:
    explicit Panel(const QByteArray& id, QWidget* parent = nullptr);
    QByteArray id() const { return m_id; }

    // The panel's own commands; a command of it overrides a global one of
    // the same shortcut while the panel is active.
    CommandContainer* commands() const { return m_commands; }
    // Offers a shortcut to the panel as the plain key it stands for; true
    // when the panel used it.
    virtual bool handleSequence(const QKeySequence& sequence);

private:
    QByteArray m_id;
    CommandContainer* m_commands;
};

} // namespace krel
