#pragma once
// Registers the checkable id of snapping blocks to the grid; nothing reads
// its check state yet and running it changes nothing.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class SnapBlockToGrid : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SnapBlockToGrid(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
