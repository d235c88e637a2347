/*
 * Lets GraphUtils do the grouping and then makes the resulting layer the selection.
 */
#include "plugins/standard/commands/layers/group_layers_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray GroupLayersCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.group_layers");

GroupLayersCommand::GroupLayersCommand(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result GroupLayersCommand::execute(const CommandContext& context) const
{
    // groupNodes receives nothing from the context, which here serves only to find the selection
    // manager. When no group comes back, the selection is left as it was.
    if (Layer* group = GraphUtils::groupNodes())
        if (SelectionManager* selection = commandSelection(context))
            selection->setSelection(group, SelectionReplace, 0);
    return Acted;
}

} // namespace krel::standard
