#pragma once
// Replaces the node chain of every layer that holds a selected node by one
// static node holding the chain's last evaluated result, so the layer no
// longer depends on its former inputs; one undo group "Bake".
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class BakeLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit BakeLayerCommand(CommandContainer* container);
    // Bakes every layer that holds a selected node, in one step "Bake".
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
