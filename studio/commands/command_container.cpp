#include "studio/commands/command_container.h"

#include "studio/commands/command.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/core/krel_core.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>

namespace krel {

CommandContainer::CommandContainer(QObject* parent, const QByteArray& id) : QObject(parent), m_id(id)
{
    setObjectName(QString::fromLatin1(id));
}

void CommandContainer::init()
{
    if (KrelCore* core = KrelCore::instance())
        if (CommandManager* commands = core->commands())
            commands->addContainer(this);
}

QAction* CommandContainer::actionForCommandId(const QByteArray& id) const
{
    for (const QPointer<Command>& command : m_commands)
        if (command && command->id() == id)
            return command->action();
    return nullptr;
}

Command* CommandContainer::createCommand(const QByteArray& id)
{
    PluginFactory* plugins = PluginFactory::current();
    Command* command = plugins ? plugins->createCommand(this, id) : nullptr;
    if (!command)
        return nullptr;
    if (!command->parent())
        command->setParent(this);
    if (Localization* localization = core::localization())
        localization->localizeCommand(command, id);
    m_commands.append(command);
    return command;
}

Command* CommandContainer::commandForSequence(const QKeySequence& sequence) const
{
    if (sequence.isEmpty())
        return nullptr;
    for (const QPointer<Command>& command : m_commands) {
        if (command && command->action() && command->action()->shortcuts().contains(sequence))
            return command;
    }
    return nullptr;
}

} // namespace krel
