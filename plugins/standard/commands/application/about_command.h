#pragma once
// Opens a new about window each time; the window deletes itself when closed.

#include "studio/commands/command.h"

namespace krel::standard {

class AboutCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit AboutCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
