/*
 * Logs the call, then casts the context's panel to GraphPanel and has it frame its selection. A
 * null or different panel fails the cast, so nothing is framed, but the result is still Acted.
 */
#include "plugins/standard/commands/graph/frame_selected_blocks.h"

#include "plugins/standard/panels/graph_panel.h"

#include "studio/core/logging.h"

namespace krel::standard {

const QByteArray FrameSelectedBlocks::IdType = QByteArrayLiteral("krel.plugin.command.graph.frame_selected_blocks");

FrameSelectedBlocks::FrameSelectedBlocks(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result FrameSelectedBlocks::execute(const CommandContext& context) const
{
    qCDebug(lcCommands) << "Frame blocks";
    if (auto* panel = qobject_cast<GraphPanel*>(context.panel))
        panel->frameSelected();
    return Acted;
}

} // namespace krel::standard
