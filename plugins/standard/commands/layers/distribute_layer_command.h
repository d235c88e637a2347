#pragma once
// Spaces three or more layers selected in the active viewport evenly along
// one axis: with equal gaps between neighbours, or with equal steps between
// their centres. Layers are measured through their layer caches and moved
// through their position parameter, inside one parameter capture.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class DistributeLayerCommand : public Command
{
    Q_OBJECT
public:
    DistributeLayerCommand(const QByteArray& id, CommandContainer* container);

    // "mode" 4 spaces along x, 128 along y; "equal" true makes the gaps
    // between neighbours equal instead of the steps between centres.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
