#pragma once
// A named set of commands owned by a panel, a tool bar or the application.
//
// Scaffolding (least version): the commands made by id for menus and tool
// bars, found again by id or by shortcut; enabling and the rest of the
// container come with the command manager.

#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;

namespace krel {

class Command;

class CommandContainer : public QObject
{
    Q_OBJECT
public:
    CommandContainer(QObject* parent, const QByteArray& id);

    QByteArray id() const { return m_id; }
    // Adds the container to the core's command manager.
    void init();

    // The action of this container's command with the id, or null.
    QAction* actionForCommandId(const QByteArray& id) const;
    // Makes the command through the registry (an id no plug-in registered
    // gives the registry's stand-in), localises its action and keeps it;
    // null when nothing results.
    Command* createCommand(const QByteArray& id);
    // The command whose shortcuts hold the sequence, or null.
    Command* commandForSequence(const QKeySequence& sequence) const;

private:
    QByteArray m_id;
    QList<QPointer<Command>> m_commands;
};

} // namespace krel
