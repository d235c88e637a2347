#pragma once
// Sends the selected components of each selected vector layer to a new
// layer: an extract node appended on the source layer feeds, through its
// extracted-graphic port, a null vector node in a new layer placed and set
// up like the source layer; one undo step "Extract".
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::shapes {

class ExtractComponentCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit ExtractComponentCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::shapes
