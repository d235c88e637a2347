/*
 * Hands the bolt type fixed at construction to the scene helper and answers Acted without looking
 * at what the helper did, so a caller cannot tell an empty selection apart.
 */
#include "studio/commands/attach_bolt_command.h"

#include "studio/commands/graph_utils.h"

namespace krel {

const QByteArray AttachBoltCommand::IdType = QByteArrayLiteral("krel.plugin.command.attach_bolt");

AttachBoltCommand::AttachBoltCommand(CommandContainer* container, const QByteArray& id, const QByteArray& boltType)
    : Command(container, id, SceneNodeSelection, nullptr), m_boltType(boltType)
{
}

Command::Result AttachBoltCommand::execute(const CommandContext&) const
{
    GraphUtils::addBoltToScene(m_boltType, true, true, {});
    return Acted;
}

} // namespace krel
