/*
 * Casts the context's panel to GraphPanel and calls frameAll on it. A null or different panel
 * fails the cast and is passed over, still with Acted.
 */
#include "plugins/standard/commands/graph/frame_all_blocks.h"

#include "plugins/standard/panels/graph_panel.h"

namespace krel::standard {

const QByteArray FrameAllBlocks::IdType = QByteArrayLiteral("krel.plugin.command.graph.frame_all_blocks");

FrameAllBlocks::FrameAllBlocks(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

Command::Result FrameAllBlocks::execute(const CommandContext& context) const
{
    if (auto* panel = qobject_cast<GraphPanel*>(context.panel))
        panel->frameAll();
    return Acted;
}

} // namespace krel::standard
