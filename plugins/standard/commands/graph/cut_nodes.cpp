#include "plugins/standard/commands/graph/cut_nodes.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/undo_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray CutNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.cut_nodes");

CutNodes::CutNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result CutNodes::execute(const CommandContext& context) const
{
    const QList<Node*> selected = commandNodeSelection(context);
    if (UndoManager* undo = commandUndo(context))
        undo->storeSelection();
    const QList<Node*> layers = Layer::layersToNodes(Layer::layersUsedInList(selected));
    // An empty list would make the clipboard take the whole selection.
    if (layers.isEmpty())
        return Stopped;
    GraphUtils::copyNodes(layers);
    GraphUtils::deleteNodes(Layer::layersToNodes(Layer::layersUsedInList(selected)));
    return Acted;
}

} // namespace krel::standard
