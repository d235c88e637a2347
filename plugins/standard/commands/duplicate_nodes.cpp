/*
 * Duplicates the selected layers, or nodes in the graph panel, and selects the result. The
 * selection is stored for undo first, then the copies are made and recorded as one undo step, and
 * only then does the selection change. Which branch runs depends on the panel the command came
 * from.
 */
#include "plugins/standard/commands/duplicate_nodes.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/panels/graph_panel.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/application.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/gui/panel.h"

namespace krel {

namespace {

// Duplicating records nothing itself: without this step undo would leave
// the copies behind.
void recordCopies(UndoManager* undo, const QList<Node*>& copies)
{
    if (undo && !copies.isEmpty())
        undo->push(copies, QStringLiteral("Duplicate"));
}

} // namespace

const QByteArray DuplicateNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.duplicate_nodes");

DuplicateNodes::DuplicateNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command* DuplicateNodes::create(CommandContainer* container)
{
    return new DuplicateNodes(container);
}

int DuplicateNodes::execute(const CommandContext& context) const
{
    SelectionManager* selection = commandSelection(context);
    UndoManager* undo = commandUndo(context);
    if (undo)
        undo->storeSelection();

    // Outside the graph panel, or with no panel at all, whole layers are duplicated, and
    // afterwards only the root layers among the copies are selected.
    if (!context.panel || context.panel->id() != GraphPanel::IdType) {
        const QList<Node*> nodes = Layer::layersToNodes(Layer::layersUsedInList(core::nodeSelection()));
        const QList<Node*> duplicated = GraphUtils::duplicateNodes(nodes, nullptr, nullptr);
        recordCopies(undo, duplicated);
        const QList<Layer*> roots = Layer::rootLayersUsedInList(Layer::layersUsedInList(duplicated));
        if (!roots.isEmpty() && selection)
            selection->setSelection(Layer::layersToNodes(roots), SelectionReplace, 0);
        return 2;
    }

    const QList<Node*> nodes = commandNodeSelection(context);
    // Copies go into the layer of the last selected node, unless the selection contains a layer
    // node; a single one is enough to drop the target.
    Layer* target = nodes.isEmpty() ? nullptr : nodes.last()->layer();
    for (Node* node : nodes)
        if (node->attributes() & Node::LayerAttribute) {
            target = nullptr;
            break;
        }
    const QList<Node*> duplicated = GraphUtils::duplicateNodes(target);
    recordCopies(undo, duplicated);
    // Only the first copy becomes the selection here, unlike the branch above.
    if (!duplicated.isEmpty() && selection)
        selection->setSelection(duplicated.first(), SelectionReplace, 0);
    return 2;
}

} // namespace krel
