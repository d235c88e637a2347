#include "plugins/standard/commands/command_context.h"

#include "studio/commands/command.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"

namespace krel {

KrelCore* commandCore(const CommandContext& context)
{
    return context.core ? context.core : KrelCore::instance();
}

SelectionManager* commandSelection(const CommandContext& context)
{
    if (context.selection)
        return context.selection;
    KrelCore* core = commandCore(context);
    return core ? core->selection() : nullptr;
}

QList<Node*> commandNodeSelection(const CommandContext& context)
{
    SelectionManager* selection = commandSelection(context);
    return selection ? selection->currentNodeSelection() : QList<Node*>();
}

UndoManager* commandUndo(const CommandContext& context)
{
    KrelCore* core = commandCore(context);
    return core ? core->undo() : nullptr;
}

} // namespace krel
