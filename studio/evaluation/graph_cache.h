#pragma once
// The evaluation cache of a graph node: it owns one cache per member node,
// keeps them in the graph's dependency order, mirrors the graph's links
// into their port records and dependant lists, and brackets its washing
// members between its own before- and after-children steps in a job.
//
// Threading: GUI thread. While the graph cache is evaluating (its flag set
// before a job starts and cleared after its completion arrived) structural
// graph events are queued and replayed when the flag is cleared, so a job
// may read the members and their port records without a lock.

#include "studio/evaluation/node_cache.h"
#include "studio/graph/list_numbering.h"

#include <QVariant>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <vector>

namespace krel {

class Graph;
struct MembersReordered;

struct QueuedEvent
{
    qint32 event = 0;
    QVariant first;
    QVariant second;
};

class GraphCache : public NodeCache
{
public:
    GraphCache(Graph* graph, NodeCache* parent);
    ~GraphCache() override;

    void destroy() override;
    void init() override;
    void setFrame(double frame) override;
    GraphEvaluationJob* addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                         GraphEvaluationJob* second) override;
    void addEvaluationJob(GraphEvaluationJob* job) override;
    NodeCache* cacheForNode(Node* node, bool recursive) const override;
    bool findsInside() const override { return true; }
    NodeCache* cacheForUniqueId(const QUuid& id, bool recursive) const override;
    void markDirty(int bits) override;
    void markWashing() override;
    void markClean() override;
    void finishPass() override;
    void setIsEvaluating(bool evaluating) override;
    void setUniqueIndex(unsigned int index) override;
    unsigned int memoryUsage() const override;
    void reduceMemory(MemoryHealth health) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    bool recordReadsBack(const WriteInfo& info) const override;

    virtual void processQueuedEvents(const QueuedEvent& event);
    virtual void nodeWasAdded(NodeCache* cache);
    virtual void nodeWasRemoved(NodeCache* cache);

    Graph* graph() const { return m_graph; }

    // Notes that `holder` now keeps `held` among its dependants or in a
    // port's links. Whoever adds such a reference to a cache of this graph
    // reports it (NodeCache::addDependent does; so do the graph cache's own
    // port links), so that a member that goes is looked for only in the
    // members that may keep it, not in every member.
    void noteHolder(NodeCache* holder, NodeCache* held);
    const QVector<NodeCache*>& nodes() const { return m_children; }
    QVector<NodeCache*>::const_iterator constBegin() const { return m_children.constBegin(); }
    QVector<NodeCache*>::const_iterator constEnd() const { return m_children.constEnd(); }
    // Writable iterators may reorder the members: the next sort reads them.
    QVector<NodeCache*>::iterator begin()
    {
        m_sortedAt = NotSorted;
        m_sortedPrefix = -1;
        return m_children.begin();
    }
    QVector<NodeCache*>::iterator end()
    {
        m_sortedAt = NotSorted;
        m_sortedPrefix = -1;
        return m_children.end();
    }
    // Entry 0 of the member's data for the port; null (and a debug line)
    // when the node has no cache here.
    void* dataFromNode(Node* node, unsigned int port) const;

    void markAllDirty(int bits);
    void addQueuedEvent(const QueuedEvent& event);
    int queuedEventCount() const { return m_queue.size(); }
    // Rebuilds the members' data dependants from the graph's links.
    void buildDependencies();
    // A member's id changed (its node was given another, or a record named
    // another): the member is indexed under the new one.
    void memberIdChanged(NodeCache* member);
    // Drops the data of plain scene members not evaluated for `seconds`.
    void removeUnused(int seconds);

private:
    // Orders the members by their nodes' sort indices (sortMembers) unless
    // nothing bearing on the order changed since the last time.
    void sortNodes();
    void sortMembers();
    void connectNodes(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort);
    void disconnectNodes(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort);
    void addNode(Node* node);
    void removeNode(NodeCache* cache);
    void markChildrenDirty(unsigned int bits);
    void linkPorts(NodeCache* source, Port* sourcePort, NodeCache* target, Port* targetPort);
    void appendChild(NodeCache* child);
    void forgetChild(NodeCache* child);
    // The member's position in the list, -1 for a cache that is not listed.
    int memberPosition(NodeCache* cache) const;
    void numberMembers();
    // Where the link moved one member from `taken` to just behind its
    // source at `source`: turns the members between one place forward and
    // notes them as shifted rather than writing each slot. False when the
    // placement is not that one.
    bool placeBehindSource(const MembersReordered& told, int taken, int source);
    // Places the few members a placement took out of a long stretch
    // (`told.moved`) by their indices among the others, which kept their
    // order, and notes the long runs between them as shifted blocks rather
    // than writing each slot. False, with the list as it was, when the
    // placement is not that one.
    bool placeMoved(const MembersReordered& told, int appendedFrom);
    // Writes the true slot of each shifted member and forgets the stretch
    // and the blocks.
    void settleShifted();
    // The same for the blocks alone, and for the stretch alone.
    void settleBlocks();
    void settleLinkStretch();

    QVector<QueuedEvent> m_queue;
    QVector<NodeCache*> m_children;
    // Each member keeps its position in m_children, so that one that goes
    // is found without a search; a member taken out in the middle leaves
    // the renumbering of one side to the next search that needs it, once
    // for a run of removals. A slot is checked against the list before it
    // is trusted.
    ListNumbering m_numbering;
    // Members from m_shiftedFrom to before m_shiftedEnd stand
    // m_shiftedAhead places before where their slots say: a layer moved
    // under the newest one moves every member between by one place, and
    // writing each of those slots on each link costs the length of the
    // stretch. Settled before any other change to the list or its base.
    int m_shiftedFrom = 0;
    int m_shiftedEnd = 0;
    int m_shiftedAhead = 0;
    // Runs of members that stand `ahead` places before (after, when
    // negative) where their slots say, from `from` to before `end`, apart
    // from each other and from the stretch above: a few layers grouped out
    // of a long list move every member behind them, by a different amount
    // behind each, and each group moves the runs of the groups before it
    // again. The shortest is written out when more are kept than
    // KeptBlocks; all are written out before any other change to the list
    // or its base but one that appends.
    struct ShiftedBlock
    {
        int from;
        int end;
        int ahead;
    };
    static constexpr int KeptBlocks = 8;
    // A run this short is written at once rather than kept.
    static constexpr int ShortBlock = 32;
    std::vector<ShiftedBlock> m_blocks;
    // The count of sort index writes when the members were last found in
    // order and numbered; while no sort index was written since and the
    // list kept its members, the next sort has nothing to do (a link made
    // while the graph holds its placement moves no member).
    static constexpr quint64 NotSorted = ~quint64(0);
    quint64 m_sortedAt = NotSorted;
    // Members appended to a list that was in order and numbered: the first
    // `m_sortedPrefix` members stood in order when `m_prefixWrites` sort
    // index writes had been made, and those behind them were appended since
    // (-1: no such prefix). While no index was written since, the next sort
    // places each appended member among the others by its index, as a
    // stable sort of the whole list would, instead of reading every
    // member's index: a new layer in a large scene is linked many times
    // right after it is made.
    int m_sortedPrefix = -1;
    quint64 m_prefixWrites = 0;
    void placeAppended();
    // The members again in the order of their indices after the graph
    // placed links that waited and said which indices it wrote: only those
    // members are placed, where the list stood in order before. False
    // (and the list as it was) when the graph's word does not fit the list.
    // The members from `appendedFrom` on were appended since and are
    // placed with the named ones.
    bool placeReordered(const MembersReordered& told, int appendedFrom);
    // Places the members by what the graph told, when it fits the list as
    // it stood sorted (or sorted but for members appended since); false,
    // and nothing done, otherwise.
    bool placeTold(const MembersReordered* told);
    // Whether the list stood sorted, but for members appended since, when
    // `writes` sort index writes had been made.
    bool appendedSince(quint64 writes) const;
    Graph* m_graph = nullptr;
    // The members by node and by node id, so that a large scene's caches
    // find a member without searching the list; kept as members come and
    // go, and as a member's id changes (memberIdChanged). A member's node
    // may go first, so a found member is checked. When two members share a
    // node or an id the list alone decides; so it does for ids after one
    // changed while the index could not be touched (a pass running).
    QHash<Node*, NodeCache*> m_byNode;
    QHash<QUuid, NodeCache*> m_byId;
    QHash<NodeCache*, QPair<Node*, QUuid>> m_indexedAs;
    bool m_sharedKeys = false;
    std::atomic<bool> m_idsMoved{false};
    // How many members find caches inside them (NodeCache::findsInside).
    int m_findingInside = 0;
    // The members that may keep each member of this graph (the keys) in
    // their dependants or port links: every holder that does is listed,
    // while a listed one may since have let go or gone, so a listed holder
    // is visited only while it is a member.
    QHash<NodeCache*, QSet<NodeCache*>> m_holders;
};

} // namespace krel
