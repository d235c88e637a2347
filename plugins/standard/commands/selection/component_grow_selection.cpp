/*
 * Forwards the command to stepComponentSelection, which does the selection work.
 */
#include "plugins/standard/commands/selection/component_grow_selection.h"

#include "plugins/standard/commands/selection/component_selection_step.h"

namespace krel::standard {

const QByteArray ComponentGrowSelection::IdType = QByteArrayLiteral("krel.plugin.command.scene.component_select_grow");

ComponentGrowSelection::ComponentGrowSelection(CommandContainer* container) : Command(container, IdType, GraphActive)
{
}

Command::Result ComponentGrowSelection::execute(const CommandContext& context) const
{
    // The flag sets the direction of the shared step: true grows the selection. The context is
    // passed on unchanged.
    return stepComponentSelection(context, true);
}

} // namespace krel::standard
