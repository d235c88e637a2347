/*
 * Copies the layers of the selected nodes, then deletes them.
 */
#include "plugins/standard/commands/graph/cut_nodes.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/graph_utils.h"

namespace krel::standard {

const QByteArray CutNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.cut_nodes");

CutNodes::CutNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result CutNodes::execute(const CommandContext& context) const
{
    const QList<Node*> layers = selectedLayersToRemove(context);
    // An empty list would make the clipboard take the whole selection.
    if (layers.isEmpty())
        return Stopped;
    // Copying has to come first, as it needs the nodes that the next call deletes. Both calls take
    // the same list, so what is removed is what was copied.
    GraphUtils::copyNodes(layers);
    GraphUtils::deleteNodes(layers);
    return Acted;
}

} // namespace krel::standard
