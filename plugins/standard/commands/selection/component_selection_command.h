#pragma once
// Select all, select inverse and deselect all at the current selection
// level: the pixel selection of the scene, the layers, or the components
// of the selected vector layers. Each builds a new selection for the mode
// and replaces the current one with it.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/fixed_command.h"

namespace krel::standard {

class ComponentSelectionCommand : public Command
{
    Q_OBJECT
public:
    enum Action : int { SelectAll, SelectInverse, DeselectAll };
    ComponentSelectionCommand(CommandContainer* container, const QByteArray& id, Action action);
    static QByteArray idOf(Action action);
    Result execute(const CommandContext& context) const override;

private:
    Action m_action;
};

using ComponentSelectAll = FixedCommand<ComponentSelectionCommand, ComponentSelectionCommand::SelectAll>;
using ComponentSelectInverse = FixedCommand<ComponentSelectionCommand, ComponentSelectionCommand::SelectInverse>;
using ComponentDeselectAll = FixedCommand<ComponentSelectionCommand, ComponentSelectionCommand::DeselectAll>;

} // namespace krel::standard
