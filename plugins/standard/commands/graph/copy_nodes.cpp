/*
 * Widens the node selection to the layers it touches and copies those layers as nodes.
 */
#include "plugins/standard/commands/graph/copy_nodes.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray CopyNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.copy_nodes");

CopyNodes::CopyNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result CopyNodes::execute(const CommandContext& context) const
{
    const QList<Node*> nodes = Layer::layersToNodes(Layer::layersUsedInList(commandNodeSelection(context)));
    // With nothing selected the copy is not attempted, so the command leaves the clipboard as it
    // was.
    if (!nodes.isEmpty())
        GraphUtils::copyNodes(nodes);
    return Acted;
}

} // namespace krel::standard
