#pragma once
// Shows a new quick-start walkthrough each time; it deletes itself when
// closed.

#include "studio/commands/command.h"

namespace krel::standard {

class ShowQuickstartCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit ShowQuickstartCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
