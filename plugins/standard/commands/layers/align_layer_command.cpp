/*
 * Aligns layers in two passes over the viewport's caches. The first unites the bounds of the given
 * layers into a reference rectangle and lists the layers for the undo capture; the second compares
 * each selected layer's bounds with that rectangle and moves it along one axis. The reference is
 * complete before the first move, so no layer is measured against a half-built one.
 */
#include "plugins/standard/commands/layers/align_layer_command.h"

#include "plugins/standard/commands/layers/layer_placement.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

namespace krel::standard {

Command::Result AlignLayerCommand::arrange(UberSelectionLayer& selection, int mode, const CommandContext&) const
{
    if (selection.nodes().isEmpty())
        return Stopped;
    return align(selection.selectedLayers(), QFlags<Qt::AlignmentFlag>(QFlag(mode))) ? Acted : Stopped;
}

// Changes nothing when it returns false; arrange() reports that as Stopped.
bool AlignLayerCommand::align(QList<Layer*> layers, QFlags<Qt::AlignmentFlag> mode) const
{
    if (layers.isEmpty())
        return false;
    ViewportController* viewport = arrangementViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    SceneCache* scene = selection ? selection->cache() : nullptr;
    if (!scene)
        return false;

    // One layer lines up with the scene, several with each other.
    bounds_d reference;
    if (layers.size() == 1)
        reference = viewport->sceneBounds();
    QList<Node*> captured;
    for (Layer* layer : qAsConst(layers)) {
        LayerCache* cache = scene->cacheForLayer(layer);
        if (!cache)
            continue;
        const bounds_d b = cache->globalFamilyBounds(ArrangementChannel);
        if (b.isValid())
            uniteLayerBounds(reference, b);
        captured.append(layer);
    }
    // Gives up only when neither axis has any extent: x from 10 to 10 with y from 0 to 50 still
    // passes.
    if (reference.x1 >= reference.x2 && reference.y1 >= reference.y2)
        return false;

    // The capture opens after the last early return, so each one started also reaches
    // endCapture().
    UndoManager* undo = UndoManager::current();
    if (undo)
        undo->startParameterCapture(captured);
    const double refCentreX = (reference.x2 - reference.x1) * 0.5 + reference.x1;
    const double refCentreY = (reference.y2 - reference.y1) * 0.5 + reference.y1;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        const bounds_d b = cache->globalBounds(ArrangementChannel);
        // A layer without content has no edge to line up.
        if (!b.isValid())
            continue;
        // The whole value is compared, so a combination such as left with top (33) matches no case
        // and moves nothing.
        switch (int(mode)) {
        case Qt::AlignLeft:
            moveLayerInScene(cache, b.x1 - reference.x1, 0.0);
            break;
        case Qt::AlignRight:
            moveLayerInScene(cache, b.x2 - reference.x2, 0.0);
            break;
        case Qt::AlignHCenter:
            // The offset is the present position minus the wanted one: a layer from 40 to 100
            // against a reference from 0 to 200 gives 70 - 100 = -30.
            moveLayerInScene(cache, (b.x2 - b.x1) * 0.5 + b.x1 - refCentreX, 0.0);
            break;
        case Qt::AlignTop:
            moveLayerInScene(cache, 0.0, b.y1 - reference.y1);
            break;
        case Qt::AlignBottom:
            moveLayerInScene(cache, 0.0, b.y2 - reference.y2);
            break;
        case Qt::AlignVCenter:
            moveLayerInScene(cache, 0.0, (b.y2 - b.y1) * 0.5 + b.y1 - refCentreY);
            break;
        default:
            break;
        }
    }
    if (undo)
        undo->endCapture();
    return true;
}

} // namespace krel::standard
