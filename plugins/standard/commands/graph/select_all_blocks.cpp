/*
 * Gives Command the id and the GraphActive condition; execute ignores its context and reports
 * Acted without touching graph or selection.
 */
#include "plugins/standard/commands/graph/select_all_blocks.h"

namespace krel::standard {

const QByteArray SelectAllBlocks::IdType = QByteArrayLiteral("krel.plugin.command.graph.select_all_blocks");

SelectAllBlocks::SelectAllBlocks(CommandContainer* container) : Command(container, IdType, GraphActive) {}

Command::Result SelectAllBlocks::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    return Acted;
}

} // namespace krel::standard
