/*
 * Collects the selected layers that have children, records the children's order, reparents them to
 * each layer's own parent and then deletes the emptied layers. The steps depend on that order: the
 * capture must know the children before they move, and they must be out before their old parent is
 * deleted.
 */
#include "plugins/standard/commands/layers/explode_layer_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/layer_order_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray ExplodeLayerCommand::IdType = QByteArrayLiteral("krel.plugin.command.layer.explode");

ExplodeLayerCommand::ExplodeLayerCommand(CommandContainer* container) : Command(container, IdType, LayerSelection) {}

Command::Result ExplodeLayerCommand::execute(const CommandContext& context) const
{
    // Only a layer with children explodes: one without them has nothing to
    // hand on, and exploding it would only delete its own content.
    QList<Layer*> layers;
    for (Layer* layer : Layer::layersUsedInList(commandNodeSelection(context)))
        if (layer && !layer->children().isEmpty())
            layers.append(layer);
    if (layers.isEmpty())
        return Stopped;
    UndoManager* undo = commandUndo(context);
    if (undo)
        undo->startGroup(QStringLiteral("Explode"));
    // Gathered in full before any move, because reparenting changes the lists being read.
    QList<Layer*> children;
    for (Layer* layer : layers)
        for (Layer* child : layer->children())
            children.append(child);

    if (undo)
        undo->startCapture(new LayerOrderUndo(children));
    for (Layer* layer : layers) {
        // Read at this point, not from the list above, so nested selections work: if an inner
        // layer was exploded first, its children now sit in the outer one and move up again with
        // it. The local copy keeps the loop steady while children leave.
        const QVector<Layer*> own = layer->children();
        for (int i = own.size() - 1; i >= 0; --i)
            own[i]->setParentLayer(layer->parentLayer(), -1);
    }
    if (undo)
        undo->endCapture();
    GraphUtils::deleteNodes(Layer::layersToNodes(layers));
    if (undo)
        undo->endGroup();
    return Acted;
}

} // namespace krel::standard
