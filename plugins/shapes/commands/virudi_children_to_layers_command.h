#pragma once
// Turns every child graphic of each selected vector object into a layer of
// its own holding the child, placed by its transform, as a fixed graphic;
// the layers are named after the source layer and numbered from 1. One
// undo step "Virudi Children to Layers".
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::shapes {

class VirudiChildrenToLayersCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit VirudiChildrenToLayersCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::shapes
