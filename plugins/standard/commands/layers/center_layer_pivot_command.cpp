#include "plugins/standard/commands/layers/center_layer_pivot_command.h"

#include "plugins/standard/commands/layers/layer_placement.h"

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

int CenterLayerPivotCommand::execute(const CommandContext&) const
{
    ViewportController* viewport = arrangementViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return Stopped;
    const unsigned int channel = viewport->sceneChannel();
    int changed = 0;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        Layer* layer = cache->layerNode();
        const bounds_d b = cache->familyBounds(channel);
        // Without content there is no centre: the pivot stays.
        if (!layer || !b.isValid())
            continue;
        const point_d centre(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
        layer->setParameterValue(Layer::AnchorParameter, QVariant::fromValue(centre));
        ++changed;
    }
    return changed ? 2 : 0;
}

} // namespace krel::standard
