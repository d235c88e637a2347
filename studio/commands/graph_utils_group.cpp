// Duplicating nodes, grouping layers under a new layer and moving nodes
// into another graph (GraphUtils). Duplicates and moves go through the node
// stream in memory, so copies get fresh ids and keep their links, masks
// and layer structure as pasting does.

#include "studio/commands/graph_utils.h"

#include "kernel/geometry/record_buffer.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>

namespace krel {

namespace {

Layer* layerOf(Node* node)
{
    if (!node)
        return nullptr;
    if (node->attributes() & Node::LayerAttribute)
        return dynamic_cast<Layer*>(node);
    return node->layer();
}

} // namespace

QList<Node*> GraphUtils::duplicateNodes(const QList<Node*>& nodes, QHash<QUuid, QUuid>* ids, Layer* layer)
{
    if (nodes.isEmpty())
        return {};
    QList<Node*> collected;
    for (Node* node : nodes) {
        if (!node)
            continue;
        if (node->attributes() & Node::LayerAttribute) {
            if (auto* asLayer = dynamic_cast<Layer*>(node))
                Layer::layerFamilyWithNodes(asLayer, collected);
            continue;
        }
        // A node whose layer is listed comes with that layer's family.
        Layer* own = node->layer();
        if (own && nodes.contains(own))
            continue;
        if (!collected.contains(node))
            collected.append(node);
    }
    // Every link record is kept, also those of outputs feeding nodes
    // outside the copy: the copies take those inputs over.
    const QByteArray bytes = streamedBytes([&collected](QDataStream& out) { writeSerializedNodes(out, collected); });
    QDataStream in(bytes);
    return graph_utils::loadNodes(in, nodes.first() ? nodes.first()->graph() : nullptr, ids, layer, true);
}

QList<Node*> GraphUtils::duplicateNodes(Layer* layer)
{
    return duplicateNodes(graph_utils::currentSelection(), nullptr, layer);
}

Layer* GraphUtils::groupNodes(const QList<Node*>& nodes)
{
    // Groups are layers of a scene; anywhere else nothing is made.
    Scene* scene = graph_utils::asScene(graph_utils::activeGraph());
    if (!scene)
        return nullptr;
    QList<Layer*> layers;
    for (Node* node : nodes) {
        Layer* layer = layerOf(node);
        if (layer && !layers.contains(layer))
            layers.append(layer);
    }
    // A layer under another of them comes with that one. Each layer's
    // ancestors are looked up among them, not each of them among every
    // layer's ancestors.
    const QSet<Layer*> listed(layers.begin(), layers.end());
    QList<Layer*> outer;
    for (Layer* layer : qAsConst(layers)) {
        bool nested = false;
        QSet<const Layer*> seen;
        for (Layer* p = layer->parentLayer(); p && !nested && !seen.contains(p); p = p->parentLayer()) {
            nested = p != layer && listed.contains(p);
            seen.insert(p);
        }
        if (!nested)
            outer.append(layer);
    }

    Layer* group = scene->createLayer(nullptr);
    group->setName(QStringLiteral("Group"));
    std::stable_sort(outer.begin(), outer.end(), [](const Layer* a, const Layer* b) { return a->index() < b->index(); });

    UndoManager* undo = graph_utils::undoManager();
    if (undo) {
        undo->startGroup(QStringLiteral("Group"));
        undo->push(new CreateNodeUndo(group, false));
        undo->startCapture(new LayerOrderUndo(QList<Layer*>(outer) << group));
    }
    {
        // Each layer's link to the group is placed in the member order
        // with the others, in one pass.
        LinkPlacementHold hold(scene);
        for (int i = 0; i < outer.size(); ++i)
            outer.at(i)->setParentLayer(group, i);
    }
    if (undo) {
        undo->endCapture();
        undo->endGroup();
    }
    return group;
}

Layer* GraphUtils::groupNodes() { return groupNodes(graph_utils::currentSelection()); }

void GraphUtils::moveToGraph(Graph* target, const QList<Node*>& nodes, QHash<QUuid, QUuid>* ids)
{
    if (!target || nodes.isEmpty())
        return;
    if (SelectionManager* selection = graph_utils::selectionManager())
        selection->clearSelection();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        saveNodesToStream(nodes, out);
    }
    QDataStream in(bytes);
    loadNodesFromStream(in, target, ids, nullptr);
    deleteNodes(nodes);
}

} // namespace krel
