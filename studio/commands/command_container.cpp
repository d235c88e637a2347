#include "studio/commands/command_container.h"

#include "studio/commands/command.h"
#include "studio/commands/command_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QCoreApplication>

namespace krel {

CommandContainer::CommandContainer(QObject* parent, const QByteArray& name) : QObject(parent), m_name(name) {}

CommandContainer::~CommandContainer()
{
    qDeleteAll(m_commands);
}

void CommandContainer::init()
{
    // The application object owns the command manager as a child.
    if (QCoreApplication* app = QCoreApplication::instance())
        m_manager = app->findChild<CommandManager*>(QString(), Qt::FindDirectChildrenOnly);
}

QHash<QByteArray, Command*> CommandContainer::commands() const
{
    return m_commands;
}

void CommandContainer::addCommand(Command* command)
{
    if (command)
        m_commands.insert(command->id(), command);
}

Command* CommandContainer::createCommand(const QByteArray& id)
{
    PluginFactory* factory = PluginFactory::current();
    Command* command = factory ? factory->createCommand(this, id) : nullptr;
    if (command)
        addCommand(command);
    return command;
}

Command* CommandContainer::findCommand(const QByteArray& id) const
{
    return m_commands.value(id, nullptr);
}

QAction* CommandContainer::actionForCommandId(const QByteArray& id) const
{
    Command* command = findCommand(id);
    return command ? command->action() : nullptr;
}

Command* CommandContainer::commandForSequence(const QKeySequence& sequence) const
{
    if (sequence.isEmpty())
        return nullptr;
    for (Command* command : m_commands) {
        if (command->action()->shortcuts().contains(sequence))
            return command;
    }
    return nullptr;
}

CommandManager* CommandContainer::manager() const
{
    return m_manager;
}

QByteArray CommandContainer::description() const
{
    return m_name;
}

} // namespace krel
