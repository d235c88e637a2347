#pragma once
// What stands in for a command whose plug-in is missing: running it only
// says so.

#include "studio/commands/command.h"

namespace krel {

class DefaultCommand : public Command
{
    Q_OBJECT
public:
    DefaultCommand(CommandContainer* container, const QByteArray& id)
        : Command(container, id, Always, nullptr)
    {
    }

    Result execute(const CommandContext& context) const override;
};

} // namespace krel
