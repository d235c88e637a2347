// The node stream members of GraphUtils. They live with the commands
// because reading places nodes into scenes (new layers) and falls back on
// the active graph session, both above the graph floor.

#include "studio/commands/graph_utils.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/serialized_node.h"
#include "studio/parameters/graph_address_parameter.h"

#include <QSet>

#include <algorithm>

namespace krel {

namespace {

const QString kNewLayerName = QStringLiteral("Layer");

bool isLayerNode(const Node* node)
{
    return node && (node->attributes() & Node::LayerAttribute);
}

QUuid mappedId(const QHash<QUuid, QUuid>& map, const QUuid& id)
{
    return id.isNull() ? QUuid() : map.value(id);
}

QVector<QUuid> mappedList(const QHash<QUuid, QUuid>& map, const QVector<QUuid>& ids)
{
    QVector<QUuid> out;
    out.reserve(ids.size());
    for (const QUuid& id : ids)
        out.append(mappedId(map, id));
    return out;
}

// Gives every link record the ids the swaps lead to, applied in order as
// swapping each one through every record in turn would: a recorded id
// follows the first later swap of the id it has reached.
void swapLinkIds(QVector<SerializedNode>& entries, const QVector<QPair<QUuid, QUuid>>& swaps)
{
    QHash<QUuid, QVector<int>> byOld;
    byOld.reserve(swaps.size());
    for (int i = 0; i < swaps.size(); ++i)
        byOld[swaps.at(i).first].append(i);
    auto swapped = [&](QUuid id) {
        int from = 0;
        for (;;) {
            const auto found = byOld.constFind(id);
            if (found == byOld.constEnd())
                return id;
            const QVector<int>& at = found.value();
            const auto next = std::lower_bound(at.begin(), at.end(), from);
            if (next == at.end())
                return id;
            id = swaps.at(*next).second;
            from = *next + 1;
        }
    };
    for (SerializedNode& e : entries) {
        for (SerializedConnection& c : e.connections) {
            c.outputNode = swapped(c.outputNode);
            c.inputNode = swapped(c.inputNode);
        }
    }
}

// Moves the selections that masks keep under a node's old id to its new
// id. Only the nodes' own graphic (the id with an empty path) moves.
void moveMaskSelections(const QVector<SerializedNode>& entries, const QVector<QPair<QUuid, QUuid>>& swaps)
{
    for (const SerializedNode& e : entries) {
        const QList<Parameter*> parameters = e.node->parameters();
        for (Parameter* parameter : parameters) {
            if (!parameter || parameter->parameterType() != DataMask)
                continue;
            GraphicMask mask = e.node->parameterValue(parameter->id()).value<GraphicMask>();
            for (const auto& swap : swaps)
                mask.replaceGraphicId(GraphicId(swap.first), GraphicId(swap.second));
            e.node->setParameterValue(parameter->id(), QVariant::fromValue(mask));
        }
    }
}

// The steps of `address` that name `from` name `to` instead.
GraphAddress renamedAddress(const GraphAddress& address, const QUuid& from, const QUuid& to)
{
    GraphAddress out;
    for (GraphAddress::AddressNode step : address.nodes()) {
        if (step.id == from)
            step.id = to;
        out.append(step);
    }
    return out;
}

// A node's own references to itself (its self parameter, a root layer's
// parent reference, their root addresses and block lists) follow it to
// its new id; a copy would otherwise go on naming the original. References
// to other nodes keep the ids they had.
void renameSelfReferences(Node* node, const QUuid& from, const QUuid& to)
{
    const QList<Parameter*> parameters = node->parameters();
    for (Parameter* parameter : parameters) {
        auto* reference = dynamic_cast<GraphAddressParameter*>(parameter);
        if (!reference)
            continue;
        reference->setRootAddress(renamedAddress(reference->rootAddress(), from, to));
        QVector<GraphAddress> blocked = reference->blockList();
        for (GraphAddress& entry : blocked)
            entry = renamedAddress(entry, from, to);
        reference->setBlockList(blocked);
        const GraphAddress value = addressFromVariant(node->parameterValue(parameter->id()));
        const GraphAddress renamed = renamedAddress(value, from, to);
        if (renamed != value)
            node->setParameterValue(parameter->id(), QVariant::fromValue(renamed));
    }
}

// The end of the chain of first downstream scene nodes of the layer that
// starts at its last scene node; null when the layer has no scene node.
SceneNode* renderChainEnd(Layer* layer)
{
    Node* last = nullptr;
    for (Node* n : layer->nodes())
        if (n && (n->attributes() & Node::SceneNodeAttribute))
            last = n;
    if (!last)
        return nullptr;
    QSet<Node*> seen{last};
    for (Node* next = last->nextNode(0);
         next && (next->attributes() & Node::SceneNodeAttribute) && next->layer() == layer && !seen.contains(next);
         next = next->nextNode(0)) {
        seen.insert(next);
        last = next;
    }
    return dynamic_cast<SceneNode*>(last);
}

} // namespace

void GraphUtils::saveNodesToStream(const QList<Node*>& nodes, QDataStream& stream)
{
    QList<Node*> collected;
    if (std::any_of(nodes.begin(), nodes.end(), isLayerNode)) {
        QList<Layer*> layers = Layer::layersUsedInList(nodes);
        std::stable_sort(layers.begin(), layers.end(),
                         [](const Layer* a, const Layer* b) { return a->index() < b->index(); });
        for (Layer* layer : qAsConst(layers)) {
            qCDebug(lcCommands) << "Writing layer" << layer->name();
            Layer::layerFamilyWithNodes(layer, collected);
        }
    } else {
        collected = nodes;
    }
    std::reverse(collected.begin(), collected.end());
    QList<Node*> written;
    for (Node* n : qAsConst(collected))
        if (n && !(n->attributes() & Node::ProtectedNode))
            written.append(n);
    QVector<SerializedNode> entries = SerializedNode::SerializeNodes(written);

    QSet<QUuid> ids;
    for (const SerializedNode& e : qAsConst(entries))
        ids.insert(e.node->uniqueId());
    stream << qint32(entries.size());
    for (SerializedNode& e : entries) {
        qCDebug(lcCommands) << "Writing node" << e.node->name();
        QVector<SerializedConnection> kept;
        for (const SerializedConnection& c : qAsConst(e.connections))
            if (c.recordedFromInput || (c.inputNode != e.node->uniqueId() && ids.contains(c.inputNode)))
                kept.append(c);
        stream << e.node << qint32(kept.size());
        for (const SerializedConnection& c : qAsConst(kept))
            stream << c;
        stream << e.parentLayerId;
    }
}

QList<Node*> GraphUtils::loadNodesFromStream(QDataStream& stream, Graph* graph, QHash<QUuid, QUuid>* ids,
                                             Layer* layer)
{
    return graph_utils::loadNodes(stream, graph, ids, layer, false);
}

QList<Node*> graph_utils::loadNodes(QDataStream& stream, Graph* graph, QHash<QUuid, QUuid>* ids, Layer* layer,
                                    bool keepLeavingLinks)
{
    QList<Node*> result;
    if (!graph)
        graph = activeGraph();
    if (!graph)
        return result;
    QVector<SerializedNode> entries = readSerializedNodes(stream);
    if (entries.isEmpty())
        return result;
    // A record taken at an output end names a node of the stream; when
    // that entry was dropped (a kind the registry does not know) the link
    // leads out of the stream, and such links are not carried. Duplicates
    // are written with the links their outputs had to nodes outside and
    // keep them.
    if (!keepLeavingLinks) {
        QSet<QUuid> present;
        for (const SerializedNode& e : qAsConst(entries))
            present.insert(e.node->uniqueId());
        for (SerializedNode& e : entries)
            e.connections.erase(std::remove_if(e.connections.begin(), e.connections.end(),
                                               [&present](const SerializedConnection& c) {
                                                   return !c.recordedFromInput && !present.contains(c.inputNode);
                                               }),
                                e.connections.end());
    }

    // Fresh ids. Links name nodes by id, so every entry's records follow
    // each node that changes id.
    QHash<QUuid, QUuid> local;
    QVector<QPair<QUuid, QUuid>> swaps;
    swaps.reserve(entries.size());
    for (SerializedNode& e : entries) {
        const QUuid oldId = e.node->uniqueId();
        e.node->regenUniqueId();
        const QUuid newId = e.node->uniqueId();
        renameSelfReferences(e.node, oldId, newId);
        e.previousId = oldId;
        local.insert(oldId, newId);
        if (ids)
            ids->insert(oldId, newId);
        swaps.append({oldId, newId});
    }
    swapLinkIds(entries, swaps);
    moveMaskSelections(entries, swaps);

    Scene* scene = dynamic_cast<Scene*>(graph);
    Layer* current = layer;
    Layer* kept = nullptr;
    for (SerializedNode& e : entries) {
        Node* node = e.node;
        result.append(node);
        if (auto* asLayer = isLayerNode(node) ? dynamic_cast<Layer*>(node) : nullptr) {
            node->setStoredParentId(mappedId(local, node->storedParentId()));
            asLayer->setStoredIds(mappedList(local, asLayer->storedChildIds()),
                                  mappedList(local, asLayer->storedNodeIds()),
                                  mappedList(local, asLayer->storedRenderNodeIds()));
            kept = asLayer;
            continue;
        }
        const QUuid stored = node->storedLayerId();
        if (!(current && stored == current->uniqueId())) {
            if (local.contains(stored)) {
                node->setStoredLayerId(local.value(stored));
            } else if (current) {
                node->setStoredLayerId(current->uniqueId());
            } else if (scene) {
                current = scene->createLayer(nullptr);
                current->setName(kNewLayerName);
                node->setStoredLayerId(current->uniqueId());
            }
        }
        kept = current;
    }

    std::stable_partition(entries.begin(), entries.end(), [](const SerializedNode& e) { return !isLayerNode(e.node); });
    graph->insertNodes(entries);

    if (kept)
        if (SceneNode* end = renderChainEnd(kept))
            kept->setRenderNode(end, 0);
    return result;
}

} // namespace krel
