#pragma once
// Opens a new user-parameter window for the active graph each time.

#include "studio/commands/command.h"

namespace krel::standard {

class EditUserParameters : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit EditUserParameters(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
