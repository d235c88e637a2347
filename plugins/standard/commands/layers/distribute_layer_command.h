#pragma once
// Spaces three or more layers selected in the active viewport evenly along
// one axis: with equal gaps between neighbours, or with equal steps between
// their centres. Layers are measured through their layer caches and moved
// through their position parameter, inside one parameter capture.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/layers/layer_placement.h"

namespace krel::standard {

class DistributeLayerCommand : public LayerArrangementCommand
{
    Q_OBJECT
public:
    using LayerArrangementCommand::LayerArrangementCommand;

protected:
    // "mode" 4 spaces along x, 128 along y; "equal" true makes the gaps
    // between neighbours equal instead of the steps between centres.
    Result arrange(UberSelectionLayer& selection, int mode, const CommandContext& context) const override;
};

} // namespace krel::standard
