/*
 * Gives Command the id and the ProjectOpen condition, then makes the action checkable if there is
 * one. Execute ignores its context and just reports Acted.
 */
#include "plugins/standard/commands/graph/snap_block_to_grid.h"

#include <QAction>

namespace krel::standard {

const QByteArray SnapBlockToGrid::IdType = QByteArrayLiteral("krel.plugin.command.graph.snap_block_to_grid");

SnapBlockToGrid::SnapBlockToGrid(CommandContainer* container) : Command(container, IdType, ProjectOpen)
{
    if (QAction* a = action())
        a->setCheckable(true);
}

Command::Result SnapBlockToGrid::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    return Acted;
}

} // namespace krel::standard
