#include "studio/commands/layer_order_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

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

namespace {

// Marks the stretch of the member list a record keeps, behind the fields
// every record has.
constexpr quint32 kStretchTag = 0x4B4C5354;

QByteArray stretchTagBytes(const QDataStream& stream)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(stream.byteOrder());
    out << kStretchTag;
    return bytes;
}

} // namespace

struct LayerOrderUndo::Impl {
    QVector<GraphAddress> addresses;
    QHash<QUuid, LayerParentUndoData> before;
    QHash<QUuid, LayerParentUndoData> after;
    QList<krel::Layer*> layers;
    // Between construction and `endCapture`: the children of each parent
    // (the roots under none) of the captured layers, in their order then.
    QHash<QPair<Graph*, krel::Layer*>, QVector<krel::Layer*>> siblingsBefore;
    // Of the lists and links only those of the layers and their parents
    // are kept: a move links a layer to its new parent and unlinks it from
    // the old one, and touches nothing else. The graph is the one that
    // holds the first layer. A record read without a stretch (below) keeps
    // the whole member list here.
    GraphPlacement placement;
    // The scene's member order before the move, kept until `endCapture`: a
    // layer that changes parent is listed anew among the members, and the
    // members' sort indices follow. The leading `numbered` members carried
    // their positions (the graph vouched for them); the others' indices are
    // in `tailIndices`.
    struct Taken {
        Graph* graph = nullptr;
        QList<Node*> members;
        int numbered = 0;
        QVector<qint32> tailIndices;
    };
    std::unique_ptr<Taken> taken;
    // What the move changed of the member list: the stretch of
    // `stretchLength` members from `stretchFrom` on; the members before and
    // after it stood, and stand, in their places with the same indices.
    // Each side of the move tells the stretch as it stood then by the
    // places its members hold on the other side, in runs (first place,
    // count): a move shifts long runs of members by a place or a few, and
    // naming each member of the stretch would make every grouping in a
    // scene of thousands cost as much as the scene. Each member stood with
    // its position as index where the side's `indices` is empty, else with
    // the index there. Undo gives the side before back, redo the side after:
    // placing the links again need not put the members as the move did.
    struct Side {
        QVector<QPair<qint32, qint32>> runs;
        QVector<qint32> indices;
        qint32 numbered = 0;
    };
    bool stretchKept = false;
    qint32 stretchFrom = 0;
    qint32 stretchLength = 0;
    Side sideBefore;
    Side sideAfter;

    void keepChangedStretch();
    // Puts one side's stretch into the member list and indices that stood
    // before undo or redo moved the layers, and the whole list with them
    // into the graph: moving the layers places their links anew, which
    // moves members and writes indices of its own.
    void restoreStretch(Graph* graph, const Side& side, const QList<Node*>& members, QVector<int> indices) const;
    // Whether a side's runs name each place of the stretch once in a
    // member list of the count given; of any count (the largest), whether
    // they are whole in themselves.
    bool runsFit(const Side& side, int memberCount) const;
};

namespace {

// Where each member of `from`'s stretch stands in `to`, in runs; false
// when one is missing there or two stand in one place. Mostly a place or
// two off the one before it, or behind the end of a run not long left
// (members that moved together, with others between them that stayed);
// the few others are looked for along the stretch, and past a handful of
// those through a sorted table of the stretch.
bool runsOf(const QList<Node*>& from, const QList<Node*>& to, int first, int last,
            QVector<QPair<qint32, qint32>>& runs)
{
    runs.clear();
    std::vector<std::pair<Node*, int>> table;
    int searches = 0;
    std::array<int, 4> recentEnds;
    recentEnds.fill(-1);
    const auto place = [&](Node* n, int guess) {
        for (int step = 0; step <= 4; ++step)
            for (const int p : {guess + step, guess - step})
                if (p >= first && p <= last && to.at(p) == n)
                    return p;
        for (const int end : recentEnds)
            for (int p = end; end >= 0 && p < end + 4; ++p)
                if (p >= first && p <= last && to.at(p) == n)
                    return p;
        if (searches < 8) {
            ++searches;
            for (int p = first; p <= last; ++p)
                if (to.at(p) == n)
                    return p;
            return -1;
        }
        if (table.empty()) {
            table.reserve(std::size_t(last - first + 1));
            for (int p = first; p <= last; ++p)
                table.emplace_back(to.at(p), p);
            std::sort(table.begin(), table.end());
        }
        const auto found = std::lower_bound(table.begin(), table.end(), std::make_pair(n, -1));
        return found != table.end() && found->first == n ? found->second : -1;
    };
    // A run goes on while the members agree pointer for pointer, compared
    // a block at a time: a long run of members that moved together is read
    // as memory, not member by member.
    const auto runLength = [&](int i, int p) {
        const int most = std::min(last - i, last - p) + 1;
        Node* const* a = &from.at(i);
        Node* const* b = &to.at(p);
        constexpr int Block = 64;
        int k = 0;
        while (k + Block <= most && std::memcmp(a + k, b + k, Block * sizeof(Node*)) == 0)
            k += Block;
        while (k < most && a[k] == b[k])
            ++k;
        return k;
    };
    int shift = 0;
    for (int i = first; i <= last;) {
        Node* n = from.at(i);
        int p = i + shift;
        const bool onRun = !runs.isEmpty() && p >= first && p <= last && to.at(p) == n;
        if (!onRun) {
            p = place(n, p);
            if (p < 0)
                return false;
            if (!runs.isEmpty()) {
                std::rotate(recentEnds.rbegin(), recentEnds.rbegin() + 1, recentEnds.rend());
                recentEnds[0] = runs.last().first + runs.last().second;
            }
            runs.append(qMakePair(qint32(p), qint32(0)));
            shift = p - i;
        }
        const int length = runLength(i, p);
        runs.last().second += length;
        i += length;
    }
    // Each place of the stretch is named once: the runs, in the order of
    // their places, neither overlap nor leave a place out (their lengths
    // add up to the stretch).
    std::vector<std::pair<qint32, qint32>> byPlace;
    byPlace.reserve(std::size_t(runs.size()));
    for (const auto& run : qAsConst(runs))
        byPlace.emplace_back(run.first, run.second);
    std::sort(byPlace.begin(), byPlace.end());
    for (std::size_t k = 1; k < byPlace.size(); ++k)
        if (byPlace[k - 1].first + byPlace[k - 1].second > byPlace[k].first)
            return false;
    return true;
}

} // namespace

void LayerOrderUndo::Impl::keepChangedStretch()
{
    const std::unique_ptr<Taken> was = std::move(taken);
    if (!was || !was->graph)
        return;
    Graph* graph = was->graph;
    const QList<Node*> now = graph->nodes();
    const QList<Node*>& old = was->members;
    const int count = old.size();
    const int numberedNow = graph->numberedMembersTrusted() ? std::min(graph->numberedMembers(), now.size()) : 0;
    const auto indexBefore = [&](int i) { return i < was->numbered ? i : was->tailIndices.at(i - was->numbered); };
    const auto indexNow = [&](int i) { return i < numberedNow ? i : now.at(i)->sortIndex(); };
    const auto same = [&](int i) { return now.at(i) == old.at(i) && indexNow(i) == indexBefore(i); };
    bool fits = now.size() == count;
    int from = 0;
    int to = count - 1;
    if (fits) {
        while (from < count && same(from))
            ++from;
        while (to >= from && same(to))
            --to;
        // A move only reorders: each member of the stretch stands once in
        // it on the other side. Anything else keeps the whole list.
        fits = runsOf(old, now, from, to, sideBefore.runs) && runsOf(now, old, from, to, sideAfter.runs);
    }
    if (!fits) {
        sideBefore = Side();
        sideAfter = Side();
        // Only the members still in the graph are read.
        const QSet<Node*> live(now.begin(), now.end());
        placement.members.clear();
        placement.sortIndices.clear();
        for (int i = 0; i < count; ++i)
            if (live.contains(old.at(i))) {
                placement.members.append(old.at(i)->uniqueId());
                placement.sortIndices.append(indexBefore(i));
            }
        return;
    }
    stretchKept = true;
    stretchFrom = from;
    stretchLength = std::max(0, to - from + 1);
    sideBefore.numbered = placement.numbered;
    sideAfter.numbered = graph->numberedMembers();
    if (to >= was->numbered) {
        sideBefore.indices.reserve(stretchLength);
        for (int i = from; i <= to; ++i)
            sideBefore.indices.append(indexBefore(i));
    }
    if (to >= numberedNow) {
        sideAfter.indices.reserve(stretchLength);
        for (int i = from; i <= to; ++i)
            sideAfter.indices.append(indexNow(i));
    }
}

bool LayerOrderUndo::Impl::runsFit(const Side& side, int memberCount) const
{
    if (stretchFrom < 0 || stretchLength < 0 || stretchFrom > memberCount - stretchLength)
        return false;
    if (!side.indices.isEmpty() && side.indices.size() != stretchLength)
        return false;
    // The lengths first: each place is marked only once they add up, so
    // that a damaged record allocates nothing for what it claims.
    qint64 total = 0;
    for (const auto& run : side.runs) {
        if (run.second <= 0 || run.first < stretchFrom || run.first - stretchFrom > stretchLength - run.second)
            return false;
        total += run.second;
    }
    if (total != stretchLength)
        return false;
    if (memberCount == std::numeric_limits<int>::max())
        return true;
    std::vector<bool> named(std::size_t(stretchLength), false);
    for (const auto& run : side.runs)
        for (int k = 0; k < run.second; ++k) {
            const std::size_t at = std::size_t(run.first - stretchFrom + k);
            if (named[at])
                return false;
            named[at] = true;
        }
    return true;
}

void LayerOrderUndo::Impl::restoreStretch(Graph* graph, const Side& side, const QList<Node*>& members,
                                          QVector<int> indices) const
{
    QList<Node*> order = members;
    if (runsFit(side, members.size())) {
        int at = stretchFrom;
        for (const auto& run : side.runs)
            for (int k = 0; k < run.second; ++k, ++at) {
                order[at] = members.at(run.first + k);
                indices[at] = side.indices.isEmpty() ? at : side.indices.at(at - stretchFrom);
            }
    }
    // Mostly placing the links put the members just so: a graph left as it
    // stands keeps what it knows of its order.
    const QList<Node*> current = graph->nodes();
    bool same = current == order && graph->numberedMembers() == side.numbered;
    const int numbered = graph->numberedMembersTrusted() ? std::min(graph->numberedMembers(), current.size()) : 0;
    for (int i = 0; same && i < current.size(); ++i)
        same = (i < numbered ? i : current.at(i)->sortIndex()) == indices.at(i);
    if (!same)
        graph->restoreMemberOrder(order, indices, side.numbered);
}

namespace {

// Whether the two lists name the same layers in the same order once the
// layers in `changed` are left out of both. Where the lists agree place by
// place at either end, they agree also without those layers, whichever
// they are: only the stretch between is looked up, so that a step moving a
// few of a scene's thousands of root layers does not look up every one.
bool sameOrderUnchanged(const QVector<krel::Layer*>& before, const QVector<krel::Layer*>& now,
                        const QSet<krel::Layer*>& changed)
{
    int head = 0;
    const int shorter = std::min(before.size(), now.size());
    while (head < shorter && before.at(head) == now.at(head))
        ++head;
    int tailBefore = before.size();
    int tailNow = now.size();
    while (tailBefore > head && tailNow > head && before.at(tailBefore - 1) == now.at(tailNow - 1)) {
        --tailBefore;
        --tailNow;
    }
    int a = head;
    int b = head;
    for (;;) {
        while (a < tailBefore && changed.contains(before.at(a)))
            ++a;
        while (b < tailNow && changed.contains(now.at(b)))
            ++b;
        if (a == tailBefore || b == tailNow)
            return a == tailBefore && b == tailNow;
        if (before.at(a) != now.at(b))
            return false;
        ++a;
        ++b;
    }
}

} // namespace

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
            Graph* graph = layer->graph();
            d->placement = GraphPlacement::of(graph, touched);
            d->taken = std::make_unique<Impl::Taken>();
            d->taken->graph = graph;
            d->taken->members = graph->nodes();
            const int count = d->taken->members.size();
            d->taken->numbered = graph->numberedMembersTrusted() ? std::min(graph->numberedMembers(), count) : 0;
            d->taken->tailIndices.reserve(count - d->taken->numbered);
            for (int i = d->taken->numbered; i < count; ++i)
                d->taken->tailIndices.append(d->taken->members.at(i)->sortIndex());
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
        const bool keptOrder = !scene
            || sameOrderUnchanged(d->siblingsBefore.value(it.key()),
                                  parent ? parent->children() : scene->rootLayers(), changed);
        for (krel::Layer* layer : it.value()) {
            if (keptOrder)
                d->before.remove(layer->uniqueId());
            else
                d->after.insert(layer->uniqueId(), placeNow(layer));
        }
    }
    d->layers.clear();
    d->siblingsBefore.clear();
    d->keepChangedStretch();
}

bool LayerOrderUndo::isEmpty() const
{
    return d->before.isEmpty();
}

namespace {

// The member list and indices as they stand, for a stretch to go into.
void membersNow(Graph* graph, QList<Node*>& members, QVector<int>& indices)
{
    members = graph->nodes();
    const int numbered = graph->numberedMembersTrusted() ? std::min(graph->numberedMembers(), members.size()) : 0;
    indices.reserve(members.size());
    for (int i = 0; i < members.size(); ++i)
        indices.append(i < numbered ? i : members.at(i)->sortIndex());
}

} // namespace

Graph* LayerOrderUndo::graphOfLayers() const
{
    Node* target = d->addresses.isEmpty() ? nullptr : ownerAddress(d->addresses.first()).toNode();
    return target && (target->attributes() & Node::GraphAttribute) ? dynamic_cast<Graph*>(target) : nullptr;
}

void LayerOrderUndo::undo()
{
    Graph* graph = graphOfLayers();
    QList<Node*> members;
    QVector<int> indices;
    // Even a move that left the member list as it was has its undo place
    // links anew: the list and indices the move left come back too.
    if (graph && d->stretchKept)
        membersNow(graph, members, indices);
    placeLayers(d->addresses, d->before, true);
    if (!graph)
        return;
    if (d->stretchKept)
        d->restoreStretch(graph, d->sideBefore, members, indices);
    d->placement.restore(graph);
}

void LayerOrderUndo::redo()
{
    Graph* graph = d->stretchKept ? graphOfLayers() : nullptr;
    QList<Node*> members;
    QVector<int> indices;
    if (graph)
        membersNow(graph, members, indices);
    placeLayers(d->addresses, d->after, false);
    if (graph)
        d->restoreStretch(graph, d->sideAfter, members, indices);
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
    for (const Impl::Side* side : {&d->sideBefore, &d->sideAfter})
        bytes += 8 * qint64(side->runs.size()) + 4 * qint64(side->indices.size());
    if (d->taken)
        bytes += 8 * qint64(d->taken->members.size()) + 4 * qint64(d->taken->tailIndices.size());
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
    // A record with the changed stretch keeps it behind a tag of its own;
    // one written without reads with the member list of its placement.
    Impl read;
    QIODevice* device = stream.device();
    if (device && device->peek(4) == stretchTagBytes(stream)) {
        quint32 tag = 0;
        stream >> tag >> read.stretchFrom >> read.stretchLength;
        for (Impl::Side* side : {&read.sideBefore, &read.sideAfter}) {
            stream >> side->numbered;
            if (!readCountedList<qint32>(stream, side->runs, [](QDataStream& in, QPair<qint32, qint32>& run) {
                    in >> run.first >> run.second;
                })
                || !readCountedList<qint32>(stream, side->indices))
                return;
            // The runs are checked against the member list when undo or
            // redo uses them; here only against themselves.
            if (!read.runsFit(*side, std::numeric_limits<int>::max())) {
                stream.setStatus(QDataStream::ReadCorruptData);
                return;
            }
        }
        read.stretchKept = true;
    }
    d->taken.reset();
    d->stretchKept = read.stretchKept;
    d->stretchFrom = read.stretchFrom;
    d->stretchLength = read.stretchLength;
    d->sideBefore = read.sideBefore;
    d->sideAfter = read.sideAfter;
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
    if (!d->stretchKept)
        return;
    stream << kStretchTag << d->stretchFrom << d->stretchLength;
    for (const Impl::Side* side : {&d->sideBefore, &d->sideAfter}) {
        stream << side->numbered << qint32(side->runs.size());
        for (const auto& run : side->runs)
            stream << run.first << run.second;
        writeCountedList<qint32>(stream, side->indices);
    }
}

} // namespace krel
