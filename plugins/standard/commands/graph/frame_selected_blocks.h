#pragma once
// Fits the graph panel the command runs from to its selected blocks.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class FrameSelectedBlocks : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit FrameSelectedBlocks(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
