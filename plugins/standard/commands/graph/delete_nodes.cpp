/*
 * Hands the context's selection to selectedLayersToRemove, which yields the layers to go, and
 * passes these to GraphUtils::deleteNodes. The result is Acted whatever the selection held.
 */
#include "plugins/standard/commands/graph/delete_nodes.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/commands/graph_utils.h"

namespace krel::standard {

const QByteArray DeleteNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.delete_nodes");

DeleteNodes::DeleteNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result DeleteNodes::execute(const CommandContext& context) const
{
    GraphUtils::deleteNodes(selectedLayersToRemove(context));
    return Acted;
}

} // namespace krel::standard
