// Localization::localizeCommand lives with the commands: the localisation
// service sits below them and knows a command only by name.

#include "studio/commands/command.h"
#include "studio/core/localization.h"

namespace krel {

void Localization::localizeCommand(Command* command, const QByteArray& id) const
{
    if (command)
        localizeAction(command->action(), id);
}

} // namespace krel
