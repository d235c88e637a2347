#pragma once
// Deletes the layers of the selected nodes (a node inside a layer stands
// for its layer) with their families, as one undo step.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class DeleteNodes : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DeleteNodes(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
