/*
 * Passes the quit request to the running KrelCore instance. Without an instance nothing happens,
 * and the command still reports Acted.
 */
#include "plugins/standard/commands/application/quit_application.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"

namespace krel::standard {

const QByteArray QuitApplication::IdType = QByteArrayLiteral("krel.plugin.command.quit_application");

QuitApplication::QuitApplication(CommandContainer* container) : Command(container, IdType, Always)
{
}

Command::Result QuitApplication::execute(const CommandContext&) const
{
    if (KrelCore* core = KrelCore::instance())
        core->quitApplication();
    return Acted;
}

} // namespace krel::standard
