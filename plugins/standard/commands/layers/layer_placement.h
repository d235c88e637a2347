#pragma once
// What aligning and distributing layers share: the active viewport they
// read the selection of, the command that arranges its selected layers, the
// bounds union they measure with, and moving a layer by an offset given in
// scene space.
//
// GUI thread only.

#include "studio/commands/command.h"

#include "kernel/geometry/primitives.h"

namespace krel {
class LayerCache;
class UberSelectionLayer;
class ViewportController;
} // namespace krel

namespace krel::standard {

// Every bounds query of alignment and distribution reads this channel.
constexpr unsigned int ArrangementChannel = 1;

// The program's active viewport; null when there is none.
ViewportController* arrangementViewport();
// That viewport's selection layer, whose selected layers are arranged;
// null without a viewport.
UberSelectionLayer* arrangementSelection();

// A command that arranges the selected layers of the active viewport as its
// "mode" argument says; without a viewport it stops.
class LayerArrangementCommand : public Command
{
public:
    LayerArrangementCommand(const QByteArray& id, CommandContainer* container);

    Result execute(const CommandContext& context) const override;

protected:
    // Arranges the layers selected in `selection`; `mode` is the argument.
    virtual Result arrange(UberSelectionLayer& selection, int mode, const CommandContext& context) const = 0;
};

// Grows r over both corners of b, also when b's corners are swapped.
void uniteLayerBounds(bounds_d& r, const bounds_d& b);

// Moves the cache's layer by (dx, dy) in scene space: the offset goes into
// the layer's own frame through the inverse of the linear part of its
// global transform, and the new position is written to the position
// parameter as a point. A layer whose transform has no inverse (a zero
// scale) cannot be placed by an offset and stays where it is, as does a
// layer asked to move by nothing, so its stored position is not rounded
// anew.
void moveLayerInScene(LayerCache* cache, double dx, double dy);

} // namespace krel::standard
