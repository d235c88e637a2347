#include "plugins/standard/commands/graph/delete_nodes.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/commands/undo_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray DeleteNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.delete_nodes");

DeleteNodes::DeleteNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result DeleteNodes::execute(const CommandContext& context) const
{
    const QList<Node*> nodes = commandNodeSelection(context);
    if (UndoManager* undo = commandUndo(context))
        undo->storeSelection();
    GraphUtils::deleteNodes(Layer::layersToNodes(Layer::layersUsedInList(nodes)));
    return Acted;
}

} // namespace krel::standard
