#include "studio/commands/default_command.h"

#include <QDebug>

namespace krel {

int DefaultCommand::execute()
{
    qWarning().noquote() << QStringLiteral("Command: ") + QString::fromLatin1(id())
                                + QStringLiteral(" could not be loaded.");
    return Command::execute();
}

} // namespace krel
