#include "studio/commands/render_node_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/serialized_node.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace krel {

namespace {

const QString kRenderNodeName = QStringLiteral("Render Node");

using NodeList = std::vector<Node*>;

// Lists for the copies a step's records take, kept from one step to the
// next. A copy that shared the graph's or the layer's list would make it
// copy its whole list at the step's first append, and a fresh one would be
// allocated for each step.
std::vector<NodeList>& spareLists()
{
    // Never destroyed: a record may give its lists back while statics go.
    static auto* spare = new std::vector<NodeList>();
    return *spare;
}

NodeList copyOf(const QList<Node*>& nodes)
{
    NodeList copy;
    std::vector<NodeList>& spare = spareLists();
    if (!spare.empty()) {
        copy = std::move(spare.back());
        spare.pop_back();
    }
    // Room to grow with the lists, which a step lengthens by a node.
    const std::size_t count = std::size_t(nodes.size());
    if (copy.capacity() < count)
        copy.reserve(count + count / 2 + 16);
    copy.assign(nodes.begin(), nodes.end());
    return copy;
}

void giveBack(NodeList& list)
{
    std::vector<NodeList>& spare = spareLists();
    list.clear();
    if (spare.size() < 8)
        spare.push_back(std::move(list));
    list = NodeList();
}

QVector<QUuid> idsOf(const NodeList& nodes)
{
    QVector<QUuid> ids;
    ids.reserve(nodes.size());
    for (Node* n : nodes)
        ids.append(n->uniqueId());
    return ids;
}

// The members of a graph and their indices as they stood when the records
// of a step began to redo, before any of the step's nodes came back: where
// the members the step left alone stand again once it is redone. Taken by
// the step's first records and used once by its last.
struct RedoStart {
    Graph* graph = nullptr;
    QList<Node*> members;
    // The leading members carry their positions; only the indices of the
    // others are kept, so that a step redone in a graph of thousands of
    // numbered members makes no list of them.
    int numbered = 0;
    QVector<qint32> tail;
    qint32 index(int i) const { return i < numbered ? qint32(i) : tail.value(i - numbered); }
};

RedoStart& redoStart()
{
    static RedoStart start;
    return start;
}

// Marks the fields a step's records keep beyond those every record has.
constexpr quint32 kStepTag = 0x4B525354;

QByteArray tagBytes(const QDataStream& stream, quint32 tag)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(stream.byteOrder());
    out << tag;
    return bytes;
}

// Whether `now` is `before` with only nodes of `added` behind it.
bool onlyAppended(const NodeList& before, const QList<Node*>& now, const QSet<Node*>& added)
{
    if (now.size() < int(before.size()))
        return false;
    // Compared as plain arrays of addresses: a step's records compare lists
    // of thousands of nodes.
    if (!before.empty() && !std::equal(before.data(), before.data() + before.size(), &now.at(0)))
        return false;
    return std::all_of(now.begin() + int(before.size()), now.end(), [&added](Node* n) { return added.contains(n); });
}

} // namespace

struct RenderNodeUndo::Impl {
    GraphAddress node;
    quint32 channels = 0;
    Mode mode = Before;
    // The graph the node's layer sits in, as it stands when the record is
    // made: member order and sort indices, every layer's node and render
    // node lists, the order of links in ports. Setting a render node
    // appends it to the layer's list and drops the one it replaces, which
    // a plain reset would not put back in its place; and the records of
    // the nodes a step makes and takes out between the two render records
    // re-insert nodes at the ends of lists and move members in an order of
    // their own. The record taken before the step puts this back on undo,
    // the one taken after it on redo.
    GraphPlacement placement;

    // A record of `beforeAppend`: `placement` holds the lists of the layers
    // the step sets render nodes in (a node list left empty keeps the
    // order that stands), the links of the ports the step relinks, and the
    // member list only when the step moved a member; an empty one keeps
    // the members where they stand, with `placement.numbered`.
    bool stepScoped = false;
    // With the member list empty: how many leading members stand as before
    // the step, their indices in `placement.sortIndices` (their positions
    // when it is empty).
    qint32 keptCount = 0;
    // What the step may move, as it stood before it; kept only until the
    // step settles, so the pointers are still those of the graph's nodes.
    struct Taken {
        Graph* graph = nullptr;
        // The node's output and the ports it fed, in its order.
        krel::Port* out = nullptr;
        QVector<krel::Port*> fed;
        NodeList members;
        // Empty when every member carried its position.
        QVector<qint32> sortIndices;
        QList<krel::Layer*> layers;
        std::vector<NodeList> layerNodes;
        ~Taken()
        {
            giveBack(members);
            for (NodeList& list : layerNodes)
                giveBack(list);
        }
    };
    std::unique_ptr<Taken> before;
    // A record of `beforeAppend`: the links of the node's output that the
    // step broke and no node it made took over (an input the new node's
    // output cannot feed). Taking the new nodes out gives back only the
    // links they hold, so undo makes these again and redo breaks them.
    QVector<SerializedConnection> dropped;

    // A record `settle` made for the end of a step (mode `After`): the
    // step left its members as they stood before it but for a window: the
    // first `windowStart` stand where they were with their indices, and so
    // do the last `windowTail` (numbered by their new positions where
    // `tailNumbered`); between them stand the members it added or moved,
    // `windowIds` with `windowIndices`. `beforeCount` members stood before
    // the step. `placement` holds the noted layers' lists and the order of
    // the links at the added nodes, its member list empty.
    qint32 beforeCount = 0;
    qint32 windowStart = 0;
    qint32 windowTail = 0;
    bool tailNumbered = false;
    QVector<QUuid> windowIds;
    QVector<qint32> windowIndices;

    Graph* graph() const
    {
        Node* found = node.toNode();
        krel::Layer* layer = found ? found->layer() : nullptr;
        return layer ? layer->graph() : nullptr;
    }
    void restoreWindow(Graph* graph) const;
};

void RenderNodeUndo::Impl::restoreWindow(Graph* graph) const
{
    // The members the step left alone, in the order they stood in before
    // it: as the step's first records found them on redo, or else as they
    // stand with the window's members left out.
    RedoStart& start = redoStart();
    RedoStart base;
    if (start.graph == graph && start.members.size() == beforeCount) {
        base = std::exchange(start, RedoStart());
    } else {
        start = RedoStart();
        QSet<Node*> moved;
        for (const QUuid& id : windowIds)
            if (Node* n = graph->findNodeByUniqueId(id))
                moved.insert(n);
        for (Node* n : graph->nodes())
            if (!moved.contains(n)) {
                base.members.append(n);
                base.tail.append(n->sortIndex());
            }
    }
    const int count = base.members.size();
    const int first = qBound(0, int(windowStart), count);
    const int last = count - qBound(0, int(windowTail), count - first);
    const int windowCount = windowIds.size();
    const int size = first + windowCount + count - last;
    // The order the step gives back, place by place: the members before
    // the window, the window's own, then those behind it.
    const auto orderAt = [&](int i) {
        if (i < first)
            return base.members.at(i);
        if (i < first + windowCount)
            return graph->findNodeByUniqueId(windowIds.at(i - first));
        return base.members.at(last + i - first - windowCount);
    };
    const auto indexAt = [&](int i) {
        if (i < first)
            return int(base.index(i));
        if (i < first + windowCount)
            return int(windowIndices.value(i - first));
        return tailNumbered ? i : int(base.index(last + i - first - windowCount));
    };
    // Mostly the nodes came back where the step left them: a graph left
    // as it stands keeps what it knows of its order and selection. That is
    // found without making the order, which only a graph put back needs.
    const QList<Node*> members = graph->nodes();
    bool same = members.size() == size && graph->numberedMembers() == placement.numbered;
    for (int i = 0; same && i < size; ++i)
        same = members.at(i) == orderAt(i) && members.at(i)->sortIndex() == indexAt(i);
    if (!same) {
        QList<Node*> order;
        QVector<int> indices;
        order.reserve(size);
        indices.reserve(size);
        for (int i = 0; i < size; ++i) {
            order.append(orderAt(i));
            indices.append(indexAt(i));
        }
        graph->restoreMemberOrder(order, indices, placement.numbered);
    }
    // Likewise the layers' lists and the links, each read by id: putting
    // them back reads the whole graph.
    bool inPlace = true;
    for (const GraphPlacement::LayerLists& lists : placement.layers) {
        Node* found = graph->findNodeByUniqueId(lists.layer);
        auto* layer = found && (found->attributes() & Node::LayerAttribute) ? dynamic_cast<krel::Layer*>(found)
                                                                           : nullptr;
        const GraphPlacement::LayerLists now = layer ? GraphPlacement::renderListsOf(layer) : lists;
        inPlace = inPlace && lists.nodes.isEmpty() && now.renderNodes == lists.renderNodes
                  && now.channels == lists.channels;
    }
    for (const GraphPlacement::PortLinks& links : placement.links) {
        Node* found = graph->findNodeByUniqueId(links.node);
        krel::Port* port = found ? found->findPortByUniqueId(links.port) : nullptr;
        const GraphPlacement::PortLinks now = port ? GraphPlacement::linksOf(port) : links;
        inPlace = inPlace && now.farNodes == links.farNodes && now.farPorts == links.farPorts;
    }
    if (!inPlace)
        placement.restore(graph);
}

RenderNodeUndo::RenderNodeUndo() : Undo(kRenderNodeName, RenderNode), d(std::make_unique<Impl>()) {}

RenderNodeUndo::RenderNodeUndo(Node* node, Mode mode) : Undo(kRenderNodeName, RenderNode), d(std::make_unique<Impl>())
{
    d->mode = mode;
    auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                               : nullptr;
    if (!sceneNode)
        return;
    d->node = node->address();
    d->channels = sceneNode->renderChannels();
    if (krel::Layer* layer = sceneNode->layer())
        d->placement = GraphPlacement::of(layer->graph());
}

RenderNodeUndo* RenderNodeUndo::beforeAppend(Node* node)
{
    auto* record = new RenderNodeUndo();
    Impl& d = *record->d;
    d.mode = Before;
    auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                               : nullptr;
    if (!sceneNode)
        return record;
    d.node = node->address();
    d.channels = sceneNode->renderChannels();
    krel::Layer* layer = sceneNode->layer();
    Graph* graph = layer ? layer->graph() : nullptr;
    if (!graph)
        return record;
    d.stepScoped = true;
    d.placement.present = true;
    d.placement.numbered = graph->numberedMembers();
    d.before = std::make_unique<Impl::Taken>();
    Impl::Taken& before = *d.before;
    before.graph = graph;
    before.members = copyOf(graph->nodes());
    const bool numbered = d.placement.numbered == int(before.members.size()) && graph->numberedMembersTrusted();
    if (!numbered) {
        before.sortIndices.reserve(before.members.size());
        for (Node* n : before.members)
            before.sortIndices.append(n->sortIndex());
    }
    record->noteLayer(layer);
    // Appending relinks the node's output to the new node and the inputs it
    // fed to the new node's output; taking the new node out links them back
    // at the ends of their lists.
    if (krel::Port* out = node->defaultOutputPort()) {
        before.out = out;
        before.fed = out->connections();
        if (out->connectionCount() >= 2)
            d.placement.links.append(GraphPlacement::linksOf(out));
        for (krel::Port* far : out->connections())
            if (far && far->connectionCount() >= 2)
                d.placement.links.append(GraphPlacement::linksOf(far));
    }
    return record;
}

void RenderNodeUndo::noteLayer(krel::Layer* layer)
{
    if (!d->before || !layer || d->before->layers.contains(layer))
        return;
    d->before->layers.append(layer);
    d->before->layerNodes.push_back(copyOf(layer->nodes()));
    d->placement.layers.append(GraphPlacement::renderListsOf(layer));
}

RenderNodeUndo* RenderNodeUndo::settle(const QList<Node*>& added, bool withAfter)
{
    if (!d->before)
        return nullptr;
    std::unique_ptr<Impl::Taken> before = std::move(d->before);
    const QSet<Node*> made(added.begin(), added.end());
    const QList<Node*> now = before->graph->nodes();
    const int count = int(before->members.size());
    if (krel::Port* out = before->out; out && !before->fed.isEmpty()) {
        const QVector<krel::Port*>& kept = out->connections();
        const QSet<krel::Port*> stillFed(kept.begin(), kept.end());
        for (krel::Port* far : qAsConst(before->fed)) {
            if (!far || !far->node() || stillFed.contains(far))
                continue;
            const QVector<krel::Port*>& links = far->connections();
            const auto takenOver = [&made](krel::Port* p) { return p && made.contains(p->node()); };
            if (std::any_of(links.begin(), links.end(), takenOver))
                continue;
            SerializedConnection link;
            link.outputNode = out->node()->uniqueId();
            link.outputPort = out->uniqueId();
            link.inputNode = far->node()->uniqueId();
            link.inputPort = far->uniqueId();
            d->dropped.append(link);
        }
    }
    // Making a link again places and numbers the members anew: where the
    // step dropped one, the record keeps the whole member list.
    bool kept = d->dropped.isEmpty() && onlyAppended(before->members, now, made);
    if (kept && before->sortIndices.isEmpty()) {
        // Each member carried its position, and still does where the graph
        // vouches for its numbers.
        if (before->graph->numberedMembers() < count || !before->graph->numberedMembersTrusted())
            for (int i = 0; kept && i < count; ++i)
                kept = now.at(i)->sortIndex() == i;
    } else if (kept) {
        for (int i = 0; kept && i < count; ++i)
            kept = now.at(i)->sortIndex() == before->sortIndices.at(i);
    }
    // Indices the members carried when not each its position.
    d->placement.sortIndices = before->sortIndices;
    if (kept) {
        d->keptCount = count;
    } else {
        d->placement.members = idsOf(before->members);
        if (before->sortIndices.isEmpty()) {
            d->placement.sortIndices.reserve(count);
            for (int i = 0; i < count; ++i)
                d->placement.sortIndices.append(i);
        }
    }
    std::vector<bool> appendedTo(std::size_t(before->layers.size()), false);
    for (int i = 0; i < before->layers.size(); ++i) {
        appendedTo[std::size_t(i)] = onlyAppended(before->layerNodes.at(i), before->layers.at(i)->nodes(), made);
        if (!appendedTo[std::size_t(i)])
            d->placement.layers[i].nodes = idsOf(before->layerNodes.at(i));
    }
    if (!withAfter)
        return nullptr;

    auto* record = new RenderNodeUndo();
    Impl& after = *record->d;
    after.mode = After;
    after.node = d->node;
    after.stepScoped = true;
    after.placement.present = true;
    after.placement.numbered = before->graph->numberedMembers();
    after.beforeCount = count;
    // The members the step left where they stood, with the indices they
    // had: the leading ones, and the trailing ones either with those
    // indices or each numbered by its new position.
    const NodeList& was = before->members;
    const int total = now.size();
    const auto indexBefore = [&before](int i) { return before->sortIndices.isEmpty() ? i : before->sortIndices.at(i); };
    int first = 0;
    if (kept)
        first = count;
    else
        while (first < count && first < total && now.at(first) == was.at(std::size_t(first))
               && now.at(first)->sortIndex() == indexBefore(first))
            ++first;
    const int room = std::min(count, total) - first;
    int keptTail = 0;
    while (keptTail < room && now.at(total - 1 - keptTail) == was.at(std::size_t(count - 1 - keptTail))
           && now.at(total - 1 - keptTail)->sortIndex() == indexBefore(count - 1 - keptTail))
        ++keptTail;
    int numberedTail = 0;
    while (numberedTail < room && now.at(total - 1 - numberedTail) == was.at(std::size_t(count - 1 - numberedTail))
           && now.at(total - 1 - numberedTail)->sortIndex() == total - 1 - numberedTail
           && indexBefore(count - 1 - numberedTail) == count - 1 - numberedTail)
        ++numberedTail;
    after.tailNumbered = numberedTail > keptTail;
    after.windowStart = first;
    after.windowTail = std::max(keptTail, numberedTail);
    const int last = total - after.windowTail;
    after.windowIds.reserve(last - first);
    after.windowIndices.reserve(last - first);
    for (int i = first; i < last; ++i) {
        after.windowIds.append(now.at(i)->uniqueId());
        after.windowIndices.append(now.at(i)->sortIndex());
    }
    // The noted layers' render nodes as the step left them, and their node
    // lists where the step did more than add its nodes behind them in the
    // order it made them, as putting them back does.
    for (int i = 0; i < before->layers.size(); ++i) {
        krel::Layer* layer = before->layers.at(i);
        GraphPlacement::LayerLists lists = GraphPlacement::renderListsOf(layer);
        const QList<Node*> nodes = layer->nodes();
        const NodeList& had = before->layerNodes.at(i);
        bool inMadeOrder = appendedTo[std::size_t(i)];
        for (int at = int(had.size()), next = 0; inMadeOrder && at < nodes.size(); ++at) {
            while (next < added.size() && added.at(next) != nodes.at(at))
                ++next;
            inMadeOrder = next < added.size();
        }
        if (!inMadeOrder) {
            lists.nodes.reserve(nodes.size());
            for (Node* n : nodes)
                lists.nodes.append(n->uniqueId());
        }
        after.placement.layers.append(lists);
    }
    // The order of the links at the added nodes, at both ends: making them
    // again puts each at the end of its ports' lists.
    QSet<krel::Port*> noted;
    const auto noteLinks = [&after, &noted](krel::Port* port) {
        if (port && port->connectionCount() >= 2 && !noted.contains(port)) {
            noted.insert(port);
            after.placement.links.append(GraphPlacement::linksOf(port));
        }
    };
    for (Node* n : added) {
        if (!n)
            continue;
        for (krel::Port* port : n->dataPorts() + n->parameterPorts()) {
            noteLinks(port);
            for (krel::Port* far : port->connections())
                noteLinks(far);
        }
    }
    return record;
}

RenderNodeUndo::~RenderNodeUndo() = default;

GraphAddress RenderNodeUndo::node() const { return d->node; }
quint32 RenderNodeUndo::channels() const { return d->channels; }
RenderNodeUndo::Mode RenderNodeUndo::mode() const { return d->mode; }

void RenderNodeUndo::apply()
{
    // A node that held no channel when recorded gets none back: setting
    // it with no channels would give it the layer's default channel. The
    // placement puts the layer's render lists back as they were.
    if (d->node.isEmpty() || d->channels == 0)
        return;
    Node* node = d->node.toNode();
    auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                               : nullptr;
    if (sceneNode && sceneNode->layer())
        sceneNode->layer()->setRenderNode(sceneNode, d->channels);
}

void RenderNodeUndo::undo()
{
    if (d->mode != Before)
        return;
    // A step never settled may have moved anything it could.
    settle({});
    apply();
    Node* node = d->node.toNode();
    krel::Layer* layer = node ? node->layer() : nullptr;
    Graph* graph = layer ? layer->graph() : nullptr;
    if (!graph)
        return;
    for (const SerializedConnection& link : qAsConst(d->dropped))
        graph->connectPorts(link, false);
    if (!d->stepScoped || !d->placement.members.isEmpty()) {
        d->placement.restore(graph);
        return;
    }
    // The members stand as before the step once its nodes are taken out;
    // they are put back where they stand, the leading ones with the
    // indices they had, which also sets the graph's numbering as it was.
    // Mostly taking the nodes out left each member its index: a graph left
    // as it stands keeps what it knows of its order, and an undo in a graph
    // of thousands of members does not place them all anew.
    const QVector<qint32>& kept = d->placement.sortIndices;
    const QList<Node*> members = graph->nodes();
    const auto keptIndex = [&](int i, int now) {
        return i < d->keptCount ? (kept.isEmpty() ? i : kept.value(i)) : now;
    };
    // Members behind the kept ones keep the index they hold, so only the
    // kept ones are compared; the list of indices is made only for a
    // graph that is put back, not for every undo of a step in a long one.
    bool same = graph->numberedMembersTrusted() && graph->numberedMembers() == d->placement.numbered;
    for (int i = 0; same && i < members.size() && i < d->keptCount; ++i) {
        const int now = members.at(i)->sortIndex();
        same = keptIndex(i, now) == now;
    }
    if (!same && !members.isEmpty()) {
        QVector<int> indices(members.size());
        for (int i = 0; i < members.size(); ++i)
            indices[i] = keptIndex(i, members.at(i)->sortIndex());
        graph->restoreMemberOrder(members, indices, d->placement.numbered);
    }
    // The layers' lists and the links as the record has them.
    GraphPlacement rest = d->placement;
    rest.members.clear();
    rest.sortIndices.clear();
    rest.restore(graph);
}

void RenderNodeUndo::redo()
{
    if (d->mode == Before) {
        Graph* graph = d->stepScoped || !d->dropped.isEmpty() ? d->graph() : nullptr;
        if (!graph)
            return;
        // Where the members stand before any of the step's nodes come
        // back, for the step's last record.
        if (d->stepScoped) {
            RedoStart& start = redoStart();
            start.graph = graph;
            start.members = graph->nodes();
            const int count = start.members.size();
            start.numbered = graph->numberedMembersTrusted() ? std::min(graph->numberedMembers(), count) : 0;
            start.tail.clear();
            start.tail.reserve(count - start.numbered);
            for (int i = start.numbered; i < count; ++i)
                start.tail.append(start.members.at(i)->sortIndex());
        }
        // The step breaks the links it dropped again, ahead of the records
        // that put its nodes back.
        for (const SerializedConnection& link : qAsConst(d->dropped))
            graph->disconnectPorts(link);
        return;
    }
    if (d->mode != After)
        return;
    if (d->stepScoped) {
        if (Graph* graph = d->graph())
            d->restoreWindow(graph);
        return;
    }
    apply();
    Node* node = d->node.toNode();
    krel::Layer* layer = node ? node->layer() : nullptr;
    if (layer)
        d->placement.restore(layer->graph());
}

int RenderNodeUndo::memoryUsage() const
{
    qint64 bytes = 32 + d->node.memoryUsage() + d->placement.memoryUsage();
    if (d->stepScoped && d->placement.members.isEmpty())
        bytes += 4 * qint64(d->placement.sortIndices.size());
    if (d->before)
        bytes += 64 + 4 * qint64(d->before->sortIndices.size());
    bytes += 68 * qint64(d->dropped.size());
    bytes += 20 * qint64(d->windowIds.size());
    return int(bytes);
}

void RenderNodeUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    GraphAddress node;
    quint32 channels = 0;
    qint32 mode = 0;
    stream >> node >> channels >> mode;
    GraphPlacement placement;
    readPlacement(stream, placement);
    if (stream.status() != QDataStream::Ok)
        return;
    // A step's record keeps more behind a tag of its own; one written
    // without those fields reads as a record of the whole graph.
    Impl step;
    QIODevice* device = stream.device();
    if (device && device->peek(4) == tagBytes(stream, kStepTag)) {
        quint32 tag = 0;
        stream >> tag >> step.keptCount;
        readCountedList<qint32>(stream, step.dropped);
        stream >> step.beforeCount >> step.windowStart >> step.windowTail >> step.tailNumbered;
        readCountedList<qint32>(stream, step.windowIds);
        readCountedList<qint32>(stream, step.windowIndices);
        if (stream.status() != QDataStream::Ok)
            return;
        step.stepScoped = true;
    }
    d->before.reset();
    d->stepScoped = step.stepScoped;
    d->keptCount = step.keptCount;
    d->dropped = step.dropped;
    d->beforeCount = step.beforeCount;
    d->windowStart = step.windowStart;
    d->windowTail = step.windowTail;
    d->tailNumbered = step.tailNumbered;
    d->windowIds = step.windowIds;
    d->windowIndices = step.windowIndices;
    d->placement = placement;
    d->node = node;
    d->channels = channels;
    // Any other value acts on neither side.
    d->mode = Mode(mode);
}

void RenderNodeUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << d->node << d->channels << qint32(d->mode);
    writePlacement(stream, d->placement);
    if (!d->stepScoped)
        return;
    stream << kStepTag << d->keptCount;
    writeCountedList<qint32>(stream, d->dropped);
    stream << d->beforeCount << d->windowStart << d->windowTail << d->tailNumbered;
    writeCountedList<qint32>(stream, d->windowIds);
    writeCountedList<qint32>(stream, d->windowIndices);
}

} // namespace krel
