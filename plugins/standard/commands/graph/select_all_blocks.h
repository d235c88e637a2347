#pragma once
// Registers the id of selecting every block of the open graph; running it
// changes nothing yet.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class SelectAllBlocks : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SelectAllBlocks(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
