#pragma once
// Closes the active graph session.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CloseGraph : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CloseGraph(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
