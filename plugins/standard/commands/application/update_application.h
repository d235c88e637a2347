#pragma once
// Hands an update request to the application's update checker, which asks
// the platform updater.

#include "studio/commands/command.h"

namespace krel::standard {

class UpdateApplication : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit UpdateApplication(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
