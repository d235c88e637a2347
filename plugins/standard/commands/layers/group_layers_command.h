#pragma once
// Groups the selected nodes under a new layer, with the grouping's own
// undo record, and selects the group.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class GroupLayersCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit GroupLayersCommand(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
