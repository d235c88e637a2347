#pragma once
// Opens a panel by id: docked in the main window ("insert" present) or in
// a floating window of its own sized by "dimensions". Each run makes a new
// panel. The windows are the GUI's, reached through the hooks it installs
// (`Command::installGuiHooks`).

#include "studio/commands/command.h"

namespace krel {

class CreatePanelCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    CreatePanelCommand(CommandContainer* container, const QByteArray& id);

    // 0 without "panelId", else 2.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel
