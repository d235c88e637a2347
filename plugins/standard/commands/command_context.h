#pragma once
// What the standard commands read from their context: a command run by the
// manager carries the services, a command run from code may carry none, and
// then the installed ones answer.
//
// GUI thread only.

#include <QList>

namespace krel {

class Node;
class SelectionManager;
class UndoManager;
struct CommandContext;
} // namespace krel

namespace krel::standard {

// The context's selection manager, else the installed one.
SelectionManager* commandSelection(const CommandContext& context);
// The selected nodes; empty without a selection manager.
QList<Node*> commandNodeSelection(const CommandContext& context);
// The context's undo manager, else the installed one.
UndoManager* commandUndo(const CommandContext& context);
// The layers of the selected nodes, as nodes, for a command that removes
// them: the undo manager has stored the selection by then, so that undoing
// brings it back.
QList<Node*> selectedLayersToRemove(const CommandContext& context);

} // namespace krel::standard
