#pragma once
// Closes the project, asking to save unsaved changes, and ends the
// application.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class QuitApplication : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit QuitApplication(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
