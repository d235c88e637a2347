#pragma once
// Select all, select inverse and deselect all at the current selection
// level: the pixel selection of the scene, the layers, or the components
// of the selected vector layers. Each builds a new selection for the mode
// and replaces the current one with it.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class ComponentSelectionCommand : public Command
{
    Q_OBJECT
public:
    enum Action : int { SelectAll, SelectInverse, DeselectAll };
    ComponentSelectionCommand(CommandContainer* container, const QByteArray& id, Action action);
    int execute(const CommandContext& context) const override;

private:
    Action m_action;
};

class ComponentSelectAll : public ComponentSelectionCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentSelectAll(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class ComponentSelectInverse : public ComponentSelectionCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentSelectInverse(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class ComponentDeselectAll : public ComponentSelectionCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentDeselectAll(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

} // namespace krel::standard
