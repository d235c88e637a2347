/*
 * Moves layer pivots to the middle of their content in two steps: it first collects a target point
 * for each selected layer that has content, then writes the points to the anchor parameter inside
 * one capture. The selection comes from the active viewport, not from the context passed in.
 */
#include "plugins/standard/commands/layers/center_layer_pivot_command.h"

#include "plugins/standard/commands/layers/layer_placement.h"

#include "studio/commands/undo_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

namespace krel::standard {

const QByteArray CenterLayerPivotCommand::IdType = QByteArrayLiteral("krel.plugin.command.layer.center_pivot");

CenterLayerPivotCommand::CenterLayerPivotCommand(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

Command::Result CenterLayerPivotCommand::execute(const CommandContext&) const
{
    ViewportController* viewport = arrangementViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return Stopped;
    const unsigned int channel = viewport->sceneChannel();
    struct Target
    {
        Layer* layer;
        point_d centre;
    };
    // Everything is measured before the first write, so no centre is computed from a pivot this
    // run has already changed.
    QList<Target> targets;
    QList<Node*> captured;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        Layer* layer = cache->layerNode();
        const bounds_d b = cache->familyBounds(channel);
        // Without content there is no centre: the pivot stays.
        if (!layer || !b.isValid())
            continue;
        // Half the extent is added to the lower edge: x from 20 to 60 gives 20 + 40 * 0.5 = 40.
        targets.append({layer, point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5)});
        captured.append(layer);
    }
    if (targets.isEmpty())
        return Stopped;

    // The moved pivots are one undo step, as aligning is.
    UndoManager* undo = UndoManager::current();
    // With no targets the command has already stopped, so an empty capture is never opened.
    if (undo)
        undo->startParameterCapture(captured);
    for (const Target& t : qAsConst(targets))
        t.layer->setParameterValue(Layer::AnchorParameter, QVariant::fromValue(t.centre));
    if (undo)
        undo->endCapture();
    return Acted;
}

} // namespace krel::standard
