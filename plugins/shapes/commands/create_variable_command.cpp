/*
 * Walks the selected nodes, goes from each to its layer's render node, and appends a variable node
 * there if that node outputs a graphic. The undo group opens at the first such node rather than up
 * front, so a selection without vector layers leaves no empty step. The new nodes are gathered and
 * become the selection once the group is closed.
 */
#include "plugins/shapes/commands/create_variable_command.h"

#include "plugins/shapes/variables/create_variable_node.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"

namespace krel::shapes {

CreateVariableCommand::CreateVariableCommand(CommandContainer* container, const QByteArray& id)
    : Command(container, id, VirudiSelection)
{
}

Command::Result CreateVariableCommand::execute(const CommandContext& context) const
{
    SelectionManager* selection = context.selection ? context.selection : (core::selection());
    UndoManager* undo = UndoManager::current();
    if (!selection)
        return Stopped;
    const QVariant type = context.arguments.value(QStringLiteral("type"));
    const QList<Node*> chosen = selection->currentNodeSelection();
    QList<Node*> created;
    bool grouped = false;
    for (Node* node : chosen) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != DataGraphic)
            continue;
        // Every append records into the command's own step, which stays
        // open until the last one: the history gets one "Create Variable"
        // and each creation is recorded once.
        if (undo && !grouped) {
            undo->startGroup(QStringLiteral("Create Variable"));
            grouped = true;
        }
        Node* added = GraphBuilder::appendToNode(CreateVariableNode::IdType, render,
                                                 0x73 | GraphBuilder::NoUndoGroup | GraphBuilder::KeepUndoGroup,
                                                 {});
        // A failed append skips this layer only; the group stays open for the rest and is still
        // closed below.
        if (!added)
            continue;
        // The type is written after the node's own set-up, so the command's argument has the last
        // word.
        added->initAfterUserAdded();
        added->setParameterValue(4, type);
        created.append(added);
    }
    if (grouped)
        undo->endGroup();
    // If a vector layer was found under undo but every append failed, the list is empty and the
    // selection is cleared. With no vector layer at all, the selection stays as it was.
    if (grouped || !created.isEmpty())
        selection->setSelection(created, SelectionReplace, 0);
    return Acted;
}

} // namespace krel::shapes
