/*
 * Forwards the request to the update checker owned by the running core. If the core or its checker
 * is missing, nothing is requested, yet the command still reports Acted.
 */
#include "plugins/standard/commands/application/update_application.h"

#include "studio/gui/krel_core.h"
#include "studio/core/update_checker.h"

namespace krel::standard {

const QByteArray UpdateApplication::IdType = QByteArrayLiteral("krel.plugin.command.update_application");

UpdateApplication::UpdateApplication(CommandContainer* container) : Command(container, IdType, Always) {}

Command::Result UpdateApplication::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    if (KrelCore* core = KrelCore::instance())
        if (UpdateChecker* checker = core->updateChecker())
            checker->update();
    return Acted;
}

} // namespace krel::standard
