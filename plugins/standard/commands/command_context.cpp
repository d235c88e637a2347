#include "plugins/standard/commands/command_context.h"

#include "studio/commands/command.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

namespace krel::standard {

SelectionManager* commandSelection(const CommandContext& context)
{
    if (context.selection)
        return context.selection;
    return core::selection();
}

QList<Node*> commandNodeSelection(const CommandContext& context)
{
    SelectionManager* selection = commandSelection(context);
    return selection ? selection->currentNodeSelection() : QList<Node*>();
}

UndoManager* commandUndo(const CommandContext& context)
{
    return context.undo ? context.undo : UndoManager::current();
}

} // namespace krel::standard
