/*
 * Builds a UserParameterPanel on the graph that KrelCore holds at the moment of the call and shows
 * it. Without a core the panel gets a null graph. The command context plays no part in the choice.
 */
#include "plugins/standard/commands/graph/edit_user_parameters.h"

#include "plugins/standard/panels/user_parameter_panel.h"

#include "studio/gui/krel_core.h"
#include "studio/graph/graph.h"

namespace krel::standard {

const QByteArray EditUserParameters::IdType = QByteArrayLiteral("krel.plugin.command.graph.edit_user_parameters");

EditUserParameters::EditUserParameters(CommandContainer* container) : Command(container, IdType, GraphActive) {}

Command::Result EditUserParameters::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    KrelCore* core = KrelCore::instance();
    auto* window = new UserParameterPanel(core ? core->graph() : nullptr);
    window->show();
    return Acted;
}

} // namespace krel::standard
