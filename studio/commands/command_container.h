#pragma once
// A named set of commands keyed by id: the command manager's "root", and
// one per panel and toolbar. It makes commands by id through the registry,
// binds itself to the command manager (which then enables and runs its
// commands) and finds commands by id or by key sequence.
//
// Ownership: the container owns its commands and deletes them with
// itself, after the manager has let them go. GUI thread only.

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QObject>

#include <memory>

class QAction;

namespace krel {

class Command;
class CommandManager;

class CommandContainer : public QObject
{
    Q_OBJECT
public:
    CommandContainer(QObject* parent, const QByteArray& name);
    ~CommandContainer() override;

    // Binds to the application's command manager, which registers every
    // command already in the table.
    void init();
    // Binds to the given manager; `init` passes the application's.
    void init(CommandManager* manager);

    const QHash<QByteArray, Command*>& commands() const;
    // Replaces the entry of the same id; the earlier command stays alive.
    void addCommand(Command* command);
    void addAction(QAction* action);
    Command* createCommand(const QByteArray& id);
    Command* findCommand(const QByteArray& id) const;
    QAction* actionForCommandId(const QByteArray& id) const;
    // Null for an empty sequence or one no command holds.
    Command* commandForSequence(const QKeySequence& sequence) const;
    CommandManager* manager() const;
    QByteArray description() const;

private:
    void adopt(Command* command);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
