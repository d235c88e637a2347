#include "studio/graph/graph.h"

#include "studio/core/logging.h"

#include "kernel/geometry/stream_utils.h"
#include "studio/core/notifier.h"
#include "studio/graph/graph_sorter.h"
#include "studio/graph/restored_order.h"
#include "studio/graph/graph_reach.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/list_numbering.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/port.h"
#include "studio/graph/shifted_numbering.h"
#include "studio/graph/scene_channel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace krel {

namespace {

const QByteArray ListenerKey = QByteArrayLiteral("Graph");

const void* senderKey(const Node* node)
{
    return static_cast<const AbstractParameterModel*>(node);
}

// Every data and parameter port of the node, in record order.
QVector<Port*> allPorts(const Node* node)
{
    return node->dataPorts() + node->parameterPorts();
}

// Calls `f` with every data and parameter port of the node, in record
// order, reading the node's own lists rather than joining them into a new
// one; a true return stops the walk and is returned.
template <typename F>
bool anyPort(const Node* node, F&& f)
{
    for (const QVector<Port*>& ports : {node->dataInputPorts(), node->dataOutputPorts(), node->parameterPorts()})
        for (Port* p : ports)
            if (f(p))
                return true;
    return false;
}

bool nodeHasAnyLink(const Node* node)
{
    return anyPort(node, [](const Port* p) { return p->isConnected(); });
}

} // namespace

namespace {
// How many members a placement names one by one at the most (a new member
// or two behind the numbered ones, the few a link moved).
constexpr int kNamedAtMost = 64;
} // namespace

struct Graph::Impl
{
    QList<Node*> nodes;
    // Each member's position in `nodes`, relative to the base of
    // `slotNumbering`, so that a member that goes is not searched for. A
    // member taken out in the middle leaves the positions of one side to
    // be written when one of them is next needed, once for a run of
    // removals. A position is checked against the list before it is
    // trusted, and only while no member is listed twice; one found wrong
    // (the list was given a new order) has every position written anew.
    QHash<const Node*, int> memberSlots;
    ListNumbering slotNumbering;

    Impl()
    {
        slotNumbering.setRenumber([this](int from, int to) {
            const int base = slotNumbering.base();
            for (int k = from; k < to && k < nodes.size(); ++k)
                memberSlots[nodes.at(k)] = k - base;
        });
    }
    void noteSlot(const Node* node) { noteSlotAt(node, nodes.size() - 1); }
    void noteSlotAt(const Node* node, int at)
    {
        if (selectedKept)
            memberSlots.insert(node, at - slotNumbering.base());
    }
    // The member's first position, -1 for a node that is not a member.
    int memberAt(const Node* node)
    {
        if (!selectedKept)
            return nodes.indexOf(const_cast<Node*>(node));
        auto at = [this, node]() {
            const auto found = memberSlots.constFind(node);
            if (found == memberSlots.constEnd())
                return -1;
            const int p = *found + slotNumbering.base();
            return p >= 0 && p < nodes.size() && nodes.at(p) == node ? p : -1;
        };
        int p = at();
        if (p < 0 && !slotNumbering.isSettled()) {
            slotNumbering.settle();
            p = at();
        }
        if (p >= 0)
            return p;
        p = nodes.indexOf(const_cast<Node*>(node));
        if (p >= 0) {
            memberSlots.clear();
            const int base = slotNumbering.base();
            for (int k = 0; k < nodes.size(); ++k)
                memberSlots.insert(nodes.at(k), k - base);
            slotNumbering.markSettled();
        }
        return p;
    }
    void takeSlot(const Node* node, int at)
    {
        memberSlots.remove(node);
        slotNumbering.shift(at, -1, nodes.size());
    }
    UndoStack* undoStack = new UndoStack;
    bool saveDirty = false;
    // Members by the sender pointer their events carry.
    QHash<const void*, Node*> bySender;
    // The selected members, kept from the members' selection events, so
    // that asking for the selection (every creation record does) need not
    // read every member. Trusted while no member is listed twice; then the
    // member list alone answers.
    QSet<Node*> selected;
    bool selectedKept = true;
    // The selected members in member order as last answered, handed out
    // again while neither the set, the member order nor a member's id has
    // changed: the records of one step ask one after another, and each
    // would otherwise sort the whole selection.
    mutable QList<Node*> selectedList;
    mutable bool selectedListKept = false;
    void forgetSelectedList() { selectedListKept = false; }
    // Members by id, the first listed member winning as in a search down
    // the list. Built at the first search and kept exact while complete;
    // when two members share an id, a removal or a new order rebuilds it.
    QHash<QUuid, Node*> byId;
    bool idsComplete = false;
    bool idsShared = false;
    // Off while a caller links records that it will put in a saved order
    // right after: placing each link would be undone anyway.
    bool placeRecordLinks = true;
    // Above zero while links are put back from records (a redo, an undo, a
    // paste): those repeat what was done and run no first-link hooks.
    int restoringLinks = 0;
    // Above zero while a caller holds link placement; the links waiting to
    // be placed, source then target, each made from a list in dependency
    // order but for the links before it.
    int placementHolds = 0;
    QVector<QPair<Node*, Node*>> heldLinks;
    // What the last placement renumbered, when it could say.
    MembersReordered placed;
    bool placedTells = false;

    // The member list is what the dependency sort makes of it: every link
    // between two members runs forward and no member is listed twice. Then
    // a new link only moves the members between its ends, and the sort need
    // not run again. The graph's own edits keep this; links made and sort
    // indices written elsewhere are noticed through the process-wide counts,
    // and the next link sorts in full.
    bool ordered = true;
    // Set when the member order was put back from a record and the check
    // whether its links run forward is still to be made: the check walks
    // every member's links, and a step undone on a graph of thousands of
    // members would pay for it even when the next step puts the order back
    // again before anything asks.
    bool orderedUnchecked = false;
    bool isOrdered()
    {
        if (orderedUnchecked) {
            orderedUnchecked = false;
            // A member listed twice answers with its last place.
            const NodePlaces positions(nodes, true);
            ordered = GraphSorter::linksRunForward(nodes, [&positions](const Node* n) { return positions.place(n); });
        }
        return ordered;
    }
    void setOrdered(bool value)
    {
        ordered = value;
        orderedUnchecked = false;
    }
    quint64 linksSeen = portLinksMade();
    quint64 sortIndicesSeen = nodeSortIndexWrites();
    // Members before this position carry their position as sort index.
    int numbered = 0;
    // Whether every link the loop test follows out of a member (a link of
    // one of its outputs) ends at a member. With the member list in order,
    // such a walk then only ever moves to later members, so a new link's
    // loop test is read off the two ends' positions or walks only the
    // members between them. Found when a loop test first needs it after a
    // new order, kept by the graph's own links and removals, and trusted
    // only while the order is.
    enum class Reach { Unknown, Inside, Outside };
    Reach reach = Reach::Inside;

    // A member's position, -1 for a node that is not a member; valid while
    // every member is numbered.
    int position(const Node* node) const
    {
        const int at = node ? node->sortIndex() : -1;
        return at >= 0 && at < nodes.size() && nodes.at(at) == node ? at : -1;
    }
    void renumber(int from, int to) { Node::numberByPosition(nodes, from, to); }
    // Writes the true indices of this graph's shifted stretch, if it keeps
    // one, before the member list changes in any other way.
    void settleShifted() const
    {
        if (shiftedNumbering().members == &nodes)
            settleShiftedNumbering();
    }
    // After a link moved the member at `taken` to `last` and every member
    // between one place forward (all numbered by their places before):
    // notes them as a stretch whose stored indices run one further ahead,
    // rather than writing each. False when that cannot be noted, for the
    // caller to renumber.
    bool shiftPastSource(const Graph* owner, int taken, int last)
    {
        // One stretch for the whole process, kept where the member lists
        // are edited: a graph built on a loading thread numbers as before.
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            return false;
        ShiftedNumbering shifted = shiftedNumbering();
        if (shifted.graph && shifted.members != &nodes)
            settleShiftedNumbering();
        shifted = shiftedNumbering();
        if (!shifted.graph) {
            shifted = ShiftedNumbering{owner, &nodes, taken, last + 1, 1};
        } else if (taken < shifted.from && shifted.end == last + 1) {
            // The members between the one taken and the stretch join it.
            const int ahead = shifted.ahead + 1;
            for (int i = taken; i < shifted.from - 1; ++i)
                storeShiftedIndex(nodes.at(i), i + ahead);
            shifted.from = taken;
            shifted.ahead = ahead;
        } else {
            return false;
        }
        storeShiftedIndex(nodes.at(last), last + shifted.ahead);
        setShiftedNumbering(shifted);
        noteNodeSortIndexWrite();
        return true;
    }
    bool inOrder() { return isOrdered() && linksSeen == portLinksMade(); }
    // Tells of members a placement moved between `low` and `high` (all
    // renumbered there): by name when they are few, which leaves those who
    // keep the order only them to place, as every other member kept its
    // order; else as the stretch.
    static void tellMoved(MembersReordered& told, const QVector<Node*>& walked, int low, int high)
    {
        if (told.renumbered.size() + walked.size() <= kNamedAtMost) {
            for (Node* n : walked)
                if (!told.renumbered.contains(n))
                    told.renumbered.append(n);
            return;
        }
        told.low = low;
        told.high = high;
        // The walks' members are all that left their order.
        told.moved = walked;
    }
    // Every member numbered by its position, as after each placed link; the
    // numbers written from outside since the last look start over.
    void numberEveryMember()
    {
        if (sortIndicesSeen != nodeSortIndexWrites())
            numbered = 0;
        renumber(numbered, nodes.size());
        numbered = nodes.size();
        sortIndicesSeen = nodeSortIndexWrites();
        linksSeen = portLinksMade();
    }
    bool isMember(const Node* node) const { return node && bySender.value(senderKey(node)) == node; }
    bool linksStayInside()
    {
        if (reach == Reach::Unknown) {
            reach = Reach::Inside;
            for (const Node* n : qAsConst(nodes)) {
                anyPort(n, [this](const Port* port) {
                    if (!port->isInput())
                        for (const Port* far : port->connections())
                            if (far && far->node() && !isMember(far->node()))
                                reach = Reach::Outside;
                    return false;
                });
            }
        }
        return reach == Reach::Inside;
    }

    // Whether linking an output of `source` to an input of `start` closes a
    // loop: the answer of the walk in `checkForFinite`, found
    // without walking the whole graph when the member order allows.
    bool linkClosesLoop(Node* source, Node* start)
    {
        if (source == start)
            return true;
        const int from = position(source);
        const int to = position(start);
        if (!inOrder() || from < 0 || to < 0 || !linksStayInside())
            return !checkForFinite(source, start);
        // The walk from `start` reaches only members after it.
        if (to > from)
            return false;
        // Members after `source` lead only further on: the walk stops there.
        QSet<const Node*> seen{start};
        QVector<const Node*> todo{start};
        // 0: no loop found yet, 1: a loop, 2: a node outside the order.
        int found = 0;
        while (!todo.isEmpty() && !found) {
            const Node* node = todo.takeLast();
            anyPort(node, [&](const Port* port) {
                if (port->isInput())
                    return false;
                for (const Port* far : port->connections()) {
                    const Node* next = far ? far->node() : nullptr;
                    if (!next)
                        continue;
                    if (next == source) {
                        found = 1;
                        return true;
                    }
                    const int at = position(next);
                    if (at < 0) {
                        found = 2;
                        return true;
                    }
                    if (at < from && !seen.contains(next)) {
                        seen.insert(next);
                        todo.append(next);
                    }
                }
                return false;
            });
        }
        if (found == 2)
            return !checkForFinite(source, start);
        return found == 1;
    }

    void indexId(Node* node)
    {
        if (!idsComplete)
            return;
        const QUuid id = node->uniqueId();
        if (byId.contains(id))
            idsShared = true;
        else
            byId.insert(id, node);
    }
    void unindexId(Node* node)
    {
        if (!idsComplete)
            return;
        if (idsShared)
            idsComplete = false;
        else if (byId.value(node->uniqueId()) == node)
            byId.remove(node->uniqueId());
    }
    // The order decides which of two members with one id is found.
    void reordered()
    {
        if (idsShared)
            idsComplete = false;
        forgetSelectedList();
    }
    Node* memberById(const QUuid& id)
    {
        if (idsComplete) {
            Node* found = byId.value(id, nullptr);
            // An id changed without telling the graph: search afresh.
            if (!found || found->uniqueId() == id)
                return found;
        }
        indexIds();
        return byId.value(id, nullptr);
    }
    void indexIds()
    {
        byId.clear();
        byId.reserve(nodes.size());
        idsShared = false;
        for (Node* n : qAsConst(nodes)) {
            if (byId.contains(n->uniqueId()))
                idsShared = true;
            else
                byId.insert(n->uniqueId(), n);
        }
        idsComplete = true;
    }
    void noteMember(Node* node)
    {
        if (node->isSelected()) {
            selected.insert(node);
            forgetSelectedList();
        }
    }
    // The selected members in member order; read off their positions when
    // each sits where its sort index says, else found in the list.
    QList<Node*> selectedMembers() const
    {
        if (selectedKept && selectedListKept)
            return selectedList;
        QList<Node*> out = findSelectedMembers();
        if (selectedKept) {
            selectedList = out;
            selectedListKept = true;
        }
        return out;
    }
    QList<Node*> findSelectedMembers() const
    {
        QList<Node*> out;
        if (selectedKept) {
            if (selected.isEmpty())
                return out;
            if (selected.size() == 1) {
                out.append(*selected.cbegin());
                return out;
            }
            std::vector<std::pair<int, Node*>> placed;
            placed.reserve(std::size_t(selected.size()));
            for (Node* n : selected) {
                const int at = position(n);
                if (at < 0) {
                    placed.clear();
                    break;
                }
                placed.emplace_back(at, n);
            }
            if (!placed.empty()) {
                std::sort(placed.begin(), placed.end());
                out.reserve(int(placed.size()));
                for (const auto& entry : placed)
                    out.append(entry.second);
                return out;
            }
        }
        for (Node* n : qAsConst(nodes))
            if (n->isSelected())
                out.append(n);
        return out;
    }
    void clearIds()
    {
        byId.clear();
        idsComplete = false;
        idsShared = false;
    }
};

Graph::Graph(const QByteArray& type, int attributes) : Node(type, attributes | GraphAttribute), g(new Impl) {}

Graph::~Graph()
{
    g->settleShifted();
    for (Node* n : qAsConst(g->nodes))
        n->removeEventListener(this);
    const QList<Node*> members = g->nodes;
    g->nodes.clear();
    // What was found by id among them is gone.
    if (!members.isEmpty())
        noteGraphMembersChanged();
    g->bySender.clear();
    g->selected.clear();
    for (Node* n : members)
        delete n;
    delete g->undoStack;
}

// ---- Membership ----

namespace {

// Graphs are read on loading threads too.
std::atomic<quint64> membersChangedCount {0};

void noteMembersChanged() { membersChangedCount.fetch_add(1, std::memory_order_relaxed); }

} // namespace

quint64 graphMembersChanged() { return membersChangedCount.load(std::memory_order_relaxed); }
void noteGraphMembersChanged() { noteMembersChanged(); }

void Graph::insertNode(Node* node)
{
    if (!node)
        return;
    placeHeldLinks();
    g->settleShifted();
    noteMembersChanged();
    // A node already linked may be fed by members listed before it, and one
    // that was a member may still be listed.
    if (node->graph() == this || nodeHasAnyLink(node))
        g->setOrdered(false);
    if (g->isMember(node))
        g->selectedKept = false;
    g->nodes.append(node);
    g->noteSlot(node);
    g->bySender.insert(senderKey(node), node);
    g->noteMember(node);
    g->indexId(node);
    nodeAdded(node);
    node->setGraph(this);
    node->addedToGraph(this);
    node->addEventListener(this, ListenerKey);
    markModified();
    g->saveDirty = true;
    dispatchEvent(NodeInserted, node, nullptr);
}

void Graph::appendNode(Node* node, Node* after)
{
    if (!node)
        return;
    insertNode(node);
    if (!after) {
        for (Node* n : qAsConst(g->nodes)) {
            if (n->isSelected()) {
                after = n;
                break;
            }
        }
        if (!after)
            return;
    }
    // A member standing at its sort index is found there, without a look
    // down the whole list.
    const bool member = g->position(after) >= 0 || g->nodes.contains(after);
    if (!member || node->dataInputCount() == 0 || after->dataOutputCount() == 0)
        return;
    Port* out = after->defaultOutputPort();
    Port* in = node->defaultInputPort();
    if (out->isConnected()) {
        const QVector<Port*> downstream = out->connections();
        for (Port* p : downstream) {
            disconnectPorts(out, p);
            if (Port* newOut = node->defaultOutputPort())
                connectPorts(newOut, p);
        }
    }
    connectPorts(out, in);
}

void Graph::removeNode(Node* node)
{
    if (!node)
        return;
    placeHeldLinks();
    g->settleShifted();
    noteMembersChanged();
    dispatchEvent(NodeWillBeRemoved, node, nullptr);
    Port* upstream = nullptr;
    QVector<Port*> downstream;
    Port* in = node->defaultInputPort();
    Port* out = node->defaultOutputPort();
    // The chain is healed only around a node whose links this graph breaks:
    // relinking around a stranger would move another graph's links.
    if (node->graph() == this && in && out && in->isConnected() && out->isConnected()) {
        upstream = in->firstConnection();
        downstream = out->connections();
    }
    disconnectAllPorts(node);
    if (upstream)
        for (Port* p : qAsConst(downstream))
            connectPorts(upstream, p);
    node->removeEventListener(this);
    const int at = g->memberAt(node);
    if (at >= 0) {
        g->nodes.removeAt(at);
        g->takeSlot(node, at);
        g->numbered = std::min(g->numbered, at);
        // A numbered member that goes closes its gap: the members after it
        // that stood numbered one place further take their new places, as
        // they held them before a step added the member and placed it
        // among them. Undoing that step then gives the record of before.
        if (node->sortIndex() == at) {
            const bool trusted = g->sortIndicesSeen == nodeSortIndexWrites();
            for (int i = at; i < g->nodes.size() && g->nodes.at(i)->sortIndex() == i + 1; ++i)
                g->nodes.at(i)->setSortIndex(i);
            if (trusted)
                g->sortIndicesSeen = nodeSortIndexWrites();
        }
        g->bySender.remove(senderKey(node));
        if (g->selected.remove(node))
            g->forgetSelectedList();
        g->unindexId(node);
        nodeRemoved(node);
    }
    // Members may still link to it.
    if (nodeHasAnyLink(node))
        g->reach = Impl::Reach::Outside;
    g->saveDirty = true;
    markModified();
    dispatchEvent(NodeRemoved, node, nullptr);
}

void Graph::insertNodes(QVector<SerializedNode>& records)
{
    for (SerializedNode& r : records)
        if (r.node)
            r.node->setAttributes(BeingInserted, true);
    for (SerializedNode& r : records)
        if (r.node)
            insertNode(r);
    for (SerializedNode& r : records)
        if (r.node)
            r.node->restore(this);
    QVector<SerializedConnection> connections;
    for (bool fromInput : {true, false})
        for (const SerializedNode& r : qAsConst(records))
            for (const SerializedConnection& c : r.connections)
                if (c.recordedFromInput == fromInput)
                    connections.append(c);
    connectRecords(connections);
    for (SerializedNode& r : records) {
        if (!r.node)
            continue;
        r.node->setAttributes(BeingInserted, false);
        r.node->activate();
    }
}

void Graph::insertNode(SerializedNode& record)
{
    insertNode(record.node);
}

Node* Graph::findNodeByUniqueId(const QUuid& id)
{
    if (id == uniqueId())
        return this;
    return g->memberById(id);
}

void Graph::nodeAdded(Node* node) { Q_UNUSED(node) }
void Graph::nodeRemoved(Node* node) { Q_UNUSED(node) }

void Graph::graphPortsConnected(Port* output, Port* input)
{
    Q_UNUSED(output)
    Q_UNUSED(input)
}

void Graph::graphPortsDisconnected(Port* output, Port* input)
{
    Q_UNUSED(output)
    Q_UNUSED(input)
}

Scene* Graph::asScene() { return nullptr; }
Layer* Graph::sceneRootLayerAt(int) const { return nullptr; }
unsigned int Graph::sceneDefaultChannel() const { return SceneChannel::BaseChannel; }

QList<Node*> Graph::nodes() const { return g->nodes; }
int Graph::nodeCount() const { return g->nodes.size(); }
Node* Graph::nodeAtIndex(int index) const { return g->nodes.at(index); }
// What is written through these is not the graph's own edit.
QList<Node*>::iterator Graph::begin()
{
    g->settleShifted();
    return g->nodes.begin();
}
QList<Node*>::iterator Graph::end()
{
    g->settleShifted();
    return g->nodes.end();
}
QList<Node*>::const_iterator Graph::constBegin() const { return g->nodes.constBegin(); }
QList<Node*>::const_iterator Graph::constEnd() const { return g->nodes.constEnd(); }

QList<Node*> Graph::selectedNodes() const
{
    return g->selectedMembers();
}

bool Graph::hasSelectedNodes() const
{
    if (g->selectedKept)
        return !g->selected.isEmpty();
    for (Node* n : qAsConst(g->nodes))
        if (n->isSelected())
            return true;
    return false;
}

Node* Graph::findNodeByName(const QString& name) const
{
    static const QString layerSuffix = QStringLiteral(" (Layer)");
    for (Node* n : qAsConst(g->nodes)) {
        const QString own = (n->attributes() & LayerAttribute) ? n->name() + layerSuffix : n->name();
        if (own == name)
            return n;
    }
    return nullptr;
}

// ---- Links ----

namespace {
bool batchesLink(Port* a, Port* b);
} // namespace

bool Graph::connectPorts(Port* a, Port* b)
{
    if (!a || !b) {
        if (!a)
            qCDebug(lcGraph) << "Could not find output port";
        if (!b)
            qCDebug(lcGraph) << "Could not find input port";
        return false;
    }
    if (!a->canConnect(b) || !a->node() || !b->node()) {
        qCDebug(lcGraph).noquote() << QStringLiteral("could not connect %1  %2").arg(a->dataType()).arg(b->dataType());
        return false;
    }
    if (a->isInput())
        std::swap(a, b);

    // The cycle test comes before anything changes, so a refused link
    // leaves the input's existing link in place.
    if (g->linkClosesLoop(a->node(), b->node())) {
        Notifier::notifyAlert(QStringLiteral("Cannot connect. Infinite Loop."));
        qCWarning(lcGraph) << "Infinite Loop";
        return false;
    }
    linkTested(a, b);
    return true;
}

void Graph::linkTested(Port* a, Port* b, bool place)
{
    // Under a hold a link waits with the others when a sort of the whole
    // list with all of them gives the order placing each gives; any other
    // is placed after them.
    const bool held = place && g->placementHolds > 0 && g->isOrdered()
        && (!g->heldLinks.isEmpty() || g->inOrder()) && batchesLink(a, b) && !b->isLinkedTo(a)
        && !a->isLinkedTo(b);
    if (!held)
        placeHeldLinks();
    if (b->isConnected() && !b->allowMultiple())
        disconnectPorts(b->firstConnection(), b);
    if (b->isLinkedTo(a) || a->isLinkedTo(b))
        return;

    const bool inOrder = g->inOrder();
    const bool first = b->neverConnected() && g->restoringLinks == 0;
    a->addConnection(b);
    b->addConnection(a);
    // An input's first link happens once; a later link, or the same link
    // put back by a redo, must not set the node up again.
    b->setNeverConnected(false);
    if (g->reach == Impl::Reach::Inside && g->isMember(a->node()) && !g->isMember(b->node()))
        g->reach = Impl::Reach::Outside;
    const quint64 ownLinks = portLinksMade();
    a->node()->portsConnected(a, b);
    b->node()->portsConnected(b, a);
    if (first)
        b->node()->initialConnect(b);
    graphPortsConnected(a, b);
    if (!place)
        ;
    else if (held) {
        g->heldLinks.append(qMakePair(a->node(), b->node()));
        // Links a hook made on its own make the one-by-one path sort in
        // full here: the waiting ends with this link.
        if (portLinksMade() != ownLinks) {
            g->setOrdered(false);
            placeHeldLinks();
        }
    } else if (inOrder && g->isOrdered() && portLinksMade() == ownLinks)
        placeAfterLink(a->node(), b->node());
    else
        sortForDependencies();
    g->saveDirty = true;
    dispatchEvent(GraphPortsConnected, a, b);
    markModified();
}

bool Graph::linkClosesLoop(Node* source, Node* start)
{
    return g->linkClosesLoop(source, start);
}

bool Graph::portsOf(const SerializedConnection& connection, Port*& out, Port*& in)
{
    Node* outNode = findNodeByUniqueId(connection.outputNode);
    Node* inNode = findNodeByUniqueId(connection.inputNode);
    if (!outNode || !inNode) {
        qCDebug(lcGraph) << "Could not find nodes";
        return false;
    }
    out = outNode->findPortByUniqueId(connection.outputPort);
    in = inNode->findPortByUniqueId(connection.inputPort);
    if (!out || !in) {
        qCDebug(lcGraph) << "Could not find ports";
        return false;
    }
    return true;
}

void Graph::disconnectPorts(const SerializedConnection& connection)
{
    Port* out = nullptr;
    Port* in = nullptr;
    if (portsOf(connection, out, in) && out->isLinkedTo(in))
        disconnectPorts(out, in);
}

void Graph::connectPorts(const SerializedConnection& connection, bool raw)
{
    Port* out = nullptr;
    Port* in = nullptr;
    if (!portsOf(connection, out, in))
        return;
    if (out->isLinkedTo(in))
        return;
    if (!raw) {
        ++g->restoringLinks;
        connectPorts(out, in);
        --g->restoringLinks;
        return;
    }
    out->addConnection(in);
    in->addConnection(out);
}

namespace {

// Below this many links the one-by-one path costs no more than the walk.
constexpr int kBulkLinks = 8;

// Whether the record link from output a to input b may wait to be placed
// with others: it replaces no link and is the last link the walk from a's
// node follows.
bool batchesLink(Port* a, Port* b)
{
    // Replacing a single input's link takes a link out, which the batch's
    // one sort would not see between the others.
    if (b->isConnected() && !b->allowMultiple())
        return false;
    // The new link is the last the walk from its source follows: no port
    // walked after its own holds a link yet. A sort of the whole list with
    // every link of the batch then gives the order placing the links one
    // by one gives.
    Node* source = a->node();
    bool found = false;
    for (Port* p : source->dataOutputPorts()) {
        if (found && p->isConnected())
            return false;
        found = found || p == a;
    }
    for (Port* p : source->parameterPorts()) {
        if (p->isInput())
            continue;
        if (found && p->isConnected())
            return false;
        found = found || p == a;
    }
    return found;
}

} // namespace

bool Graph::closesLoop(const QVector<QPair<Port*, Port*>>& links) const
{
    // With the member order trusted and every link out of a member ending
    // at a member, the links there all run forward in the order: new links
    // between members that run forward too close no loop.
    if (g->inOrder() && g->linksStayInside()) {
        bool forward = true;
        for (const auto& link : links) {
            const int from = g->position(link.first->node());
            const int to = g->position(link.second->node());
            if (from < 0 || to <= from) {
                forward = false;
                break;
            }
        }
        if (forward)
            return false;
    }
    // Each node the walk meets gets a slot: a member its position while its
    // sort index says so, any other node the next slot past the members.
    // The walk's marks and the new links' targets live in plain arrays by
    // slot, so a large set costs no table of lists.
    const int memberCount = g->nodes.size();
    QHash<const Node*, int> others;
    std::vector<Node*> otherNodes;
    std::vector<quint8> state(std::size_t(memberCount), 0);
    auto slotOf = [&](Node* n) {
        const int at = g->position(n);
        if (at >= 0)
            return at;
        const auto found = others.constFind(n);
        if (found != others.constEnd())
            return found.value();
        const int slot = memberCount + int(otherNodes.size());
        others.insert(n, slot);
        otherNodes.push_back(n);
        state.push_back(0);
        return slot;
    };
    auto nodeAt = [&](int slot) { return slot < memberCount ? g->nodes.at(slot) : otherNodes[std::size_t(slot - memberCount)]; };

    // The new links by source: a list through `nextAdded` from `firstAdded`.
    std::vector<int> sources;
    std::vector<int> targets;
    sources.reserve(std::size_t(links.size()));
    targets.reserve(std::size_t(links.size()));
    for (const auto& link : links) {
        if (link.first->node() == link.second->node())
            return true;
        sources.push_back(slotOf(link.first->node()));
        targets.push_back(slotOf(link.second->node()));
    }
    std::vector<int> firstAdded(state.size(), -1);
    std::vector<int> nextAdded(targets.size(), -1);
    // Pushed front first from the back, so each list keeps the record order.
    for (std::size_t i = targets.size(); i-- > 0;) {
        nextAdded[i] = firstAdded[std::size_t(sources[i])];
        firstAdded[std::size_t(sources[i])] = int(i);
    }

    // Depth first from every new link's source over old and new links
    // alike; a node met again while still on the path closes a loop. Each
    // frame's next nodes sit in one shared list, cut back when it ends.
    enum State : quint8 { Unseen = 0, OnPath = 1, Done = 2 };
    struct Frame {
        int slot;
        int begin;
        int at;
        int end;
    };
    std::vector<Frame> stack;
    std::vector<int> next;
    auto push = [&](int slot) {
        const int begin = int(next.size());
        if (std::size_t(slot) < firstAdded.size())
            for (int i = firstAdded[std::size_t(slot)]; i >= 0; i = nextAdded[std::size_t(i)])
                next.push_back(targets[std::size_t(i)]);
        const Node* node = nodeAt(slot);
        // The node's own lists, shared rather than joined into a new one.
        for (const QVector<Port*>& ports : {node->dataInputPorts(), node->dataOutputPorts(), node->parameterPorts()}) {
            for (const Port* port : ports) {
                if (port->isInput())
                    continue;
                for (const Port* far : port->connections())
                    if (far && far->node())
                        next.push_back(slotOf(far->node()));
            }
        }
        stack.push_back(Frame{slot, begin, begin, int(next.size())});
        state[std::size_t(slot)] = OnPath;
    };
    for (const int root : sources) {
        if (state[std::size_t(root)] != Unseen)
            continue;
        push(root);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.at == top.end) {
                state[std::size_t(top.slot)] = Done;
                next.resize(std::size_t(top.begin));
                stack.pop_back();
                continue;
            }
            const int to = next[std::size_t(top.at++)];
            if (state[std::size_t(to)] == OnPath)
                return true;
            if (state[std::size_t(to)] == Unseen)
                push(to);
        }
    }
    return false;
}

void Graph::connectRecords(const QVector<SerializedConnection>& connections)
{
    ++g->restoringLinks;
    connectRecordLinks(connections);
    --g->restoringLinks;
}

void Graph::connectRecordLinks(const QVector<SerializedConnection>& connections)
{
    placeHeldLinks();
    // The ports of each record that the one-by-one path would link.
    QVector<QPair<Port*, Port*>> links;
    links.reserve(connections.size());
    bool resolved = true;
    for (const SerializedConnection& c : connections) {
        Node* outNode = findNodeByUniqueId(c.outputNode);
        Node* inNode = findNodeByUniqueId(c.inputNode);
        Port* out = outNode ? outNode->findPortByUniqueId(c.outputPort) : nullptr;
        Port* in = inNode ? inNode->findPortByUniqueId(c.inputPort) : nullptr;
        if (!out || !in)
            continue;
        if (!out->node() || !in->node()) {
            resolved = false;
            break;
        }
        if (out->isInput())
            std::swap(out, in);
        links.append(qMakePair(out, in));
    }
    if (!resolved || links.size() < kBulkLinks || closesLoop(links)) {
        for (const SerializedConnection& c : connections)
            connectPorts(c, false);
        return;
    }
    // No link of the set can close a loop, so none needs its own test.
    if (!g->placeRecordLinks) {
        for (const auto& link : links) {
            if (link.first->isLinkedTo(link.second) || !link.first->canConnect(link.second))
                continue;
            linkTested(link.first, link.second, false);
        }
        // Until the caller's order is in, the next link sorts in full.
        g->setOrdered(false);
        return;
    }
    // Each link is made as the one-by-one path makes it, but the links are
    // placed in the member order in batches. From a list in dependency
    // order, one sort of the whole list with the links of a batch gives
    // the order placing them one by one gives, as long as each is the last
    // link the walk from its source follows when it is made. A link the
    // batch cannot stand in for is placed on its own, after the batch so
    // far. Each pending entry joins the first node to the second.
    QVector<QPair<Node*, Node*>> pending;
    pending.reserve(links.size());
    auto placeRecordBatch = [this, &pending] {
        if (pending.isEmpty())
            return;
        if (!g->isOrdered() || g->linksSeen + 2 * quint64(pending.size()) != portLinksMade()) {
            // Links made past the batch: as the one-by-one path does then.
            pending.clear();
            sortForDependencies();
            return;
        }
        g->numberEveryMember();
        bool forward = true;
        for (const auto& link : qAsConst(pending)) {
            const int from = g->position(link.first);
            const int to = g->position(link.second);
            if (from >= 0 && to >= 0 && to < from) {
                forward = false;
                break;
            }
        }
        pending.clear();
        if (!forward)
            sortForDependencies();
    };
    for (const auto& link : links) {
        Port* a = link.first;
        Port* b = link.second;
        // The tests the one-by-one path makes when it reaches the record.
        if (a->isLinkedTo(b) || !a->canConnect(b))
            continue;
        // Links wait in the batch only from a list in dependency order.
        const bool inOrder = !pending.isEmpty() || g->inOrder();
        if (!inOrder || !batchesLink(a, b)) {
            placeRecordBatch();
            linkTested(a, b);
            continue;
        }
        if (b->isLinkedTo(a))
            continue;
        const quint64 before = portLinksMade();
        linkTested(a, b, false);
        pending.append(qMakePair(a->node(), b->node()));
        // Links a hook made on its own make the one-by-one path sort in
        // full there; the batch ends with that link.
        if (portLinksMade() - before != 2) {
            g->setOrdered(false);
            placeRecordBatch();
        }
    }
    placeRecordBatch();
}

void Graph::setPlaceRecordLinks(bool on) { g->placeRecordLinks = on; }

void Graph::disconnectPorts(Port* a, Port* b)
{
    if (!a || !b || (a->isInput() && b->isInput()))
        return;
    disconnectPair(a, b);
    // No list is left for a later reader (on any thread) to close up.
    a->closeUpConnections();
    b->closeUpConnections();
}

void Graph::disconnectPair(Port* a, Port* b)
{
    if (!a || !b || (a->isInput() && b->isInput()))
        return;
    placeHeldLinks();
    if (a->isInput())
        std::swap(a, b);
    a->removeConnection(b);
    b->removeConnection(a);
    if (Node* n = a->node())
        n->portsDisconnected(a, b);
    if (Node* n = b->node())
        n->portsDisconnected(b, a);
    graphPortsDisconnected(a, b);
    g->saveDirty = true;
    dispatchEvent(GraphPortsDisconnected, a, b);
    markModified();
}

void Graph::disconnectPort(Port* port)
{
    if (!port)
        return;
    const QVector<Port*> links = port->connections();
    // Broken in the list's order, each one the port's first link: the port's
    // list is closed up once, after the last (or when a listener reads it).
    for (Port* p : links) {
        disconnectPair(port, p);
        p->closeUpConnections();
    }
    port->closeUpConnections();
}

void Graph::disconnectAllPorts(Node* node)
{
    if (!node || node->graph() != this)
        return;
    for (Port* p : allPorts(node))
        disconnectPort(p);
}

namespace {

// Finds the output parameter port of the first parameter and the input
// parameter port of the second; warns about what is missing.
template <typename IsMember>
bool findParameterPorts(const IsMember& isMember, Graph* graph, Node* outputNode, Parameter* outputParameter,
                        Node* inputNode, Parameter* inputParameter, Port** out, Port** in)
{
    if (!outputNode || !outputParameter || !inputNode || !inputParameter)
        return false;
    for (const auto& side : {std::make_pair(outputNode, outputParameter), std::make_pair(inputNode, inputParameter)}) {
        if (side.first != graph && !isMember(side.first)) {
            qCWarning(lcGraph) << "Parameter to connect is not part of graph: " << side.second;
            return false;
        }
    }
    *out = outputNode->parameterPort(outputParameter->id(), OutputDirection);
    if (!*out) {
        qCWarning(lcGraph) << "Parameter is not exposed: " << outputParameter;
        return false;
    }
    *in = inputNode->parameterPort(inputParameter->id(), InputDirection);
    if (!*in) {
        qCWarning(lcGraph) << "Parameter is not exposed: " << inputParameter;
        return false;
    }
    return true;
}

} // namespace

void Graph::connectParameters(Node* outputNode, Parameter* outputParameter, Node* inputNode,
                              Parameter* inputParameter)
{
    Port* out = nullptr;
    Port* in = nullptr;
    // The table of members by sender answers for most; the list for a
    // member listed twice and taken out once.
    const auto memberTest = [this](Node* n) { return g->isMember(n) || g->nodes.contains(n); };
    if (findParameterPorts(memberTest, this, outputNode, outputParameter, inputNode, inputParameter, &out, &in))
        connectPorts(out, in);
}

void Graph::disconnectParameters(Node* outputNode, Parameter* outputParameter, Node* inputNode,
                                 Parameter* inputParameter)
{
    Port* out = nullptr;
    Port* in = nullptr;
    // The table of members by sender answers for most; the list for a
    // member listed twice and taken out once.
    const auto memberTest = [this](Node* n) { return g->isMember(n) || g->nodes.contains(n); };
    if (findParameterPorts(memberTest, this, outputNode, outputParameter, inputNode, inputParameter, &out, &in))
        disconnectPorts(out, in);
}

void Graph::sortForDependencies()
{
    // The whole sort places the waiting links too.
    g->heldLinks.clear();
    g->settleShifted();
    GraphSorter sorter(g->nodes);
    g->nodes = sorter.sorted;
    g->reordered();
    g->renumber(0, g->nodes.size());
    g->numbered = g->nodes.size();
    g->sortIndicesSeen = nodeSortIndexWrites();
    g->linksSeen = portLinksMade();
    // A damaged file can hold a loop, which no order satisfies.
    g->setOrdered(GraphSorter::linksRunForward(g->nodes, [this](const Node* n) { return g->position(n); }));
    g->reach = Impl::Reach::Unknown;
}

int Graph::numberedMembers() const { return g->numbered; }
bool Graph::numberedMembersTrusted() const { return g->sortIndicesSeen == nodeSortIndexWrites(); }

void Graph::restoreMemberOrder(const QList<Node*>& order, const QVector<int>& sortIndices, int numbered)
{
    placeHeldLinks();
    g->settleShifted();
    g->nodes = restoredOrder(g->nodes, order, [&sortIndices](int i, Node* n) {
        if (i < sortIndices.size() && n->sortIndex() != sortIndices.at(i))
            n->setSortIndex(sortIndices.at(i));
    });
    memberOrderRestored(numbered, false);
}

void Graph::memberOrderRestored(int numbered, bool numberedTrusted)
{
    g->reordered();
    g->numbered = qBound(0, numbered, g->nodes.size());
    // The leading members are numbered only if their indices say so.
    if (!numberedTrusted)
        for (int i = 0; i < g->numbered; ++i)
            if (g->nodes.at(i)->sortIndex() != i) {
                g->numbered = i;
                break;
            }
    g->sortIndicesSeen = nodeSortIndexWrites();
    g->linksSeen = portLinksMade();
    g->orderedUnchecked = true;
    g->reach = Impl::Reach::Unknown;
    // No link changed, so nothing else tells those who keep the members'
    // order (the caches, which evaluate in it) that it is another now.
    dispatchEvent(GraphMembersReordered, nullptr, nullptr);
}

bool Graph::restoreTakenMembers(const QList<Node*>& left, const QVector<int>& places,
                                const QList<Node*>& returned, const QVector<int>& sortIndices,
                                const QVector<QPair<Node*, int>>& written, int numbered, bool numberedTrusted)
{
    placeHeldLinks();
    g->settleShifted();
    const int kept = left.size();
    const int back = places.size();
    if (returned.size() != back || sortIndices.size() != back || g->nodes.size() != kept + back)
        return false;
    // The list must be the one the step left, then the nodes given back.
    for (int i = 0; i < kept; ++i)
        if (g->nodes.at(i) != left.at(i))
            return false;
    std::vector<const Node*> appended(g->nodes.cbegin() + kept, g->nodes.cend());
    std::vector<const Node*> named(returned.cbegin(), returned.cend());
    std::sort(appended.begin(), appended.end());
    std::sort(named.begin(), named.end());
    if (appended != named || std::adjacent_find(named.begin(), named.end()) != named.end())
        return false;
    for (int p = 0; p < back; ++p)
        if (places.at(p) < 0 || places.at(p) >= kept + back || (p > 0 && places.at(p) <= places.at(p - 1)))
            return false;
    // Only members that stayed are written back; their addresses are
    // compared, never followed, until they are found in the list.
    if (!written.isEmpty()) {
        std::vector<const Node*> writtenNodes;
        writtenNodes.reserve(std::size_t(written.size()));
        for (const auto& entry : written)
            writtenNodes.push_back(entry.first);
        std::sort(writtenNodes.begin(), writtenNodes.end());
        writtenNodes.erase(std::unique(writtenNodes.begin(), writtenNodes.end()), writtenNodes.end());
        std::vector<char> found(writtenNodes.size(), 0);
        for (const Node* n : left) {
            const auto at = std::lower_bound(writtenNodes.begin(), writtenNodes.end(), n);
            if (at != writtenNodes.end() && *at == n)
                found[std::size_t(at - writtenNodes.begin())] = 1;
        }
        if (std::find(found.begin(), found.end(), 0) != found.end())
            return false;
    }
    for (int i = written.size() - 1; i >= 0; --i) {
        Node* n = written.at(i).first;
        if (n->sortIndex() != written.at(i).second)
            n->setSortIndex(written.at(i).second);
    }
    for (int i = 0; i < back; ++i)
        if (returned.at(i)->sortIndex() != sortIndices.at(i))
            returned.at(i)->setSortIndex(sortIndices.at(i));
    if (back <= kNamedAtMost) {
        // Put back one by one, the members' slots following each move as
        // they follow a removal: the next removal then finds its member
        // without every slot written anew.
        g->nodes.erase(g->nodes.end() - back, g->nodes.end());
        for (int p = 0; p < back; ++p) {
            Node* n = returned.at(p);
            const int at = places.at(p);
            g->memberSlots.remove(n);
            g->nodes.insert(at, n);
            g->slotNumbering.shift(at, 1, g->nodes.size());
            g->noteSlotAt(n, at);
        }
    } else {
        QList<Node*> out;
        out.reserve(kept + back);
        int p = 0;
        int s = 0;
        for (int at = 0; at < kept + back; ++at)
            out.append(p < back && places.at(p) == at ? returned.at(p++) : left.at(s++));
        g->nodes = out;
    }
    memberOrderRestored(numbered, numberedTrusted);
    return true;
}

Node* Graph::memberWithId(const QUuid& id) { return g->memberById(id); }

bool Graph::membersShareIds()
{
    if (!g->idsComplete)
        g->indexIds();
    return g->idsShared;
}

const MembersReordered* Graph::lastPlacement() const
{
    return g->placedTells && g->placed.writesAfter == nodeSortIndexWrites() ? &g->placed : nullptr;
}

void Graph::placeAfterLink(Node* from, Node* to)
{
    // Every member ends numbered by its position, as after a whole sort.
    MembersReordered& told = g->placed;
    told = MembersReordered();
    told.writesBefore = nodeSortIndexWrites();
    if (g->sortIndicesSeen != told.writesBefore)
        g->numbered = 0;
    g->placedTells = g->nodes.size() - g->numbered <= kNamedAtMost;
    if (g->placedTells)
        for (int i = g->numbered; i < g->nodes.size(); ++i)
            told.renumbered.append(g->nodes.at(i));
    g->renumber(g->numbered, g->nodes.size());
    g->numbered = g->nodes.size();
    const int fromAt = g->position(from);
    const int toAt = g->position(to);
    if (fromAt >= 0 && toAt >= 0 && toAt < fromAt) {
        QVector<Node*> walked;
        const int changed = GraphSorter::placeAfterNewLink(
            g->nodes, fromAt, [this](const Node* n) { return g->position(n); }, &walked);
        // The common move of a layer put under the newest one: the walk
        // took only the link's target, from its place to the source's, past
        // the source.
        const bool pastSource = walked.size() == 2 && walked.at(0) == to && walked.at(1) == from && changed == toAt
                           && g->selectedKept;
        if (!pastSource || !g->shiftPastSource(this, toAt, fromAt))
            g->renumber(changed, fromAt + 1);
        g->reordered();
        if (changed < fromAt && g->placedTells)
            Impl::tellMoved(told, walked, changed, fromAt);
    }
    g->sortIndicesSeen = nodeSortIndexWrites();
    g->linksSeen = portLinksMade();
    told.writesAfter = g->sortIndicesSeen;
}

void Graph::holdLinkPlacement() { ++g->placementHolds; }

void Graph::releaseLinkPlacement()
{
    if (g->placementHolds > 0 && --g->placementHolds == 0)
        placeHeldLinks();
}

void Graph::placeHeldLinks()
{
    if (g->heldLinks.isEmpty())
        return;
    g->settleShifted();
    const QVector<QPair<Node*, Node*>> held = std::exchange(g->heldLinks, {});
    bool moved = false;
    MembersReordered told;
    bool tells = false;
    if (!g->isOrdered() || g->linksSeen + 2 * quint64(held.size()) != portLinksMade()) {
        // Links made past the graph meanwhile: as the one-by-one path does
        // then.
        const QList<Node*> before = g->nodes;
        sortForDependencies();
        moved = g->nodes != before;
    } else {
        // The members numbering gives an index to, each named when they
        // are few.
        told.writesBefore = nodeSortIndexWrites();
        const int numbered = g->sortIndicesSeen == told.writesBefore ? g->numbered : 0;
        tells = g->nodes.size() - numbered <= kNamedAtMost;
        if (tells)
            for (int i = numbered; i < g->nodes.size(); ++i)
                told.renumbered.append(g->nodes.at(i));
        g->numberEveryMember();
        // Only the links that run backward move members, and only members
        // up to the last of their sources: the whole sort is worked out
        // there, so that a layer taking many children far back in a long
        // list does not walk the whole list.
        int lowest = g->nodes.size();
        int last = -1;
        for (const auto& link : held) {
            const int from = g->position(link.first);
            const int to = g->position(link.second);
            if (from >= 0 && to >= 0 && to < from) {
                lowest = std::min(lowest, from);
                last = std::max(last, from);
            }
        }
        if (last >= 0) {
            bool loop = false;
            QVector<Node*> walked;
            const int changed = GraphSorter::placeAfterNewLinks(
                g->nodes, lowest, last, [this](const Node* n) { return g->position(n); }, &loop, &walked);
            if (changed < last) {
                g->renumber(changed, last + 1);
                g->reordered();
                moved = true;
                if (tells)
                    Impl::tellMoved(told, walked, changed, last);
            }
            g->sortIndicesSeen = nodeSortIndexWrites();
            // A damaged file can hold a loop, which no order satisfies.
            if (loop)
                g->setOrdered(false);
        }
    }
    // The links were announced before they were placed: those who keep the
    // members' order learn of the new one.
    told.writesAfter = nodeSortIndexWrites();
    g->placed = told;
    g->placedTells = tells;
    if (moved)
        dispatchEvent(GraphMembersReordered, tells ? &told : nullptr, nullptr);
}

void Graph::markSaveDirty() { g->saveDirty = true; }
void Graph::markSaveClean() { g->saveDirty = false; }
bool Graph::isSaveDirty() const { return g->saveDirty; }
UndoStack* Graph::undoStack() const { return g->undoStack; }

// ---- Node operations ----

QVariant Graph::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if ((id == SelfParameter || id == EnabledParameter)
        && (role == Parameter::UserParameterRole || role == Parameter::ListedRole))
        return false;
    return Node::parameterData(id, role);
}

void Graph::destroy()
{
    g->heldLinks.clear();
    g->settleShifted();
    const QList<Node*> members = g->nodes;
    for (Node* n : members) {
        nodeRemoved(n);
        n->removeEventListener(this);
        n->destroy();
    }
    Node::destroy();
}

unsigned int Graph::memoryUsage() const
{
    unsigned int bytes = Node::memoryUsage() + 32;
    for (const Node* n : qAsConst(g->nodes))
        bytes += n->memoryUsage();
    return bytes + unsigned(qMax(0, g->undoStack->memoryUsage()));
}

void Graph::reduceMemory(MemoryHealth health)
{
    Node::reduceMemory(health);
    const QList<Node*> members = g->nodes;
    for (Node* n : members)
        n->reduceMemory(health);
}

void Graph::activate()
{
    Node::activate();
    const QList<Node*> members = g->nodes;
    for (Node* n : members)
        n->activate();
}

void Graph::deactivate()
{
    Node::deactivate();
    const QList<Node*> members = g->nodes;
    for (Node* n : members)
        n->deactivate();
}

void Graph::copyFrom(const Node& other)
{
    Node::copyFrom(other);
    const auto* source = dynamic_cast<const Graph*>(&other);
    if (!source)
        return;
    g->settleShifted();
    QList<Node*> added;
    for (const Node* n : qAsConst(source->g->nodes)) {
        Node* copy = n->clone();
        if (!copy)
            continue;
        g->nodes.append(copy);
        noteMembersChanged();
        g->bySender.insert(senderKey(copy), copy);
        g->noteMember(copy);
        g->indexId(copy);
        nodeAdded(copy);
        added.append(copy);
    }
    for (Node* n : qAsConst(added)) {
        n->restore(this);
        n->addEventListener(this, ListenerKey);
    }
    for (Node* n : qAsConst(source->g->nodes))
        for (const SerializedConnection& c : connectionsOfNode(n, true))
            connectPorts(c, true);
}

Node* Graph::memberFromSender(void* sender) const
{
    return g->bySender.value(sender, nullptr);
}

void Graph::receiveEvent(int code, void* sender, void* a, void* b)
{
    Node::receiveEvent(code, sender, a, b);
    if (code == UniqueIdChanged) {
        g->idsComplete = false;
        g->forgetSelectedList();
        noteMembersChanged();
    }
    Node* member = memberFromSender(sender);
    if (!member)
        return;
    switch (code) {
    case Modified:
        markModified();
        g->saveDirty = true;
        break;
    case ParameterValueChanged:
        g->saveDirty = true;
        dispatchEvent(NodeParameterValueChanged, a, member);
        break;
    case ParameterPortRemoved:
        disconnectPort(static_cast<Port*>(a));
        break;
    case TrackCreated: dispatchEvent(NodeTrackCreated, member, a); break;
    case TrackWillBeDestroyed: dispatchEvent(NodeTrackWillBeDestroyed, member, a); break;
    case TrackRemoved: dispatchEvent(NodeTrackRemoved, member, a); break;
    case TrackKeysChanged: dispatchEvent(NodeTrackKeysChanged, member, a); break;
    case NodeSelected:
    case NodeDeselected:
        if (member->isSelected())
            g->selected.insert(member);
        else
            g->selected.remove(member);
        g->forgetSelectedList();
        dispatchEvent(NodeSelectionChanged, member, nullptr);
        break;
    default: break;
    }
}

// ---- Graph body ----

bool Graph::recordFacts(RecordFacts& facts) const
{
    // Held links are placed when the record is written, which changes it.
    return g->heldLinks.isEmpty() && Node::recordFacts(facts);
}

void Graph::nestedRecords(QVector<Node*>& nested) const
{
    nested.reserve(nested.size() + g->nodes.size());
    for (Node* n : qAsConst(g->nodes))
        nested.append(n);
}

void Graph::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    placeHeldLinks();
    Node::writeToStream(stream, info);
    stream << qint32(g->nodes.size());
    // Each member's links are gathered right after its record, while its
    // ports are still in the processor's cache: a second walk over the
    // members of a large scene would fetch every one from memory again.
    QVector<SerializedConnection> connections;
    for (Node* n : qAsConst(g->nodes)) {
        stream << n;
        connections += connectionsOfNode(n, true);
    }
    stream << qint32(connections.size());
    for (const SerializedConnection& c : qAsConst(connections))
        stream << c;
}

void Graph::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readFromStream(stream, info);
    g->heldLinks.clear();
    g->settleShifted();

    // The member list; a damaged list ends empty.
    for (Node* n : qAsConst(g->nodes)) {
        n->removeEventListener(this);
        delete n;
    }
    g->nodes.clear();
    noteMembersChanged();
    g->memberSlots.clear();
    g->slotNumbering.markSettled();
    g->selected.clear();
    g->selectedKept = true;
    g->forgetSelectedList();
    g->numbered = 0;
    // The order read is trusted only once the sort below has checked it:
    // until then the links read are tested by the whole walk.
    g->setOrdered(false);
    g->reach = Impl::Reach::Unknown;
    g->bySender.clear();
    g->clearIds();
    quint32 count = 0;
    stream >> count;
    std::vector<Node*> members;
    const bool whole = readCountedEntries<Node*>(stream, std::int64_t(count), members,
                                                 [](QDataStream& in, Node*& n) { in >> n; });
    if (!whole) {
        qDeleteAll(members);
        members.clear();
    }

    count = 0;
    stream >> count;
    QVector<SerializedConnection> connections;
    if (!readCountedEntries<SerializedConnection>(stream, std::int64_t(count), connections))
        connections.clear();

    for (Node* n : members) {
        if (!n)
            continue;
        g->nodes.append(n);
        g->bySender.insert(senderKey(n), n);
        g->noteMember(n);
        g->indexId(n);
    }
    for (Node* n : qAsConst(g->nodes)) {
        n->restore(this);
        n->addEventListener(this, ListenerKey);
        nodeAdded(n);
    }
    QVector<SerializedConnection> ordered;
    ordered.reserve(connections.size());
    for (bool fromInput : {true, false})
        for (const SerializedConnection& c : qAsConst(connections))
            if (c.recordedFromInput == fromInput)
                ordered.append(c);
    linkRead(ordered);
    // The sort indices read are part of the members' state: when the order
    // read already runs forward the sort keeps it, and the indices stay as
    // they were written, so that a reopened graph writes what it read. (The
    // next link renumbers every member, as after any write of an index.)
    QVector<int> readIndices;
    readIndices.reserve(g->nodes.size());
    for (const Node* n : qAsConst(g->nodes))
        readIndices.append(n->sortIndex());
    const QList<Node*> readOrder = g->nodes;
    sortForDependencies();
    if (g->nodes == readOrder)
        for (int i = 0; i < g->nodes.size(); ++i)
            if (g->nodes.at(i)->sortIndex() != readIndices.at(i))
                g->nodes.at(i)->setSortIndex(readIndices.at(i));
}

void Graph::linkRead(const QVector<SerializedConnection>& connections)
{
    // What each record resolves to; a null node or port is reported when
    // the links are made, in record order.
    struct Resolved {
        Node* outNode;
        Node* inNode;
        Port* out;
        Port* in;
    };
    QVector<Resolved> resolved;
    resolved.reserve(connections.size());
    // The links that join an output to an input: the ones the loop test
    // decides.
    QVector<QPair<Port*, Port*>> candidates;
    candidates.reserve(connections.size());
    bool ownersKnown = true;
    for (const SerializedConnection& c : connections) {
        Resolved r{findNodeByUniqueId(c.outputNode), findNodeByUniqueId(c.inputNode), nullptr, nullptr};
        if (r.outNode && r.inNode) {
            r.out = r.outNode->findPortByUniqueId(c.outputPort);
            r.in = r.inNode->findPortByUniqueId(c.inputPort);
        }
        resolved.append(r);
        if (!r.out || !r.in || r.out->isInput() || !r.in->isInput())
            continue;
        // The set's walk follows links by the nodes their ports belong to.
        if (r.out->node() != r.outNode || r.in->node() != r.inNode)
            ownersKnown = false;
        candidates.append(qMakePair(r.out, r.in));
    }
    // When the links already there and all those read together close no
    // loop, none of them closes one when it is made, so no link needs its
    // own test. Otherwise each is tested as it comes, so that exactly the
    // same ones are dropped.
    const bool testEach = !ownersKnown || (!candidates.isEmpty() && closesLoop(candidates));
    for (const Resolved& r : qAsConst(resolved)) {
        if (!r.outNode || !r.inNode) {
            qCDebug(lcGraph) << "Could not find nodes";
            continue;
        }
        if (!r.out || !r.in) {
            qCDebug(lcGraph) << "Could not find ports";
            continue;
        }
        if (r.out->isLinkedTo(r.in))
            continue;
        // Everything downstream relies on links going from an output to an
        // input of another node without closing a cycle; a damaged file
        // must not break that.
        if (r.out->isInput() || !r.in->isInput() || (testEach && linkClosesLoop(r.outNode, r.inNode))) {
            qCDebug(lcGraph) << "Dropped a link that cannot exist";
            continue;
        }
        r.out->addConnection(r.in);
        r.in->addConnection(r.out);
    }
}

} // namespace krel
