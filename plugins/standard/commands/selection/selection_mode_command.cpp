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
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::selectionModeChanged, this,
                &SelectionModeCommand::selectionModeChanged);
}

int SelectionModeCommand::execute(const CommandContext& context) const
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

#define KREL_SELECTION_MODE_COMMAND(Class, id, component)                                                          \
    const QByteArray Class::IdType = QByteArrayLiteral(id);                                                       \
    Class::Class(CommandContainer* container) : SelectionModeCommand(container, IdType, component) {}              \
    Command* Class::create(CommandContainer* container) { return new Class(container); }

KREL_SELECTION_MODE_COMMAND(LayerModeCommand, "krel.plugin.command.viewport.select_layer_mode", LayerComponent)
KREL_SELECTION_MODE_COMMAND(PointModeCommand, "krel.plugin.command.viewport.select_point_mode", PointComponent)
KREL_SELECTION_MODE_COMMAND(SpanModeCommand, "krel.plugin.command.viewport.select_span_mode", SpanComponent)
KREL_SELECTION_MODE_COMMAND(SegmentModeCommand, "krel.plugin.command.viewport.select_segment_mode", SegmentComponent)
KREL_SELECTION_MODE_COMMAND(PathModeCommand, "krel.plugin.command.viewport.select_path_mode", PathComponent)

#undef KREL_SELECTION_MODE_COMMAND

} // namespace krel::standard
