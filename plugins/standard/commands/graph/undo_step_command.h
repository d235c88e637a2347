#pragma once
// Undo and redo of one step of the active graph's undo stack. The command
// manager leaves their enabled state to them: they follow the stack.
//
// GUI thread only.

#include "plugins/standard/commands/fixed_command.h"

namespace krel::standard {

// One step back or forward through the stack; enabled while the stack has
// a step that way.
class UndoStepCommand : public Command
{
    Q_OBJECT
public:
    enum class Direction { Back, Forward };
    static QByteArray idOf(Direction direction);

    Result execute(const CommandContext& context) const override;

public slots:
    void undoUpdated();

protected:
    UndoStepCommand(CommandContainer* container, const QByteArray& id, Direction direction);

private:
    Direction m_direction;
};

using DoUndo = FixedCommand<UndoStepCommand, UndoStepCommand::Direction::Back>;
using DoRedo = FixedCommand<UndoStepCommand, UndoStepCommand::Direction::Forward>;

} // namespace krel::standard
