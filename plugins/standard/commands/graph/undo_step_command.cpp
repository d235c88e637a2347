#include "plugins/standard/commands/graph/undo_step_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"

namespace krel::standard {
namespace {

UndoManager* programUndo()
{
    return UndoManager::current();
}

} // namespace

const QByteArray DoUndo::IdType = QByteArrayLiteral("krel.plugin.command.undo.do_undo");

DoUndo::DoUndo(CommandContainer* container) : Command(container, IdType, SelfManaged)
{
    if (UndoManager* undo = programUndo())
        connect(undo, &UndoManager::changed, this, &DoUndo::undoUpdated);
    undoUpdated();
}

Command* DoUndo::create(CommandContainer* container)
{
    return new DoUndo(container);
}

int DoUndo::execute(const CommandContext& context) const
{
    if (UndoManager* undo = commandUndo(context))
        undo->undo();
    return Acted;
}

void DoUndo::undoUpdated()
{
    UndoManager* undo = programUndo();
    setIsEnabled(undo && undo->canUndo());
}

const QByteArray DoRedo::IdType = QByteArrayLiteral("krel.plugin.command.undo.do_redo");

DoRedo::DoRedo(CommandContainer* container) : Command(container, IdType, SelfManaged)
{
    if (UndoManager* undo = programUndo())
        connect(undo, &UndoManager::changed, this, &DoRedo::undoUpdated);
    undoUpdated();
}

Command* DoRedo::create(CommandContainer* container)
{
    return new DoRedo(container);
}

int DoRedo::execute(const CommandContext& context) const
{
    if (UndoManager* undo = commandUndo(context))
        undo->redo();
    return Acted;
}

void DoRedo::undoUpdated()
{
    UndoManager* undo = programUndo();
    setIsEnabled(undo && undo->canRedo());
}

} // namespace krel::standard
