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

// Where the layer stands now: its parent and its index there.
LayerParentUndoData placeNow(krel::Layer* layer)
{
    LayerParentUndoData now;
    now.index = layer->index();
    now.parent = parentAddressOf(layer);
    return now;
}

// The scene and the parent (none for a root) whose list holds the layer.
QPair<Graph*, krel::Layer*> siblingListOf(krel::Layer* layer)
{
    return qMakePair(static_cast<Graph*>(dynamic_cast<Scene*>(layer->graph())), layer->parentLayer());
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

// Puts one layer under its entry's parent at the entry's index.
void placeLayer(krel::Layer* layer, const LayerParentUndoData& entry, krel::Layer* parent, bool writeTransform)
{
    if (parent == layer->parentLayer()) {
        if (auto* scene = dynamic_cast<Scene*>(layer->graph()))
            scene->moveLayerToIndex(layer, entry.index);
    } else {
        layer->setParentLayer(parent, entry.index);
    }
    if (!writeTransform)
        return;
    layer->setParameterValue(krel::Layer::PositionParameter, QVariant::fromValue(entry.position));
    layer->setParameterValue(krel::Layer::ScaleParameter, QVariant::fromValue(entry.scale));
    layer->setParameterValue(krel::Layer::AnchorParameter, QVariant::fromValue(entry.pivot));
    layer->setParameterValue(krel::Layer::RotationParameter, entry.rotation);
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
    // Only the layers going under one parent must keep to that order. A
    // layer cannot yet go under a parent that still stands among its own
    // children (a parent and its child swapped places): it waits, with the
    // layers after it under the same parent, until the parent has gone to
    // its own place.
    auto parentOf = [](const LayerParentUndoData& entry) {
        return dynamic_cast<krel::Layer*>(entry.parent.isEmpty() ? nullptr : entry.parent.toNode());
    };
    while (!placed.isEmpty()) {
        QVector<QPair<krel::Layer*, LayerParentUndoData>> waiting;
        QSet<krel::Layer*> waitingParents;
        for (const auto& p : qAsConst(placed)) {
            krel::Layer* parent = parentOf(p.second);
            const bool underItself = parent && parent != p.first->parentLayer()
                && (parent == p.first || parent->hasParentLayer(p.first));
            if (underItself || waitingParents.contains(parent)) {
                waitingParents.insert(parent);
                waiting.append(p);
            } else {
                placeLayer(p.first, p.second, parent, writeTransform);
            }
        }
        // Nothing more could go: the rest go as they are (the layer
        // refuses a parent under itself).
        if (waiting.size() == placed.size()) {
            for (const auto& p : qAsConst(waiting))
                placeLayer(p.first, p.second, parentOf(p.second), writeTransform);
            break;
        }
        placed = waiting;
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
    // Between construction and `endCapture`: the children of each parent
    // (the roots under none) of the captured layers, in their order then.
    QHash<QPair<Graph*, krel::Layer*>, QVector<krel::Layer*>> siblingsBefore;
    // The scene's member order before the move: a layer that changes
    // parent is listed anew among the members. The graph is the one that
    // holds the first layer. Of the lists and links only those of the
    // layers and their parents are kept: a move links a layer to its new
    // parent and unlinks it from the old one, and touches nothing else.
    GraphPlacement placement;
};

LayerOrderUndo::LayerOrderUndo() : Undo(kLayerOrderName, LayerOrder), d(std::make_unique<Impl>()) {}

LayerOrderUndo::LayerOrderUndo(const QList<krel::Layer*>& layers)
    : Undo(kLayerOrderName, LayerOrder), d(std::make_unique<Impl>())
{
    d->layers = layers;
    QList<Node*> touched;
    for (krel::Layer* layer : layers)
        if (layer) {
            touched.append(layer);
            if (krel::Layer* parent = layer->parentLayer())
                touched.append(parent);
        }
    for (krel::Layer* layer : layers)
        if (layer && layer->graph()) {
            d->placement = GraphPlacement::of(layer->graph(), touched);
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
        const QPair<Graph*, krel::Layer*> key = siblingListOf(layer);
        auto* scene = static_cast<Scene*>(key.first);
        if (scene && !d->siblingsBefore.contains(key))
            d->siblingsBefore.insert(key, key.second ? key.second->children() : scene->rootLayers());
    }
}

LayerOrderUndo::~LayerOrderUndo() = default;

QVector<GraphAddress> LayerOrderUndo::addresses() const { return d->addresses; }
QHash<QUuid, LayerParentUndoData> LayerOrderUndo::before() const { return d->before; }
QHash<QUuid, LayerParentUndoData> LayerOrderUndo::after() const { return d->after; }
QList<krel::Layer*> LayerOrderUndo::layers() const { return d->layers; }

void LayerOrderUndo::endCapture()
{
    QSet<krel::Layer*> changed;
    QHash<QPair<Graph*, krel::Layer*>, QVector<krel::Layer*>> unchangedOf;
    for (krel::Layer* layer : qAsConst(d->layers)) {
        if (!layer)
            continue;
        const LayerParentUndoData old = d->before.value(layer->uniqueId());
        const LayerParentUndoData now = placeNow(layer);
        if (now.index == old.index && now.parent == old.parent) {
            unchangedOf[siblingListOf(layer)].append(layer);
        } else {
            changed.insert(layer);
            d->after.insert(layer->uniqueId(), now);
        }
    }
    // Undo and redo place only the layers in the tables and leave the
    // others of each parent in the order they stand in. A layer back on
    // its own index may still have changed places with such a sibling
    // (the moves around it came out even): then the layers of that parent
    // that kept their index stay in the record, each placed where it is.
    for (auto it = unchangedOf.constBegin(); it != unchangedOf.constEnd(); ++it) {
        auto* scene = static_cast<Scene*>(it.key().first);
        krel::Layer* parent = it.key().second;
        const auto notChanged = [&](const QVector<krel::Layer*>& list) {
            QVector<krel::Layer*> out;
            for (krel::Layer* layer : list)
                if (!changed.contains(layer))
                    out.append(layer);
            return out;
        };
        const bool keptOrder = !scene
            || notChanged(d->siblingsBefore.value(it.key()))
                == notChanged(parent ? parent->children() : scene->rootLayers());
        for (krel::Layer* layer : it.value()) {
            if (keptOrder)
                d->before.remove(layer->uniqueId());
            else
                d->after.insert(layer->uniqueId(), placeNow(layer));
        }
    }
    d->layers.clear();
    d->siblingsBefore.clear();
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
