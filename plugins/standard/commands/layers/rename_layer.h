#pragma once
// Renames the layers of the selected scene nodes through a text prompt.
// The prompt answers later, so the layers are held by address and found
// again when the user confirms.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class RenameLayer : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit RenameLayer(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
