/*
 * Binds the shrink command to its id and hands execution to the shared selection step with grow
 * set to false, so it keeps no selection logic or state of its own.
 */
#include "plugins/standard/commands/selection/component_shrink_selection.h"

#include "plugins/standard/commands/selection/component_selection_step.h"

namespace krel::standard {

const QByteArray ComponentShrinkSelection::IdType =
    QByteArrayLiteral("krel.plugin.command.scene.component_select_shrink");

ComponentShrinkSelection::ComponentShrinkSelection(CommandContainer* container)
    : Command(container, IdType, GraphActive)
{
}

Command::Result ComponentShrinkSelection::execute(const CommandContext& context) const
{
    return stepComponentSelection(context, false);
}

} // namespace krel::standard
