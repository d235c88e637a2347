#include "studio/evaluation/graph_cache.h"

#include <QSet>

#include "studio/core/logging.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/graph/graph.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/event_code.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace krel {

namespace {

// A member's place in the order the graph gives its nodes.
int sortIndexOf(const NodeCache* cache) { return cache->node() ? cache->node()->sortIndex() : 0; }

// The place behind every member of an index up to `index` in a list in
// index order: where a stable sort puts a member of that index.
template <typename Key>
int placeBehind(const QVector<NodeCache*>& list, int index, const Key& key)
{
    const auto at = std::upper_bound(list.cbegin(), list.cend(), index,
                                     [&](int value, const NodeCache* c) { return value < key(c); });
    return int(at - list.cbegin());
}

// Puts a stretch of members in the order of their indices where those are
// distinct and leave no gap (members the graph numbered by their places):
// each goes straight to its place, which is the only order a sort could
// give them, without sorting a stretch of thousands. False, and the
// stretch as it was, otherwise.
bool placeDistinctIndices(std::vector<std::pair<int, NodeCache*>>& stretch)
{
    if (stretch.empty())
        return true;
    const auto byIndex = [](const std::pair<int, NodeCache*>& a, const std::pair<int, NodeCache*>& b) {
        return a.first < b.first;
    };
    const auto [fewest, most] = std::minmax_element(stretch.begin(), stretch.end(), byIndex);
    const int first = fewest->first;
    if (qint64(most->first) - first + 1 != qint64(stretch.size()))
        return false;
    std::vector<NodeCache*> byPlace(stretch.size(), nullptr);
    for (const auto& entry : stretch) {
        NodeCache*& slot = byPlace[std::size_t(entry.first - first)];
        if (slot)
            return false;
        slot = entry.second;
    }
    for (std::size_t i = 0; i < byPlace.size(); ++i)
        stretch[i] = {first + int(i), byPlace[i]};
    return true;
}

const QByteArray kGraphCacheKey = QByteArrayLiteral("Graph Cache");

// The render channels a node draws for in its layer: scene nodes carry
// them. Until scene nodes exist no node is a render node.
int graphCacheRenderChannels(const Node* node)
{
    Q_UNUSED(node)
    return 0;
}

} // namespace

GraphCache::GraphCache(Graph* graph, NodeCache* parent) : NodeCache(graph, parent), m_graph(graph)
{
    m_numbering.setRenumber([this](int from, int to) {
        const int base = m_numbering.base();
        for (int i = from; i < to && i < m_children.size(); ++i)
            m_children.at(i)->m_memberSlot = i - base;
    });
    if (!graph)
        return;
    for (auto it = graph->constBegin(); it != graph->constEnd(); ++it) {
        NodeCache* child = (*it)->createCache(this);
        if (!child)
            continue;
        appendChild(child);
        child->addEventListener(this, kGraphCacheKey);
    }
}

void GraphCache::appendChild(NodeCache* child)
{
    // Blocks stand before the end: a member put behind them moves none.
    settleLinkStretch();
    if (m_sortedAt != NotSorted && m_sortedAt == nodeSortIndexWrites() && m_numbering.isSettled()) {
        m_sortedPrefix = m_children.size();
        m_prefixWrites = m_sortedAt;
    } else if (m_sortedAt != NotSorted) {
        m_sortedPrefix = -1;
    }
    m_sortedAt = NotSorted;
    child->m_memberSlot = m_children.size() - m_numbering.base();
    m_children.append(child);
    Node* node = child->node();
    const QUuid id = child->nodeUniqueId();
    if ((node && m_byNode.contains(node)) || (!id.isNull() && m_byId.contains(id)))
        m_sharedKeys = true;
    if (node && !m_byNode.contains(node))
        m_byNode.insert(node, child);
    if (!id.isNull() && !m_byId.contains(id))
        m_byId.insert(id, child);
    if (!m_indexedAs.contains(child) && child->findsInside())
        ++m_findingInside;
    m_indexedAs.insert(child, qMakePair(node, id));
}

void GraphCache::memberIdChanged(NodeCache* member)
{
    const auto found = member ? m_indexedAs.find(member) : m_indexedAs.end();
    if (found == m_indexedAs.end())
        return;
    // A pass may be reading the index: the list decides from now on.
    if (!onOwnerThread() || isEvaluating() || isInPass()) {
        m_idsMoved.store(true, std::memory_order_release);
        return;
    }
    const QUuid id = member->nodeUniqueId();
    if (found->second == id)
        return;
    if (m_byId.value(found->second) == member)
        m_byId.remove(found->second);
    if (!id.isNull()) {
        if (m_byId.contains(id))
            m_sharedKeys = true;
        else
            m_byId.insert(id, member);
    }
    found->second = id;
}

void GraphCache::forgetChild(NodeCache* child)
{
    const auto found = m_indexedAs.find(child);
    if (found == m_indexedAs.end())
        return;
    if (child->findsInside())
        --m_findingInside;
    const auto keys = found.value();
    m_indexedAs.erase(found);
    if (m_byNode.value(keys.first) == child)
        m_byNode.remove(keys.first);
    if (m_byId.value(keys.second) == child)
        m_byId.remove(keys.second);
}

GraphCache::~GraphCache()
{
    for (NodeCache* child : qAsConst(m_children))
        child->removeEventListener(this);
    const QVector<NodeCache*> children = std::move(m_children);
    m_children.clear();
    m_byNode.clear();
    m_byId.clear();
    m_indexedAs.clear();
    m_findingInside = 0;
    qDeleteAll(children);
}

void GraphCache::destroy()
{
    for (NodeCache* child : qAsConst(m_children))
        child->removeEventListener(this);
    for (NodeCache* child : qAsConst(m_children))
        child->destroy();
    NodeCache::destroy();
}

namespace {

// Reports a port link from `holder` to `held` to the graph whose member
// `held` is.
void noteLinkHolder(NodeCache* holder, NodeCache* held)
{
    if (GraphCache* graph = held ? held->graphCache() : nullptr)
        graph->noteHolder(holder, held);
}

} // namespace

void GraphCache::noteHolder(NodeCache* holder, NodeCache* held)
{
    if (holder && held)
        m_holders[held].insert(holder);
}

void GraphCache::linkPorts(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort)
{
    if (PortCache* out = source->port(sourcePort->id())) {
        out->addConnection(target, targetPort->id());
        noteLinkHolder(source, target);
    }
    if (PortCache* in = target->port(targetPort->id())) {
        in->addConnection(source, sourcePort->id());
        noteLinkHolder(target, source);
    }
}

void GraphCache::init()
{
    NodeCache::init();
    // Members first: the links below reach a source's layer cache, which a
    // member knows only once it is initialised.
    for (NodeCache* child : qAsConst(m_children)) {
        child->init();
        child->addEventListener(this, kGraphCacheKey);
    }
    for (NodeCache* child : qAsConst(m_children)) {
        Node* node = child->node();
        if (!node)
            continue;
        for (Port* in : node->parameterPorts()) {
            if (!in->isInput() || !in->isConnected())
                continue;
            for (Port* out : in->connections()) {
                NodeCache* source = out && out->node() ? cacheForNode(out->node(), false) : nullptr;
                if (!source)
                    continue;
                child->markDirty(0x82);
                source->addDependent(child, DependentData::Parameter);
                linkPorts(source, out, child, in);
            }
        }
        for (Port* in : node->dataInputPorts()) {
            if (!in->isConnected())
                continue;
            for (Port* out : in->connections()) {
                NodeCache* source = out && out->node() ? cacheForNode(out->node(), false) : nullptr;
                if (!source)
                    continue;
                source->addDependent(child, DependentData::Data);
                NodeCache* layer = source->layerCache();
                if (layer && layer != child->layerCache())
                    layer->addDependent(child, DependentData::Data);
                linkPorts(source, out, child, in);
            }
        }
    }
}

NodeCache* GraphCache::cacheForNode(Node* node, bool recursive) const
{
    if (!node)
        return nullptr;
    if (node == this->node())
        return const_cast<GraphCache*>(this);
    if (!recursive) {
        // A member's node never changes to another node, so a member not
        // indexed under `node` does not have it.
        NodeCache* indexed = m_byNode.value(node);
        if (!m_sharedKeys && (!indexed || indexed->node() == node))
            return indexed;
        for (NodeCache* child : m_children)
            if (child->node() == node)
                return child;
        return nullptr;
    }
    // A direct member is found first, as the walk below would find it: a
    // node is a member of one graph only.
    NodeCache* indexed = m_byNode.value(node);
    if (!m_sharedKeys && indexed && indexed->node() == node)
        return indexed;
    // With no member that looks inside, only a layer's cache could still
    // answer: for a bolt of its own, or for a node with its id. A miss in
    // both indices is then final, and a walk over a large scene's members
    // for each new member of a layer not yet made would cost the scene's
    // size each time.
    if (!indexed && !m_sharedKeys && m_findingInside == 0 && !(node->attributes() & Node::BoltAttribute)
        && !m_idsMoved.load(std::memory_order_acquire) && !m_byId.contains(node->uniqueId()))
        return nullptr;
    for (NodeCache* child : m_children)
        if (NodeCache* found = child->cacheForNode(node, true))
            return found;
    return nullptr;
}

NodeCache* GraphCache::cacheForUniqueId(const QUuid& id, bool recursive) const
{
    if (id == nodeUniqueId())
        return const_cast<GraphCache*>(this);
    // With no member that looks inside, each member answers for its own id
    // only, and the walk below would find what the list does: a removal
    // replayed after a pass would otherwise walk the whole scene.
    if (!recursive || m_findingInside == 0) {
        NodeCache* indexed = m_byId.value(id);
        if (!m_sharedKeys && indexed && indexed->nodeUniqueId() == id)
            return indexed;
        // Every member is indexed under the id it has: a miss is final.
        if (!m_sharedKeys && !indexed && !m_idsMoved.load(std::memory_order_acquire))
            return nullptr;
        for (NodeCache* child : m_children)
            if (child->nodeUniqueId() == id)
                return child;
        return nullptr;
    }
    for (NodeCache* child : m_children)
        if (NodeCache* found = child->cacheForUniqueId(id, true))
            return found;
    return nullptr;
}

void* GraphCache::dataFromNode(Node* node, unsigned int port) const
{
    NodeCache* cache = cacheForNode(node, false);
    if (!cache || cache == this) {
        qCDebug(lcEvaluation) << "No cache";
        return nullptr;
    }
    return cache->data(port, 0, 0);
}

void GraphCache::sortNodes()
{
    // Every link sorts again, and a link moves at most the members between
    // its ends (the graph's own order moves no others): the list is sorted
    // already but for one stretch. Only that stretch is sorted, so that a
    // scene of many layers does not pay a whole sort for each link.
    if (m_sortedAt != NotSorted && m_sortedAt == nodeSortIndexWrites() && m_numbering.isSettled())
        return;
    // A single link tells what it renumbered through the graph, which
    // then places only those members here too.
    if (m_graph && placeTold(m_graph->lastPlacement()))
        return;
    if (appendedSince(nodeSortIndexWrites()) && m_numbering.isSettled())
        placeAppended();
    else
        sortMembers();
    m_sortedPrefix = -1;
    m_sortedAt = nodeSortIndexWrites();
}

bool GraphCache::appendedSince(quint64 writes) const
{
    return m_sortedAt == NotSorted && m_sortedPrefix >= 0 && m_sortedPrefix <= m_children.size()
           && m_prefixWrites == writes;
}

bool GraphCache::placeTold(const MembersReordered* told)
{
    if (!told || told->writesAfter != nodeSortIndexWrites() || !m_numbering.isSettled())
        return false;
    const bool inOrder = m_sortedAt != NotSorted && m_sortedAt == told->writesBefore;
    const bool appended = appendedSince(told->writesBefore);
    if (!(inOrder || appended) || !placeReordered(*told, appended ? m_sortedPrefix : m_children.size()))
        return false;
    m_sortedPrefix = -1;
    m_sortedAt = nodeSortIndexWrites();
    return true;
}

void GraphCache::placeAppended()
{
    settleLinkStretch();
    const auto key = sortIndexOf;
    const int prefix = m_sortedPrefix;
    const QVector<NodeCache*> appended = m_children.mid(prefix);
    // They stood last: taking them off leaves the others' places alone.
    m_children.resize(prefix);
    for (NodeCache* child : appended) {
        // Behind every member of the same index, as a stable sort puts it.
        const int index = key(child);
        const int low = placeBehind(m_children, index, key);
        const int baseBefore = m_numbering.base();
        m_children.insert(low, child);
        m_numbering.shift(low, 1, m_children.size());
        m_numbering.settle();
        child->m_memberSlot = low - m_numbering.base();
        // The numbering wrote out one side of the member put in: the blocks
        // on that side stand true now, those on the other keep their slots.
        // Moving the base moved the members behind with it, else they stand
        // a place further than their slots say.
        const int baseMove = m_numbering.base() - baseBefore;
        std::vector<ShiftedBlock> blocks;
        for (const ShiftedBlock& b : m_blocks) {
            if (baseMove == 0 && b.from < low)
                blocks.push_back(ShiftedBlock{b.from, std::min(b.end, low), b.ahead});
            else if (baseMove != 0 && b.end > low && b.ahead + baseMove - 1 != 0)
                blocks.push_back(ShiftedBlock{std::max(b.from, low) + 1, b.end + 1, b.ahead + baseMove - 1});
        }
        m_blocks = std::move(blocks);
    }
}

void GraphCache::sortMembers()
{
    settleShifted();
    const int count = m_children.size();
    const auto key = sortIndexOf;
    // Each member's index is read once. Most links move nothing: the list
    // is then kept as it is.
    std::vector<int> keys(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        keys[std::size_t(i)] = key(m_children.at(i));
    const auto firstOut = std::is_sorted_until(keys.begin(), keys.end());
    if (firstOut == keys.end()) {
        if (!m_numbering.isSettled())
            numberMembers();
        return;
    }
    // The smallest stretch whose sorting sorts the whole list: from the
    // first member smaller than one before it to the last such member,
    // widened to take in every member standing on the wrong side of the
    // stretch's smallest and largest keys.
    int from = int(firstOut - keys.begin()) - 1;
    int to = count - 1;
    while (to > 0 && keys[std::size_t(to - 1)] <= keys[std::size_t(to)])
        --to;
    const auto [low, high] = std::minmax_element(keys.begin() + from, keys.begin() + to + 1);
    const int lowest = *low;
    const int highest = *high;
    while (from > 0 && keys[std::size_t(from - 1)] > lowest)
        --from;
    while (to + 1 < count && keys[std::size_t(to + 1)] < highest)
        ++to;
    std::vector<std::pair<int, NodeCache*>> stretch;
    stretch.reserve(std::size_t(to - from + 1));
    for (int i = from; i <= to; ++i)
        stretch.emplace_back(keys[std::size_t(i)], m_children.at(i));
    // Stable, so that members of equal index keep their order as they do
    // in a stable sort of the whole list. A stretch of two ordered runs (a
    // member added at the end, or one block moved) is merged, which gives
    // the same list as the sort without sorting each run again.
    const auto byIndex = [](const std::pair<int, NodeCache*>& a, const std::pair<int, NodeCache*>& b) {
        return a.first < b.first;
    };
    // Members the graph numbered by position carry distinct indices, one
    // for each place of the stretch: each then goes straight to its place,
    // where no two share an index and the sort could order them no other
    // way.
    const auto [fewest, most] = std::minmax_element(stretch.begin(), stretch.end(), byIndex);
    const int first = fewest->first;
    bool placedByIndex = most->first - first + 1 == int(stretch.size());
    if (placedByIndex) {
        std::vector<NodeCache*> byPlace(stretch.size(), nullptr);
        for (const auto& entry : stretch) {
            NodeCache*& slot = byPlace[std::size_t(entry.first - first)];
            if (slot) {
                placedByIndex = false;
                break;
            }
            slot = entry.second;
        }
        if (placedByIndex)
            for (std::size_t i = 0; i < byPlace.size(); ++i)
                stretch[i] = {first + int(i), byPlace[i]};
    }
    if (!placedByIndex) {
        const auto secondRun = std::is_sorted_until(stretch.begin(), stretch.end(), byIndex);
        if (std::is_sorted(secondRun, stretch.end(), byIndex))
            std::inplace_merge(stretch.begin(), secondRun, stretch.end(), byIndex);
        else
            std::stable_sort(stretch.begin(), stretch.end(), byIndex);
    }
    for (int i = from; i <= to; ++i)
        m_children[i] = stretch[std::size_t(i - from)].second;
    if (!m_numbering.isSettled()) {
        numberMembers();
        return;
    }
    const int base = m_numbering.base();
    for (int i = from; i <= to; ++i)
        m_children.at(i)->m_memberSlot = i - base;
}

bool GraphCache::placeReordered(const MembersReordered& told, int appendedFrom)
{
    const auto key = sortIndexOf;
    // The list stood in the order of the indices before: the members whose
    // indices were written from `low` to `high` and now carry indices
    // there stand together between those whose indices are below and
    // above. The members named besides may have stood anywhere: they are
    // taken out first and placed by their new indices last. Where a
    // member's neighbours carry its own index the stable sort of the whole
    // list would be needed to tell their order: the list is then sorted
    // as a whole, from the order it stood in.
    if (m_sharedKeys)
        return false;
    if (!told.moved.isEmpty() && placeMoved(told, appendedFrom))
        return true;
    QVector<int> named;
    named.reserve(told.renumbered.size());
    for (Node* node : told.renumbered) {
        NodeCache* cache = node ? cacheForNode(node, false) : nullptr;
        const int at = cache && cache != this ? memberPosition(cache) : -1;
        if (at < 0)
            return false;
        named.append(at);
    }
    std::sort(named.begin(), named.end());
    if (std::adjacent_find(named.begin(), named.end()) != named.end())
        return false;
    if (told.low > told.high && named.size() == 2 && appendedFrom >= m_children.size()
        && placeBehindSource(told, named.at(0), named.at(1)))
        return true;
    settleShifted();
    // Members appended since the list stood in order are placed with them.
    if (appendedFrom < m_children.size()) {
        named.erase(std::lower_bound(named.begin(), named.end(), appendedFrom), named.end());
        for (int i = appendedFrom; i < m_children.size(); ++i)
            named.append(i);
    }
    // What the placing changed, to be undone where it gives up: the members
    // put in, the stretch as it stood and the members taken out (a copy of
    // the whole list at each link would cost more than the placing). Each
    // change is renumbered at once, on its shorter side: changes on both
    // sides of the list left to add up would renumber it all.
    QVector<NodeCache*> taken;
    taken.reserve(named.size());
    QVector<int> putAt;
    putAt.reserve(named.size());
    std::vector<NodeCache*> stretchWas;
    int stretchFrom = 0;
    const auto giveUp = [&]() {
        for (int k = putAt.size() - 1; k >= 0; --k)
            m_children.remove(putAt.at(k));
        for (std::size_t i = 0; i < stretchWas.size(); ++i)
            m_children[stretchFrom + int(i)] = stretchWas[i];
        for (int k = 0; k < named.size(); ++k)
            m_children.insert(named.at(k), taken.at(k));
        numberMembers();
        return false;
    };
    for (int k = named.size() - 1; k >= 0; --k) {
        taken.prepend(m_children.at(named.at(k)));
        m_children.remove(named.at(k));
        m_numbering.shift(named.at(k), -1, m_children.size());
        m_numbering.settle();
    }
    const int count = m_children.size();
    const auto firstWhere = [&](auto&& holds) {
        int low = 0;
        int high = count;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (holds(key(m_children.at(mid))))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    const int from = firstWhere([&](int k) { return k >= told.low; });
    const int to = firstWhere([&](int k) { return k > told.high; });
    std::vector<std::pair<int, NodeCache*>> stretch;
    stretch.reserve(std::size_t(std::max(0, to - from)));
    stretchWas.reserve(std::size_t(std::max(0, to - from)));
    stretchFrom = from;
    for (int i = from; i < to; ++i) {
        stretch.emplace_back(key(m_children.at(i)), m_children.at(i));
        stretchWas.push_back(m_children.at(i));
    }
    // Mostly the stretch is in order already (one member moved past many
    // that each moved a place): the sort is then skipped, as it would
    // leave the stretch as it is.
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(stretch.begin(), stretch.end(), byKey) && !placeDistinctIndices(stretch))
        std::stable_sort(stretch.begin(), stretch.end(), byKey);
    const int base = m_numbering.base();
    for (int i = from; i < to; ++i) {
        m_children[i] = stretch[std::size_t(i - from)].second;
        m_children.at(i)->m_memberSlot = i - base;
    }
    // Each index strictly between its neighbours' at the stretch's ends.
    if ((from > 0 && from < count && key(m_children.at(from - 1)) >= key(m_children.at(from)))
        || (to > 0 && to < count && key(m_children.at(to - 1)) >= key(m_children.at(to))))
        return giveUp();
    for (NodeCache* child : qAsConst(taken)) {
        const int index = key(child);
        const int low = placeBehind(m_children, index, key);
        if (low > 0 && key(m_children.at(low - 1)) == index)
            return giveUp();
        m_children.insert(low, child);
        putAt.append(low);
        m_numbering.shift(low, 1, m_children.size());
        m_numbering.settle();
        child->m_memberSlot = low - m_numbering.base();
    }
    return true;
}

void GraphCache::numberMembers()
{
    m_shiftedAhead = 0;
    m_blocks.clear();
    const int base = m_numbering.base();
    for (int i = 0; i < m_children.size(); ++i)
        m_children.at(i)->m_memberSlot = i - base;
    m_numbering.markSettled();
}

bool GraphCache::placeBehindSource(const MembersReordered& told, int taken, int source)
{
    const auto key = sortIndexOf;
    NodeCache* moved = m_children.at(taken);
    NodeCache* to = m_children.at(source);
    const int count = m_children.size();
    // The list stood in order before the link, so the others still stand
    // in the order of their new indices: the two named members go where
    // the general placing puts them exactly when the moved one's index
    // follows the source's and both lie strictly between the last member
    // before the source and the first after it.
    if (moved->node() != told.renumbered.value(0) || to->node() != told.renumbered.value(1))
        return false;
    const int sourceIndex = key(to);
    const int movedIndex = key(moved);
    if (movedIndex != sourceIndex + 1 || (source - 1 > taken && key(m_children.at(source - 1)) >= sourceIndex)
        || (taken > 0 && key(m_children.at(taken - 1)) >= sourceIndex)
        || (source + 1 < count && key(m_children.at(source + 1)) <= movedIndex))
        return false;
    settleBlocks();
    const int base = m_numbering.base();
    const bool extends = m_shiftedAhead > 0 && m_shiftedEnd == source + 1 && taken < m_shiftedFrom;
    if (m_shiftedAhead > 0 && !extends)
        settleShifted();
    std::rotate(m_children.begin() + taken, m_children.begin() + taken + 1, m_children.begin() + source + 1);
    if (!extends) {
        // The members between were numbered by their places, one on.
        m_shiftedFrom = taken;
        m_shiftedEnd = source + 1;
        m_shiftedAhead = 1;
    } else {
        // Those between the one taken and the stretch join it.
        ++m_shiftedAhead;
        for (int i = taken; i < m_shiftedFrom - 1; ++i)
            m_children.at(i)->m_memberSlot = i + m_shiftedAhead - base;
        m_shiftedFrom = taken;
    }
    moved->m_memberSlot = source + m_shiftedAhead - base;
    return true;
}

void GraphCache::settleShifted()
{
    settleLinkStretch();
    settleBlocks();
}

void GraphCache::settleLinkStretch()
{
    if (m_shiftedAhead == 0)
        return;
    const int base = m_numbering.base();
    for (int i = m_shiftedFrom; i < m_shiftedEnd && i < m_children.size(); ++i)
        m_children.at(i)->m_memberSlot = i - base;
    m_shiftedAhead = 0;
}

void GraphCache::settleBlocks()
{
    const int base = m_numbering.base();
    for (const ShiftedBlock& block : m_blocks)
        for (int i = block.from; i < block.end && i < m_children.size(); ++i)
            m_children.at(i)->m_memberSlot = i - base;
    m_blocks.clear();
}

bool GraphCache::placeMoved(const MembersReordered& told, int appendedFrom)
{
    const auto key = sortIndexOf;
    const int count = m_children.size();
    // Worth it only where the members taken are few beside the stretch
    // they leave: else the general placing reads no more than this.
    const int named = told.moved.size() + told.renumbered.size() + std::max(0, count - appendedFrom);
    if (told.low > told.high || qint64(named) * 8 > qint64(told.high) - told.low + 1)
        return false;
    QVector<int> taken;
    taken.reserve(named);
    for (const QVector<Node*>* list : {&told.moved, &told.renumbered})
        for (Node* node : *list) {
            NodeCache* cache = node ? cacheForNode(node, false) : nullptr;
            // A member moved that has no cache has nothing to place here.
            if (list == &told.moved && (!cache || cache == this))
                continue;
            const int at = cache && cache != this ? memberPosition(cache) : -1;
            if (at < 0)
                return false;
            taken.append(at);
        }
    for (int i = std::max(0, appendedFrom); i < count; ++i)
        taken.append(i);
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    if (taken.isEmpty())
        return false;
    const int w = taken.size();
    // The members taken, by their new indices; two of one index would need
    // the whole list's stable sort to tell their order.
    std::vector<std::pair<int, NodeCache*>> moving;
    moving.reserve(std::size_t(w));
    for (int at : qAsConst(taken))
        moving.emplace_back(key(m_children.at(at)), m_children.at(at));
    std::sort(moving.begin(), moving.end(),
              [](const std::pair<int, NodeCache*>& a, const std::pair<int, NodeCache*>& b) { return a.first < b.first; });
    for (std::size_t j = 1; j < moving.size(); ++j)
        if (moving[j - 1].first == moving[j].first)
            return false;
    // Where each goes among the others (which close up over them in the
    // order they stood, the order of their new indices): behind every
    // member of a smaller index, and none of its own. Worked out on the
    // list as it stands, the others read past the members taken, so that a
    // placement that does not fit leaves the list without a copy of it.
    const int others = count - w;
    const auto otherAt = [&](int c) {
        // taken[j] - j rises with j: the members taken before the c-th of
        // the others are those with taken[j] - j <= c.
        int lo = 0;
        int hi = w;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (taken.at(mid) - mid <= c)
                lo = mid + 1;
            else
                hi = mid;
        }
        return m_children.at(c + lo);
    };
    std::vector<int> places(std::size_t(w), 0);
    for (int j = 0; j < w; ++j) {
        const int index = moving[std::size_t(j)].first;
        int low = 0;
        int high = others;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (index < key(otherAt(mid)))
                high = mid;
            else
                low = mid + 1;
        }
        if (low > 0 && key(otherAt(low - 1)) == index)
            return false;
        places[std::size_t(j)] = low;
    }
    {
        int write = taken.first();
        int next = 0;
        for (int i = taken.first(); i < count; ++i) {
            if (next < w && taken.at(next) == i) {
                ++next;
                continue;
            }
            m_children[write++] = m_children.at(i);
        }
        m_children.resize(others);
    }
    settleLinkStretch();
    // Merged in from the back: each pointer moves once.
    m_children.resize(count);
    {
        int source = count - w - 1;
        int write = count - 1;
        for (int j = w - 1; j >= 0; --j) {
            while (source >= places[std::size_t(j)])
                m_children[write--] = m_children.at(source--);
            m_children[write--] = moving[std::size_t(j)].second;
        }
    }
    // Each member left stood at `o` and now at `o + d`: d changes only at a
    // place taken or a place put, so the list falls in runs of one d. The
    // members put are written their places; a short run is written, a long
    // one kept as a block shifted by d more than it was (the blocks before
    // cut along the runs).
    const int base = m_numbering.base();
    for (int j = 0; j < w; ++j)
        moving[std::size_t(j)].second->m_memberSlot = places[std::size_t(j)] + j - base;
    std::vector<ShiftedBlock> kept;
    const std::vector<ShiftedBlock> was = std::exchange(m_blocks, {});
    const auto keepRun = [&](int from, int end, int d) {
        // Old places [from, end), all left, all moved by d.
        int at = from;
        while (at < end) {
            // The block an old place stands in, if any, and where that
            // part of the run ends.
            int ahead = 0;
            int stop = end;
            for (const ShiftedBlock& b : was) {
                if (at >= b.from && at < b.end) {
                    ahead = b.ahead;
                    stop = std::min(stop, b.end);
                } else if (b.from > at) {
                    stop = std::min(stop, b.from);
                }
            }
            const int nowAhead = ahead - d;
            if (nowAhead != 0) {
                if (stop - at <= ShortBlock) {
                    for (int i = at; i < stop; ++i)
                        m_children.at(i + d)->m_memberSlot = i + d - base;
                } else if (!kept.empty() && kept.back().end == at + d && kept.back().ahead == nowAhead) {
                    kept.back().end = stop + d;
                } else {
                    kept.push_back(ShiftedBlock{at + d, stop + d, nowAhead});
                }
            }
            at = stop;
        }
    };
    // Walks the old places in order: `t` places taken before, `p` members
    // put before the new place.
    {
        int t = 0;
        int p = 0;
        int o = 0;
        while (o < count) {
            if (t < w && taken.at(t) == o) {
                ++t;
                ++o;
                continue;
            }
            const int compact = o - t;
            while (p < w && places[std::size_t(p)] <= compact)
                ++p;
            // The run goes on to the next place taken or the next place
            // put, whichever comes first.
            int end = t < w ? taken.at(t) : count;
            if (p < w)
                end = std::min(end, places[std::size_t(p)] + t);
            if (end <= o)
                end = o + 1;
            keepRun(o, end, p - t);
            o = end;
        }
    }
    // Past the blocks kept, the shortest are written out.
    while (int(kept.size()) > KeptBlocks) {
        const auto shortest = std::min_element(kept.begin(), kept.end(), [](const ShiftedBlock& a, const ShiftedBlock& b) {
            return a.end - a.from < b.end - b.from;
        });
        for (int i = shortest->from; i < shortest->end; ++i)
            m_children.at(i)->m_memberSlot = i - base;
        kept.erase(shortest);
    }
    m_blocks = std::move(kept);
    return true;
}

int GraphCache::memberPosition(NodeCache* cache) const
{
    if (!cache)
        return -1;
    auto at = [this, cache]() {
        const int p = cache->m_memberSlot + m_numbering.base();
        return p >= 0 && p < m_children.size() && m_children.at(p) == cache ? p : -1;
    };
    int p = at();
    if (p >= 0)
        return p;
    if (m_shiftedAhead > 0) {
        const int q = cache->m_memberSlot + m_numbering.base() - m_shiftedAhead;
        if (q >= m_shiftedFrom && q < m_shiftedEnd && q < m_children.size() && m_children.at(q) == cache)
            return q;
    }
    for (const ShiftedBlock& block : m_blocks) {
        const int q = cache->m_memberSlot + m_numbering.base() - block.ahead;
        if (q >= block.from && q < block.end && q < m_children.size() && m_children.at(q) == cache)
            return q;
    }
    if (!m_numbering.isSettled()) {
        m_numbering.settle();
        p = at();
        if (p >= 0)
            return p;
    }
    // Not listed here, or the list was reordered from outside (begin()
    // hands out writable iterators): the list itself answers.
    return m_children.indexOf(cache);
}

void GraphCache::connectNodes(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort)
{
    if (!targetPort->isIndependent()) {
        source->addDependent(target, targetPort->isParameter() ? DependentData::Parameter : DependentData::Data);
        if (sourcePort->node() && targetPort->node()) {
            NodeCache* sourceLayer = source->layerCache();
            NodeCache* targetLayer = target->layerCache();
            if (sourceLayer && targetLayer && sourceLayer != targetLayer)
                sourceLayer->addDependent(target, DependentData::Data);
        }
    }
    if (sourcePort->isParameter())
        target->markDirty(0x82);
    target->connectInput(source, sourcePort, targetPort);
    PortCache* in = target->port(targetPort->id());
    PortCache* out = source->port(sourcePort->id());
    if (in && out) {
        in->addConnection(source, sourcePort->id());
        out->addConnection(target, targetPort->id());
        noteLinkHolder(target, source);
        noteLinkHolder(source, target);
    } else {
        qCWarning(lcEvaluation) << "A port is missing, cannot connect";
    }
    sortNodes();
}

void GraphCache::disconnectNodes(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort)
{
    if (!targetPort->isIndependent()) {
        source->removeDependent(target);
        if (sourcePort->node() && targetPort->node())
            if (NodeCache* layer = source->layerCache())
                layer->removeDependent(target);
    }
    if (sourcePort->isParameter())
        target->markDirty(0x82);
    // The target's output may still show the source's object it was given
    // when the link was made; once the link is gone nothing keeps that
    // object alive for it.
    if (!sourcePort->isParameter())
        target->releaseBorrowed(source->data(sourcePort->id(), 0, 0));
    if (PortCache* in = target->port(targetPort->id()))
        in->removeConnection(source);
    if (PortCache* out = source->port(sourcePort->id()))
        out->removeConnection(target);
}

void GraphCache::addNode(Node* node)
{
    if (!node)
        return;
    NodeCache* child = node->createCache(this);
    if (!child)
        return;
    appendChild(child);
    child->init();
    child->setFrame(frame());
    child->addEventListener(this, kGraphCacheKey);
    nodeWasAdded(child);
    markDirty(DirtyAny);
    dispatchEvent(CacheNodeAdded, child, nullptr);
}

void GraphCache::removeNode(NodeCache* cache)
{
    settleShifted();
    const int i = memberPosition(cache);
    if (i < 0) {
        qCDebug(lcEvaluation) << "Could not find";
        return;
    }
    cache->removeEventListener(this);
    // Its objects go with it: no cache downstream may go on showing them.
    cache->releaseBorrowedDownstream();
    nodeWasRemoved(cache);
    m_children.remove(i);
    m_sortedAt = NotSorted;
    m_sortedPrefix = -1;
    m_numbering.shift(i, -1, m_children.size());
    forgetChild(cache);
    // No member may keep a link or dependency to the cache that goes. The
    // members that may are listed when the cache is this graph's own;
    // another's is looked for in every member.
    auto release = [cache](NodeCache* child) {
        child->removeDependent(cache);
        for (PortCache* p : child->ports())
            while (p->connections.contains(cache))
                p->removeConnection(cache);
    };
    if (cache->graphCache() == this) {
        const QSet<NodeCache*> holders = m_holders.take(cache);
        for (NodeCache* holder : holders)
            if (m_indexedAs.contains(holder))
                release(holder);
    } else {
        for (NodeCache* child : qAsConst(m_children))
            release(child);
    }
    // What the cache kept itself no longer has it as a holder. Its lists
    // may name caches that are gone: they are only looked up, never read.
    auto letGo = [this, cache](NodeCache* held) {
        const auto found = m_holders.find(held);
        if (found != m_holders.end()) {
            found->remove(cache);
            if (found->isEmpty())
                m_holders.erase(found);
        }
    };
    for (const DependentData& d : cache->dependents())
        letGo(d.cache);
    for (const PortCache* p : cache->ports())
        for (NodeCache* far : p->connections)
            letGo(far);
    markDirty(DirtyAny);
    dispatchEvent(CacheNodeRemoved, cache, nullptr);
    cache->destroy();
    delete cache;
}

void GraphCache::markChildrenDirty(unsigned int bits)
{
    for (NodeCache* child : qAsConst(m_children))
        child->markDirty(int(bits));
}

void GraphCache::nodeWasAdded(NodeCache* cache)
{
    Q_UNUSED(cache)
}

void GraphCache::nodeWasRemoved(NodeCache* cache)
{
    Q_UNUSED(cache)
}

GraphEvaluationJob* GraphCache::addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                 GraphEvaluationJob* second)
{
    if (!job)
        return job;
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    for (NodeCache* child : qAsConst(m_children))
        if (child->isWashing())
            child->addEvaluationJob(pool, job, second);
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
    return job;
}

void GraphCache::addEvaluationJob(GraphEvaluationJob* job)
{
    if (!job)
        return;
    job->addEvaluationData(EvaluationData(this, EvaluationData::BeforeChildren));
    for (NodeCache* child : qAsConst(m_children))
        if (child->isWashing())
            child->addEvaluationJob(job);
    job->addEvaluationData(EvaluationData(this, EvaluationData::AfterChildren));
}

void GraphCache::setFrame(double f)
{
    NodeCache::setFrame(f);
    for (NodeCache* child : qAsConst(m_children))
        child->setFrame(f);
}

void GraphCache::markWashing()
{
    for (NodeCache* child : qAsConst(m_children))
        child->markWashing();
    NodeCache::markWashing();
}

namespace {

// Ends a pass on every member: those without attribute 0x200 first, then
// those with it. The list is walked once: those with the attribute are few,
// and a second walk over thousands of members costs a cache miss on each.
template <class EndPass>
void endPassOfMembers(const QVector<NodeCache*>& children, EndPass endPass)
{
    QVarLengthArray<NodeCache*, 16> last;
    for (NodeCache* child : children) {
        if (child->nodeAttributes() & 0x200)
            last.append(child);
        else
            endPass(child);
    }
    for (NodeCache* child : last)
        endPass(child);
}

} // namespace

void GraphCache::markClean()
{
    endPassOfMembers(m_children, [](NodeCache* c) { c->markClean(); });
    NodeCache::markClean();
}

void GraphCache::finishPass()
{
    endPassOfMembers(m_children, [](NodeCache* c) { c->finishPass(); });
    NodeCache::finishPass();
}

void GraphCache::markDirty(int bits)
{
    NodeCache::markDirty(bits);
}

void GraphCache::markAllDirty(int bits)
{
    markChildrenDirty(unsigned(bits));
    markDirty(bits);
}

void GraphCache::setIsEvaluating(bool evaluating)
{
    NodeCache::setIsEvaluating(evaluating);
    for (NodeCache* child : qAsConst(m_children))
        child->setIsEvaluating(evaluating);
    if (evaluating)
        return;
    const QVector<QueuedEvent> queue = std::move(m_queue);
    m_queue.clear();
    for (const QueuedEvent& e : queue)
        processQueuedEvents(e);
}

void GraphCache::setUniqueIndex(unsigned int index)
{
    NodeCache::setUniqueIndex(index);
    for (NodeCache* child : qAsConst(m_children))
        child->setUniqueIndex(index);
}

unsigned int GraphCache::memoryUsage() const
{
    unsigned int usage = NodeCache::memoryUsage() + sizeof(m_queue) + sizeof(m_children) + sizeof(m_graph);
    for (NodeCache* child : m_children)
        usage += child->memoryUsage();
    return usage;
}

void GraphCache::reduceMemory(MemoryHealth health)
{
    NodeCache::reduceMemory(health);
    for (NodeCache* child : qAsConst(m_children))
        child->reduceMemory(health);
}

void GraphCache::addQueuedEvent(const QueuedEvent& event)
{
    m_queue.append(event);
}

void GraphCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    NodeCache::receiveEvent(code, sender, a, b);
    if (code == CacheDirty) {
        if (a)
            markDirty(int((unsigned(*static_cast<const qint32*>(a)) & 0x1008000u) | 1u));
        return;
    }
    if (!node() || sender != node())
        return;
    if (code != NodeInserted && code != NodeRemoved && code != GraphPortsConnected && code != GraphPortsDisconnected
        && code != GraphMembersReordered)
        return;
    if (isEvaluating()) {
        QueuedEvent e;
        e.event = code;
        if (code == NodeInserted || code == NodeRemoved) {
            if (auto* n = static_cast<Node*>(a))
                e.first = QVariant::fromValue(n->uniqueId());
        } else if (code != GraphMembersReordered) {
            // A reorder tells what the graph renumbered, not ports, and only
            // for now: replayed after the pass, it sorts in full.
            if (auto* p = static_cast<Port*>(a))
                e.first = QVariant::fromValue(p->uniqueId());
            if (auto* p = static_cast<Port*>(b))
                e.second = QVariant::fromValue(p->uniqueId());
        }
        addQueuedEvent(e);
        return;
    }
    switch (code) {
    case NodeInserted:
        addNode(static_cast<Node*>(a));
        break;
    case GraphMembersReordered:
        if (!placeTold(static_cast<const MembersReordered*>(a)))
            sortNodes();
        break;
    case NodeRemoved:
        if (NodeCache* c = cacheForNode(static_cast<Node*>(a), false))
            removeNode(c);
        break;
    case GraphPortsConnected:
    case GraphPortsDisconnected: {
        auto* out = static_cast<Port*>(a);
        auto* in = static_cast<Port*>(b);
        NodeCache* source = out && out->node() ? cacheForNode(out->node(), false) : nullptr;
        NodeCache* target = in && in->node() ? cacheForNode(in->node(), false) : nullptr;
        if (!source || !target)
            break;
        if (code == GraphPortsConnected)
            connectNodes(source, out, target, in);
        else
            disconnectNodes(source, out, target, in);
        break;
    }
    default:
        break;
    }
}

void GraphCache::processQueuedEvents(const QueuedEvent& event)
{
    if (!m_graph)
        return;
    switch (event.event) {
    case GraphMembersReordered:
        sortNodes();
        break;
    case NodeInserted:
        if (Node* n = m_graph->findNodeByUniqueId(event.first.toUuid()))
            if (n != m_graph && !cacheForNode(n, false))
                addNode(n);
        break;
    case NodeRemoved:
        if (NodeCache* c = cacheForUniqueId(event.first.toUuid(), true))
            if (c != this)
                removeNode(c);
        break;
    case GraphPortsConnected:
    case GraphPortsDisconnected: {
        Port* out = nullptr;
        Port* in = nullptr;
        const QUuid outId = event.first.toUuid();
        const QUuid inId = event.second.toUuid();
        for (auto it = m_graph->constBegin(); it != m_graph->constEnd() && (!out || !in); ++it) {
            if (!out)
                out = (*it)->findPortByUniqueId(outId);
            if (!in)
                in = (*it)->findPortByUniqueId(inId);
        }
        if (!out || !in || !out->node() || !in->node())
            break;
        NodeCache* source = cacheForNode(out->node(), false);
        NodeCache* target = cacheForNode(in->node(), false);
        if (!source || !target)
            break;
        if (event.event == GraphPortsConnected)
            connectNodes(source, out, target, in);
        else
            disconnectNodes(source, out, target, in);
        break;
    }
    default:
        break;
    }
}

void GraphCache::buildDependencies()
{
    for (NodeCache* child : qAsConst(m_children))
        child->clearDependents();
    for (NodeCache* child : qAsConst(m_children)) {
        Node* node = child->node();
        if (!node)
            continue;
        for (Port* in : node->dataInputPorts()) {
            for (Port* out : in->connections()) {
                NodeCache* source = out && out->node() ? cacheForNode(out->node(), false) : nullptr;
                if (!source)
                    continue;
                source->addDependent(child, DependentData::Data);
                NodeCache* layer = source->layerCache();
                if (layer && layer != child->layerCache())
                    layer->addDependent(child, DependentData::Data);
            }
        }
    }
}

void GraphCache::removeUnused(int seconds)
{
    // Render nodes of every channel (1, 2, 4 and 8) stay.
    constexpr int kAllChannels = 0xF;
    const QDateTime now = QDateTime::currentDateTime();
    for (NodeCache* child : qAsConst(m_children)) {
        Node* node = child->node();
        if (!node || child->isEmpty())
            continue;
        const QDateTime last = child->lastEvaluationTime();
        if (last.isValid() && last.secsTo(now) < seconds)
            continue;
        const int attributes = child->nodeAttributes();
        if (!(attributes & 0x100) || (attributes & 0x200))
            continue;
        if (graphCacheRenderChannels(node) & kAllChannels)
            continue;
        child->clearData();
    }
}

void GraphCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    WriteInfo own = info;
    own.withData = true;
    NodeCache::writeToStream(stream, own);
    stream << qint32(m_children.size());
    for (NodeCache* child : qAsConst(m_children)) {
        stream << child->nodeUniqueId();
        child->writeToStream(stream, info);
    }
}

bool GraphCache::recordReadsBack(const WriteInfo& info) const
{
    WriteInfo own = info;
    own.withData = true;
    if (!NodeCache::recordReadsBack(own))
        return false;
    for (const NodeCache* child : qAsConst(m_children))
        if (!child->recordReadsBack(info))
            return false;
    return true;
}

void GraphCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    ReadInfo own = info;
    own.withData = true;
    NodeCache::readFromStream(stream, own);
    qint32 n = 0;
    stream >> n;
    if (n < 0)
        stream.setStatus(QDataStream::ReadCorruptData);
    QSet<NodeCache*> read;
    for (qint32 i = 0; i < n && stream.status() == QDataStream::Ok; ++i) {
        QUuid id;
        stream >> id;
        if (stream.status() != QDataStream::Ok)
            break;
        NodeCache* child = cacheForUniqueId(id, false);
        if (child == this) {
            // The search answers the graph for its own id; a record names
            // members only.
            child = nullptr;
            for (NodeCache* c : qAsConst(m_children))
                if (c->nodeUniqueId() == id) {
                    child = c;
                    break;
                }
        }
        if (!child) {
            // Child records carry no length: nothing after this entry can
            // be located, and the members not read must be evaluated anew.
            stream.setStatus(QDataStream::ReadCorruptData);
            break;
        }
        child->readFromStream(stream, info);
        read.insert(child);
    }
    if (stream.status() != QDataStream::Ok)
        for (NodeCache* c : qAsConst(m_children))
            if (!read.contains(c))
                c->markDirty(DirtyEvaluate);
    for (NodeCache* child : qAsConst(m_children))
        child->restore();
}

} // namespace krel
