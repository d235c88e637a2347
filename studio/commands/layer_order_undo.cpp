#include "studio/commands/layer_order_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace krel {

namespace {

const QString kLayerOrderName = QStringLiteral("Layer Order Change");

point_d layerPointValue(krel::Layer* layer, unsigned int id)
{
    QVariant value = layer->parameterValue(id);
    const int pointType = qMetaTypeId<point_d>();
    if (value.userType() != pointType && !value.convert(pointType))
        return point_d(0.0, 0.0);
    return value.value<point_d>();
}

GraphAddress parentAddressOf(krel::Layer* layer)
{
    krel::Layer* parent = layer->parentLayer();
    return parent ? parent->address() : GraphAddress();
}

// Moves each layer behind its siblings, one after another. Where the
// layers of one parent already stand behind their siblings in that order,
// those moves end where they began: the last of them moving onto its own
// place then tells everyone what they would (each list renumbered, the
// layers announced as moved), without a move per layer, each of which
// shifts every sibling.
void stepBehindSiblings(const QVector<QPair<krel::Layer*, LayerParentUndoData>>& placed)
{
    QVector<krel::Layer*> lastOfParent;
    QHash<krel::Layer*, QVector<krel::Layer*>> byParent;
    QHash<krel::Layer*, Scene*> sceneOf;
    bool inPlace = true;
    for (const auto& p : placed) {
        auto* scene = dynamic_cast<Scene*>(p.first->graph());
        if (!scene)
            continue;
        krel::Layer* parent = p.first->parentLayer();
        const auto known = sceneOf.constFind(parent);
        if (known != sceneOf.constEnd() && known.value() != scene)
            inPlace = false;
        sceneOf.insert(parent, scene);
        byParent[parent].append(p.first);
    }
    for (auto it = byParent.constBegin(); inPlace && it != byParent.constEnd(); ++it) {
        const QVector<krel::Layer*> siblings = it.key() ? it.key()->children() : sceneOf.value(it.key())->rootLayers();
        const QVector<krel::Layer*>& moving = it.value();
        inPlace = siblings.size() >= moving.size()
            && std::equal(moving.begin(), moving.end(), siblings.end() - moving.size());
    }
    if (!inPlace) {
        for (const auto& p : placed)
            if (auto* scene = dynamic_cast<Scene*>(p.first->graph()))
                scene->moveLayerToIndex(p.first, -1);
        return;
    }
    // In the order the one-at-a-time moves would end each parent's.
    QSet<krel::Layer*> done;
    for (const auto& p : placed) {
        auto* scene = dynamic_cast<Scene*>(p.first->graph());
        krel::Layer* parent = scene ? p.first->parentLayer() : nullptr;
        if (!scene || done.contains(parent))
            continue;
        done.insert(parent);
        scene->moveLayerToIndex(byParent.value(parent).last(), -1);
    }
}

// Walks the captured layers with one table: each layer that has an entry
// goes back under the entry's parent at its index.
void placeLayers(const QVector<GraphAddress>& addresses, const QHash<QUuid, LayerParentUndoData>& table,
                 bool writeTransform)
{
    QVector<QPair<krel::Layer*, LayerParentUndoData>> placed;
    for (const GraphAddress& address : addresses) {
        auto* layer = dynamic_cast<krel::Layer*>(address.toNode());
        if (!layer || !layer->graph())
            continue;
        const auto found = table.constFind(layer->uniqueId());
        if (found != table.constEnd())
            placed.append({layer, found.value()});
    }
    // Each index is the layer's place once all of them are placed: the
    // layers first step behind their siblings, then take their places from
    // the front, so that no later move shifts a layer already placed.
    // The links to new parents are placed in the member order together.
    LinkPlacementHold hold(placed.isEmpty() ? nullptr : placed.first().first->graph());
    stepBehindSiblings(placed);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.second.index < b.second.index; });
    for (const auto& p : qAsConst(placed)) {
        krel::Layer* layer = p.first;
        const LayerParentUndoData& entry = p.second;
        auto* parent = dynamic_cast<krel::Layer*>(entry.parent.isEmpty() ? nullptr : entry.parent.toNode());
        if (parent == layer->parentLayer()) {
            if (auto* scene = dynamic_cast<Scene*>(layer->graph()))
                scene->moveLayerToIndex(layer, entry.index);
        } else {
            layer->setParentLayer(parent, entry.index);
        }
        if (!writeTransform)
            continue;
        layer->setParameterValue(krel::Layer::PositionParameter, QVariant::fromValue(entry.position));
        layer->setParameterValue(krel::Layer::ScaleParameter, QVariant::fromValue(entry.scale));
        layer->setParameterValue(krel::Layer::AnchorParameter, QVariant::fromValue(entry.pivot));
        layer->setParameterValue(krel::Layer::RotationParameter, entry.rotation);
    }
}

} // namespace

QDataStream& operator<<(QDataStream& stream, const LayerParentUndoData& data)
{
    return stream << data.index << data.parent << data.position.x << data.position.y << data.scale.x << data.scale.y
                  << data.pivot.x << data.pivot.y << data.rotation;
}

QDataStream& operator>>(QDataStream& stream, LayerParentUndoData& data)
{
    return stream >> data.index >> data.parent >> data.position.x >> data.position.y >> data.scale.x >> data.scale.y
        >> data.pivot.x >> data.pivot.y >> data.rotation;
}

struct LayerOrderUndo::Impl {
    QVector<GraphAddress> addresses;
    QHash<QUuid, LayerParentUndoData> before;
    QHash<QUuid, LayerParentUndoData> after;
    QList<krel::Layer*> layers;
    // The scene's member order before the move: a layer that changes
    // parent is listed anew among the members. The graph is the one that
    // holds the first layer.
    GraphPlacement placement;
};

LayerOrderUndo::LayerOrderUndo() : Undo(kLayerOrderName, LayerOrder), d(std::make_unique<Impl>()) {}

LayerOrderUndo::LayerOrderUndo(const QList<krel::Layer*>& layers)
    : Undo(kLayerOrderName, LayerOrder), d(std::make_unique<Impl>())
{
    d->layers = layers;
    for (krel::Layer* layer : layers)
        if (layer && layer->graph()) {
            d->placement = GraphPlacement::of(layer->graph());
            break;
        }
    for (krel::Layer* layer : layers) {
        if (!layer)
            continue;
        d->addresses.append(layer->address());
        LayerParentUndoData entry;
        entry.index = layer->index();
        entry.parent = parentAddressOf(layer);
        entry.position = layerPointValue(layer, krel::Layer::PositionParameter);
        entry.scale = layerPointValue(layer, krel::Layer::ScaleParameter);
        entry.pivot = layerPointValue(layer, krel::Layer::AnchorParameter);
        entry.rotation = layer->parameterValue(krel::Layer::RotationParameter).toDouble();
        d->before.insert(layer->uniqueId(), entry);
    }
}

LayerOrderUndo::~LayerOrderUndo() = default;

QVector<GraphAddress> LayerOrderUndo::addresses() const { return d->addresses; }
QHash<QUuid, LayerParentUndoData> LayerOrderUndo::before() const { return d->before; }
QHash<QUuid, LayerParentUndoData> LayerOrderUndo::after() const { return d->after; }
QList<krel::Layer*> LayerOrderUndo::layers() const { return d->layers; }

void LayerOrderUndo::endCapture()
{
    for (krel::Layer* layer : qAsConst(d->layers)) {
        if (!layer)
            continue;
        const LayerParentUndoData old = d->before.value(layer->uniqueId());
        LayerParentUndoData now;
        now.index = layer->index();
        now.parent = parentAddressOf(layer);
        if (now.index == old.index && now.parent == old.parent)
            d->before.remove(layer->uniqueId());
        else
            d->after.insert(layer->uniqueId(), now);
    }
    d->layers.clear();
}

bool LayerOrderUndo::isEmpty() const
{
    return d->before.isEmpty();
}

void LayerOrderUndo::undo()
{
    placeLayers(d->addresses, d->before, true);
    Node* target = d->addresses.isEmpty() ? nullptr : ownerAddress(d->addresses.first()).toNode();
    if (target && (target->attributes() & Node::GraphAttribute))
        d->placement.restore(dynamic_cast<Graph*>(target));
}

void LayerOrderUndo::redo()
{
    placeLayers(d->addresses, d->after, false);
}

int LayerOrderUndo::memoryUsage() const
{
    qint64 bytes = 32;
    for (const GraphAddress& a : qAsConst(d->addresses))
        bytes += a.memoryUsage();
    for (const auto* table : {&d->before, &d->after})
        for (const LayerParentUndoData& e : *table)
            bytes += e.parent.memoryUsage() + 88 + 16;
    bytes += d->placement.memoryUsage();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void LayerOrderUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    QVector<GraphAddress> addresses;
    if (!readCountedList<quint32>(stream, addresses))
        return;
    QHash<QUuid, LayerParentUndoData> tables[2];
    for (auto& table : tables) {
        QVector<QPair<QUuid, LayerParentUndoData>> entries;
        if (!readCountedList<quint32>(stream, entries, [](QDataStream& in, QPair<QUuid, LayerParentUndoData>& e) {
                in >> e.first >> e.second;
            }))
            return;
        for (const auto& e : qAsConst(entries))
            table.insert(e.first, e.second);
    }
    GraphPlacement placement;
    readPlacement(stream, placement);
    if (stream.status() != QDataStream::Ok)
        return;
    d->placement = placement;
    d->addresses = addresses;
    d->before = tables[0];
    d->after = tables[1];
    d->layers.clear();
}

void LayerOrderUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    writeCountedList<quint32>(stream, d->addresses);
    stream << d->before << d->after;
    writePlacement(stream, d->placement);
}

} // namespace krel
