/*
 * Steps the undo stack one way, fixed at construction by the direction. Execute takes the stack
 * from the command context, whereas the enabled state is worked out from the current UndoManager
 * whenever its changed signal arrives.
 */
#include "plugins/standard/commands/graph/undo_step_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"

namespace krel::standard {

UndoStepCommand::UndoStepCommand(CommandContainer* container, const QByteArray& id, Direction direction)
    : Command(container, id, SelfManaged), m_direction(direction)
{
    if (UndoManager* undo = UndoManager::current())
        connect(undo, &UndoManager::changed, this, &UndoStepCommand::undoUpdated);
    // Sets the first enabled state, since the signal reports only later changes.
    undoUpdated();
}

Command::Result UndoStepCommand::execute(const CommandContext& context) const
{
    if (UndoManager* undo = commandUndo(context)) {
        if (m_direction == Direction::Back)
            undo->undo();
        else
            undo->redo();
    }
    return Acted;
}

void UndoStepCommand::undoUpdated()
{
    UndoManager* undo = UndoManager::current();
    // Without a manager the command is disabled, and the null test keeps canUndo and canRedo from
    // being called.
    setIsEnabled(undo && (m_direction == Direction::Back ? undo->canUndo() : undo->canRedo()));
}

QByteArray UndoStepCommand::idOf(Direction direction)
{
    return direction == Direction::Back ? QByteArrayLiteral("krel.plugin.command.undo.do_undo")
                                        : QByteArrayLiteral("krel.plugin.command.undo.do_redo");
}

} // namespace krel::standard
