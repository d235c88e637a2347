#pragma once
// Frames every block of the graph editor it was triggered in; from any
// other panel it does nothing.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class FrameAllBlocks : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit FrameAllBlocks(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
