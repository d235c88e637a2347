/*
 * Adds nodes of one kind through a graph builder made afresh for each run, so the command keeps
 * only the node type between runs.
 */
#include "studio/commands/append_node_command.h"

#include "studio/commands/graph_builder.h"
#include "studio/graph/node.h"

namespace krel {

AppendNodeCommand::AppendNodeCommand(CommandContainer* container, const QByteArray& id,
                                     const QByteArray& nodeType, EnableMode mode, int component)
    : Command(container, id, mode, nullptr), m_nodeType(nodeType)
{
    setComponent(component);
}

Command::Result AppendNodeCommand::execute(const CommandContext&) const
{
    GraphBuilder builder(nullptr, GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                      | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
    builder.addNode(m_nodeType);
    const QList<Node*> added = builder.addedNodes();
    // Every added node gets its own set-up before finalize ends the build; the order of these two
    // steps matters to whoever extends initAfterUserAdded.
    for (Node* node : added)
        node->initAfterUserAdded();
    builder.finalize();
    return Acted;
}

} // namespace krel
