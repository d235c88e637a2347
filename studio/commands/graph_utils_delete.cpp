// Deleting nodes with whole layer families, and finding the layers related
// to a set of nodes (GraphUtils).

#include "studio/commands/graph_utils.h"

#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include <QSet>
#include <QVector>

#include <algorithm>

namespace krel {

namespace {

// The indices from the root layer down to the layer itself. Comparing
// these element by element orders layers as the tree shows them, an
// ancestor (a prefix) before its descendants.
QVector<int> treePath(Layer* layer)
{
    QVector<int> path;
    QSet<Layer*> seen;
    for (Layer* at = layer; at && !seen.contains(at); at = at->parentLayer()) {
        seen.insert(at);
        path.prepend(at->index());
    }
    return path;
}

// `Layer::layerFamilyWithNodes` with the set beside the list: the families
// of a large selection go into one list, and asking that list whether it
// holds each new entry would cost its size for every node.
void addFamily(Layer* layer, QList<Node*>& out, QSet<Node*>& listed)
{
    if (!layer || listed.contains(layer))
        return;
    const QList<Node*> members = layer->nodes();
    for (Node* n : members) {
        if (!listed.contains(n)) {
            listed.insert(n);
            out.append(n);
        }
    }
    listed.insert(layer);
    out.append(layer);
    const QVector<Layer*> children = layer->children();
    for (Layer* child : children)
        addFamily(child, out, listed);
}

} // namespace

void GraphUtils::deleteNodes(QList<Node*> nodes)
{
    QList<Layer*> layers = Layer::layersInList(nodes);
    QVector<QPair<QVector<int>, Layer*>> ordered;
    ordered.reserve(layers.size());
    for (Layer* layer : qAsConst(layers))
        ordered.append({treePath(layer), layer});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QPair<QVector<int>, Layer*>& a, const QPair<QVector<int>, Layer*>& b) {
                         return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                                             b.first.end());
                     });

    QList<Node*> deleted;
    QSet<Node*> inList;
    for (const auto& entry : qAsConst(ordered))
        addFamily(entry.second, deleted, inList);

    // Bolts are kept by layers, not by graphs: they leave through their
    // own record. A bolt whose layer goes anyway leaves with the layer.
    QList<Bolt*> bolts;
    for (Node* node : qAsConst(nodes)) {
        if (!node || inList.contains(node))
            continue;
        if (node->attributes() & Node::BoltAttribute) {
            auto* bolt = dynamic_cast<Bolt*>(node);
            if (bolt && !bolts.contains(bolt) && !(bolt->layer() && inList.contains(bolt->layer())))
                bolts.append(bolt);
            continue;
        }
        deleted.append(node);
        inList.insert(node);
    }
    std::reverse(deleted.begin(), deleted.end());

    UndoManager* undo = graph_utils::undoManager();
    // Made while the bolts are still attached; the node deletion leaves
    // their layers in place.
    DeleteBoltUndo* boltRecord = bolts.isEmpty() ? nullptr : new DeleteBoltUndo(bolts);
    if (!deleted.isEmpty()) {
        auto* record = new DeleteNodeUndo(deleted);
        // Pushed before it is applied, so that an open group takes it.
        if (undo) {
            undo->push(record);
            record->redo();
        } else {
            record->redo();
            delete record;
        }
    }
    if (boltRecord) {
        if (undo) {
            undo->push(boltRecord);
            boltRecord->redo();
        } else {
            boltRecord->redo();
            delete boltRecord;
        }
    }
}

QList<Layer*> GraphUtils::layersAndRelatives(const QList<Node*>& nodes)
{
    // Every layer that joins is walked in turn, so the answer holds every
    // layer reachable through links; each layer is walked once.
    QList<Layer*> layers;
    QSet<Layer*> known;
    auto add = [&layers, &known](Layer* layer) {
        if (layer && !known.contains(layer)) {
            known.insert(layer);
            layers.append(layer);
        }
    };
    for (Node* node : nodes)
        if (node)
            add(node->layer());
    for (int i = 0; i < layers.size(); ++i) {
        const QList<Node*> members = layers.at(i)->nodes();
        for (Node* member : members) {
            if (!member)
                continue;
            const QList<Node*> linked = member->connectedNodes();
            for (Node* other : linked)
                if (other)
                    add(other->layer());
            add(member->layer());
        }
    }
    return layers;
}

} // namespace krel
