#include "plugins/standard/commands/graph/duplicate_nodes.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/panels/graph_panel.h"

#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/gui/panel.h"

#include <QSet>

namespace krel::standard {

namespace {

QSet<Layer*> layersOf(Graph* graph)
{
    QSet<Layer*> out;
    if (graph)
        for (Node* node : graph->nodes())
            if (node->attributes() & Node::LayerAttribute)
                out.insert(static_cast<Layer*>(node));
    return out;
}

// Duplicating records nothing itself. The step holds the copies and any
// layer made for copies whose own layer did not come along, so that undo
// leaves no empty layer behind; its last record puts the members back in
// the order the duplicate left them, which redo, putting the copies back
// layers first, would not.
void recordCopies(UndoManager* undo, const QList<Node*>& copies, const QSet<Layer*>& layersBefore)
{
    if (!undo || copies.isEmpty())
        return;
    QList<Node*> recorded = copies;
    // Looked up in a set: the copies of a large selection are mostly layers,
    // each new and each already listed.
    QSet<Node*> listed(copies.begin(), copies.end());
    for (Layer* layer : Layer::layersUsedInList(copies))
        if (!layersBefore.contains(layer) && !listed.contains(layer)) {
            recorded.append(layer);
            listed.insert(layer);
        }
    undo->startGroup(QStringLiteral("Duplicate"));
    undo->push(recorded, QStringLiteral("Duplicate"));
    for (Node* node : copies)
        if ((node->attributes() & Node::SceneNodeAttribute) && !(node->attributes() & Node::LayerAttribute) &&
            node->layer()) {
            undo->push(new RenderNodeUndo(node, RenderNodeUndo::After));
            break;
        }
    undo->endGroup();
}

} // namespace

const QByteArray DuplicateNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.duplicate_nodes");

DuplicateNodes::DuplicateNodes(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result DuplicateNodes::execute(const CommandContext& context) const
{
    SelectionManager* selection = commandSelection(context);
    UndoManager* undo = commandUndo(context);
    if (undo)
        undo->storeSelection();

    if (!context.panel || context.panel->id() != GraphPanel::IdType) {
        const QList<Node*> nodes = Layer::layersToNodes(Layer::layersUsedInList(core::selection()->currentNodeSelection()));
        const QSet<Layer*> before = layersOf(nodes.isEmpty() ? nullptr : nodes.first()->graph());
        const QList<Node*> duplicated = GraphUtils::duplicateNodes(nodes, nullptr, nullptr);
        recordCopies(undo, duplicated, before);
        const QList<Layer*> roots = Layer::rootLayersUsedInList(Layer::layersUsedInList(duplicated));
        if (!roots.isEmpty() && selection)
            selection->setSelection(Layer::layersToNodes(roots), SelectionReplace, 0);
        return Acted;
    }

    const QList<Node*> nodes = commandNodeSelection(context);
    Layer* target = nodes.isEmpty() ? nullptr : nodes.last()->layer();
    for (Node* node : nodes)
        if (node->attributes() & Node::LayerAttribute) {
            target = nullptr;
            break;
        }
    const QSet<Layer*> before = layersOf(nodes.isEmpty() ? nullptr : nodes.first()->graph());
    const QList<Node*> duplicated = GraphUtils::duplicateNodes(target);
    recordCopies(undo, duplicated, before);
    if (!duplicated.isEmpty() && selection)
        selection->setSelection(duplicated.first(), SelectionReplace, 0);
    return Acted;
}

} // namespace krel::standard
