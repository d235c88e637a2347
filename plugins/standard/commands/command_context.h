#pragma once
// What the standard commands read from their context: a command run by the
// manager carries the core and its selection, a command run from code may
// carry neither, and then the program's own core answers.
//
// GUI thread only.

#include <QList>

namespace krel {
class KrelCore;
class Node;
class SelectionManager;
class UndoManager;
struct CommandContext;
} // namespace krel

namespace krel::standard {

// The context's core, else the program's; null when there is none.
KrelCore* commandCore(const CommandContext& context);
// The context's selection manager, else the core's.
SelectionManager* commandSelection(const CommandContext& context);
// The selected nodes; empty without a selection manager.
QList<Node*> commandNodeSelection(const CommandContext& context);
// The core's undo manager.
UndoManager* commandUndo(const CommandContext& context);

} // namespace krel::standard
