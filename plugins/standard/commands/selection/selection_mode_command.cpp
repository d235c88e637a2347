/*
 * Ties one selection-mode action to the selection manager in both directions. Running the command
 * sets the mode; the manager's change signal comes back to the command, and if the new mode is its
 * own level it triggers its action, which runs the command once more with the mode already in
 * force.
 */
#include "plugins/standard/commands/selection/selection_mode_command.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"

namespace krel::standard {

const QByteArray SelectionModeCommand::OptionGroup = QByteArrayLiteral("krel.core.selection_mode");

SelectionModeCommand::SelectionModeCommand(CommandContainer* container, const QByteArray& id, Component component)
    : Command(container, id, Always), m_component(component)
{
    setType(Option);
    setOptionGroup(OptionGroup);
    // The link is made once, here, so the selection manager must exist before the command does;
    // without one the command can still set the mode but does not follow it.
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::selectionModeChanged, this,
                &SelectionModeCommand::selectionModeChanged);
}

Command::Result SelectionModeCommand::execute(const CommandContext& context) const
{
    if (SelectionManager* selection = commandSelection(context))
        selection->setSelectionMode(m_component);
    return Acted;
}

void SelectionModeCommand::selectionModeChanged(krel::Component mode)
{
    // Triggering runs execute again with the same mode, which the
    // selection manager does not signal, so this cannot loop.
    if (mode == m_component && action())
        action()->activate(QAction::Trigger);
}

QByteArray SelectionModeCommand::idOf(Component component)
{
    switch (component) {
    case LayerComponent:
        return QByteArrayLiteral("krel.plugin.command.viewport.select_layer_mode");
    case PointComponent:
        return QByteArrayLiteral("krel.plugin.command.viewport.select_point_mode");
    case SpanComponent:
        return QByteArrayLiteral("krel.plugin.command.viewport.select_span_mode");
    case SegmentComponent:
        return QByteArrayLiteral("krel.plugin.command.viewport.select_segment_mode");
    case PathComponent:
        return QByteArrayLiteral("krel.plugin.command.viewport.select_path_mode");
    // A component without a command of its own gets an empty id.
    default:
        return {};
    }
}

} // namespace krel::standard
