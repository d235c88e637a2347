/*
 * Logs a warning with the command's id, then leaves the result to the base class's execute, given
 * the same context.
 */
#include "studio/commands/default_command.h"

#include "studio/core/logging.h"

#include <QDebug>

namespace krel {

Command::Result DefaultCommand::execute(const CommandContext& context) const
{
    qCWarning(lcCommands).noquote() << QStringLiteral("Command: ") + QString::fromLatin1(id())
                                + QStringLiteral(" could not be loaded.");
    return Command::execute(context);
}

} // namespace krel
