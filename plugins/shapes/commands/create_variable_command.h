#pragma once
// Appends a create-variable node of one variable type (the "type" argument
// its registration stores) behind the render node of every selected vector
// layer and selects the new nodes; one undo step "Create Variable".
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::shapes {

class CreateVariableCommand : public Command
{
    Q_OBJECT
public:
    CreateVariableCommand(CommandContainer* container, const QByteArray& id);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::shapes
