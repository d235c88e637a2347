/*
 * Resolves the services a command works with, preferring those in its context over the installed
 * ones. The node selection and the removal list are built on these lookups, so commands get the
 * same fallback.
 */
#include "plugins/standard/commands/command_context.h"

#include "studio/commands/command.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"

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

QList<Node*> selectedLayersToRemove(const CommandContext& context)
{
    const QList<Node*> selected = commandNodeSelection(context);
    // Storing the selection is skipped without an undo manager; the layers are returned all the
    // same.
    if (UndoManager* undo = commandUndo(context))
        undo->storeSelection();
    return Layer::layersToNodes(Layer::layersUsedInList(selected));
}

} // namespace krel::standard
