/*
 * Moves scene nodes back and forth between two layers for undo and redo. The constructor turns
 * layers and nodes into addresses while the old state still stands, and undo and redo resolve
 * those addresses again on each run instead of holding pointers. Undo works in stages: layer
 * membership first, then variables, then render nodes per channel, and the saved list order last.
 * Redo only repeats the move. The stream carries everything except the variables.
 */
#include "studio/commands/layer_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/document/scene.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"

#include <limits>

namespace krel {

namespace {

const QString kLayerUndoName = QStringLiteral("Layer Undo");

// Positions 0 to 3 stand for the channel bits 1, 2, 4 and 8; later ones
// for 0 (the scene's default channel).
unsigned int channelBitAt(int position)
{
    return position < 4 ? 1u << position : 0u;
}

SceneNode* movedSceneNode(Node* node)
{
    // The attribute test comes first, so a null node or one of another kind gives null without the
    // cost of the cast.
    return (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node) : nullptr;
}

} // namespace

struct LayerUndo::Impl {
    QVector<GraphAddress> renderNodes;
    // Runs parallel to `variables` when captured: entry i of both belongs to the same node. After
    // a read from a stream `variables` is empty.
    QVector<GraphAddress> nodes;
    GraphAddress sourceLayer;
    GraphAddress targetLayer;
    // Both layers' node lists and render roles before the move: a node
    // moved back would otherwise land at the end of its old layer's list.
    GraphPlacement placement;
    // The moved nodes' variables before the move. Views keep their state
    // there (the graph editor places a moved node's block in its new
    // layer's lane); a node moved back has the values it had before.
    QVector<QHash<QByteArray, QVariant>> variables;
};

LayerUndo::LayerUndo() : Undo(kLayerUndoName, Layer), d(std::make_unique<Impl>()) {}

LayerUndo::LayerUndo(krel::Layer* source, krel::Layer* target, const QList<Node*>& nodes)
    : Undo(kLayerUndoName, Layer), d(std::make_unique<Impl>())
{
    if (source)
        d->sourceLayer = source->address();
    if (target)
        d->targetLayer = target->address();
    // Null nodes are skipped for both lists at once, which keeps their indices in step.
    for (Node* node : nodes)
        if (node) {
            d->nodes.append(node->address());
            d->variables.append(node->variables());
        }
    d->placement = GraphPlacement::ofLayers(QList<krel::Layer*>{source, target});
    Scene* scene = source ? source->scene() : nullptr;
    if (!scene)
        return;
    // One slot per scene channel. With five channels, slots 0 to 3 ask for bits 1, 2, 4 and 8 and
    // slot 4 for 0. A channel without a render node keeps an empty address, which undo passes
    // over.
    d->renderNodes.resize(scene->channels().size());
    for (int i = 0; i < d->renderNodes.size(); ++i)
        if (SceneNode* render = source->renderNode(channelBitAt(i)))
            d->renderNodes[i] = render->address();
}

LayerUndo::~LayerUndo() = default;

QVector<GraphAddress> LayerUndo::renderNodes() const { return d->renderNodes; }
QVector<GraphAddress> LayerUndo::nodes() const { return d->nodes; }
GraphAddress LayerUndo::sourceLayer() const { return d->sourceLayer; }
GraphAddress LayerUndo::targetLayer() const { return d->targetLayer; }

void LayerUndo::undo()
{
    auto* source = dynamic_cast<krel::Layer*>(d->sourceLayer.toNode());
    if (!source)
        return;
    for (const GraphAddress& a : qAsConst(d->nodes))
        if (SceneNode* node = movedSceneNode(a.toNode()))
            node->setLayer(source);
    // Done after the nodes have changed layer, since that move can itself rewrite variables. The
    // double bound makes this loop do nothing for a record read back from a stream.
    for (int i = 0; i < d->nodes.size() && i < d->variables.size(); ++i) {
        Node* node = d->nodes.at(i).toNode();
        if (!node)
            continue;
        const QHash<QByteArray, QVariant>& before = d->variables.at(i);
        // A copy, so that removing and setting variables below does not disturb the iteration.
        const QHash<QByteArray, QVariant> now = node->variables();
        // Variables added since the capture go; then those missing or changed are set. A value
        // that already matches is not written again.
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            if (!before.contains(it.key()))
                node->removeVariable(it.key());
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!now.contains(it.key()) || now.value(it.key()) != it.value())
                node->setVariable(it.key(), it.value());
    }
    for (int i = 0; i < d->renderNodes.size(); ++i) {
        if (d->renderNodes.at(i).isEmpty())
            continue;
        if (SceneNode* node = movedSceneNode(d->renderNodes.at(i).toNode()))
            source->setRenderNode(node, channelBitAt(i));
    }
    // Last, because the steps above add to the layers' lists, and the saved order can only be
    // applied once the nodes are back in them.
    d->placement.restore(source->graph());
}

void LayerUndo::redo()
{
    auto* target = dynamic_cast<krel::Layer*>(d->targetLayer.toNode());
    if (!target)
        return;
    for (const GraphAddress& a : qAsConst(d->nodes)) {
        SceneNode* node = movedSceneNode(a.toNode());
        if (!node)
            break;
        node->setLayer(target);
    }
}

int LayerUndo::memoryUsage() const
{
    qint64 bytes = 64 + d->sourceLayer.memoryUsage() + d->targetLayer.memoryUsage();
    for (const auto* list : {&d->nodes, &d->renderNodes})
        for (const GraphAddress& a : *list)
            bytes += a.memoryUsage();
    bytes += d->placement.memoryUsage();
    // Counts a flat 48 bytes plus the key, so a 10-byte key adds 58; the size of the value itself
    // is not measured.
    for (const QHash<QByteArray, QVariant>& values : qAsConst(d->variables))
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            bytes += 48 + it.key().size();
    // The sum is kept in 64 bits and capped here, so a huge record reports the largest int rather
    // than a negative size.
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void LayerUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    // Read into locals and stored only once everything has read well, so a damaged stream leaves
    // this class's own fields as they were.
    GraphAddress source;
    GraphAddress target;
    QVector<GraphAddress> nodes;
    QVector<GraphAddress> renderNodes;
    stream >> source >> target;
    if (stream.status() != QDataStream::Ok)
        return;
    if (!readCountedList<quint32>(stream, nodes) || !readCountedList<quint32>(stream, renderNodes))
        return;
    GraphPlacement placement;
    readPlacement(stream, placement);
    if (stream.status() != QDataStream::Ok)
        return;
    d->placement = placement;
    d->sourceLayer = source;
    d->targetLayer = target;
    d->nodes = nodes;
    // The variables live in memory only: a record read back leaves them.
    d->variables.clear();
    d->renderNodes = renderNodes;
}

void LayerUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << d->sourceLayer << d->targetLayer;
    writeCountedList<quint32>(stream, d->nodes);
    writeCountedList<quint32>(stream, d->renderNodes);
    // Must stay last, in step with the reader: an absent placement writes nothing, and the reader
    // tells by peeking for its tag.
    writePlacement(stream, d->placement);
}

} // namespace krel
