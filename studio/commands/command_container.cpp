/*
 * Keeps two records of its commands: a table by id for lookup, and a list of all it must delete. A
 * new command enters both and is then registered with the manager, if one is bound; commands added
 * earlier are registered when init binds it. Deleting a command elsewhere removes it from both
 * through its destroyed signal. Destruction runs the other way: deregister first, then delete.
 */
#include "studio/commands/command_container.h"

#include "studio/commands/command.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/plugins/plugin_factory.h"

#include <QDebug>

namespace krel {

struct CommandContainer::Impl
{
    QHash<QByteArray, Command*> commands;
    QByteArray name;
    CommandManager* manager = nullptr;
    // Every command the container made or was given, including those a
    // later command of the same id displaced from the table: the container
    // owns them all.
    QList<Command*> owned;
};

CommandContainer::CommandContainer(QObject* parent, const QByteArray& name)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->name = name;
}

CommandContainer::~CommandContainer()
{
    if (d->manager) {
        d->manager->removeContainer(this);
        // A command displaced from the table by one of the same id stays
        // registered; it must not outlive its registration.
        for (Command* command : qAsConst(d->owned))
            if (d->commands.value(command->id()) != command)
                d->manager->deregisterCommand(command);
    }
    // Works on a copy with both members emptied, because each deletion calls back: the destroyed
    // handler edits the list, and the command's destructor looks itself up in the table.
    const QList<Command*> owned = d->owned;
    d->owned.clear();
    d->commands.clear();
    qDeleteAll(owned);
}

void CommandContainer::init()
{
    init(core::commands());
}

void CommandContainer::init(CommandManager* manager)
{
    d->manager = manager;
    if (manager)
        manager->addContainer(this);
}

const QHash<QByteArray, Command*>& CommandContainer::commands() const { return d->commands; }

void CommandContainer::addCommand(Command* command)
{
    if (!command)
        return;
    // A command displaced here loses only its table entry; it stays in the owned list and
    // registered with the manager.
    d->commands.insert(command->id(), command);
    adopt(command);
    if (d->manager)
        d->manager->registerCommand(command);
}

// Needs no registration: a wrapped action is SelfManaged, a mode for which the manager keeps no
// list.
void CommandContainer::addAction(QAction* action)
{
    auto* command = new Command(this, action, nullptr);
    d->commands.insert(command->id(), command);
    adopt(command);
}

void CommandContainer::adopt(Command* command)
{
    // Adding the same command twice must not list it twice, or the destructor would delete it
    // twice.
    if (d->owned.contains(command))
        return;
    d->owned.append(command);
    // Whoever deletes a command itself leaves no dangling entry behind.
    connect(command, &QObject::destroyed, this, [this, command] {
        // By the time destroyed is sent the Command part is gone, so the entry is found by
        // comparing pointers and not by asking for the id.
        d->owned.removeAll(command);
        for (auto it = d->commands.begin(); it != d->commands.end();) {
            if (it.value() == command)
                it = d->commands.erase(it);
            else
                ++it;
        }
    });
}

Command* CommandContainer::createCommand(const QByteArray& id)
{
    PluginFactory* registry = PluginFactory::current();
    Command* command = registry ? registry->createCommand(this, id) : nullptr;
    if (command) {
        // Runs before registration, so that a type, option group or mode-related setting made in
        // init is already there when the manager reads it.
        command->init();
        addCommand(command);
    }
    return command;
}

Command* CommandContainer::findCommand(const QByteArray& id) const { return d->commands.value(id, nullptr); }

QAction* CommandContainer::actionForCommandId(const QByteArray& id) const
{
    Command* command = findCommand(id);
    return command ? command->action() : nullptr;
}

Command* CommandContainer::commandForSequence(const QKeySequence& sequence) const
{
    if (sequence.isEmpty())
        return nullptr;
    // The table is a hash, so if several commands hold the sequence, which one is found is not
    // defined.
    for (auto it = d->commands.constBegin(); it != d->commands.constEnd(); ++it) {
        Command* command = it.value();
        if (!command || !command->action())
            continue;
        if (command->action()->shortcuts().contains(sequence)) {
            qCDebug(lcCommands).noquote() << command->shortcut().toString() + QStringLiteral("  ")
                                                 + QString::fromLatin1(command->id());
            return command;
        }
    }
    return nullptr;
}

CommandManager* CommandContainer::manager() const { return d->manager; }
QByteArray CommandContainer::description() const { return d->name; }

} // namespace krel
