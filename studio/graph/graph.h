#pragma once
// A node that holds other nodes and the links between their ports. The graph
// owns its members, keeps them in dependency order (every node before the
// nodes it feeds), is the only place where links between nodes are made and
// broken, re-announces its members' interesting events and owns the undo
// stack of the edits made in it.
//
// Threading: changed on the GUI thread only; evaluation jobs read members,
// ports and links from worker threads.

#include "studio/graph/node.h"
#include "studio/graph/serialized_node.h"

#include <QList>
#include <QPair>
#include <QVector>

#include <memory>

namespace krel {

class Layer;
class Scene;
class UndoStack;

struct MembersReordered;

class Graph : public Node
{
public:
    Graph(const QByteArray& type, int attributes);
    ~Graph() override;

    // Membership.
    virtual void insertNode(Node* node);
    virtual void appendNode(Node* node, Node* after);
    // Takes the node out and heals the chain around it; the caller owns
    // the node afterwards.
    virtual void removeNode(Node* node);
    virtual void insertNodes(QVector<SerializedNode>& records);
    virtual void insertNode(SerializedNode& record);
    // The graph itself for its own id, else the direct member with that id.
    virtual Node* findNodeByUniqueId(const QUuid& id);
    virtual void nodeAdded(Node* node);
    virtual void nodeRemoved(Node* node);
    virtual void graphPortsConnected(Port* output, Port* input);
    virtual void graphPortsDisconnected(Port* output, Port* input);

    // What a scene node asks of the graph that holds it: the graph as a
    // scene, the root layer at an index (null past either end) and the
    // default channel. A scene answers for itself; any other graph answers
    // null, null and the base channel.
    virtual Scene* asScene();
    virtual Layer* sceneRootLayerAt(int index) const;
    virtual unsigned int sceneDefaultChannel() const;

    QList<Node*> nodes() const;
    int nodeCount() const;
    Node* nodeAtIndex(int index) const;
    QList<Node*>::iterator begin();
    QList<Node*>::iterator end();
    QList<Node*>::const_iterator constBegin() const;
    QList<Node*>::const_iterator constEnd() const;
    QList<Node*> selectedNodes() const;
    // Whether any member is selected, without building the list: panels ask
    // it whenever a member's selection changes.
    bool hasSelectedNodes() const;
    // A layer matches only its name followed by " (Layer)".
    Node* findNodeByName(const QString& name) const;

    // Links.
    // Whether linking an output of `source` to an input of `start` would
    // close a loop (`source` reachable from `start` downstream, or the two
    // the same): the answer of `checkForFinite` (graph_reach.h), negated, read
    // off the member order where the graph can trust it and found by the
    // whole walk where it cannot. The test `connectPorts` makes.
    bool linkClosesLoop(Node* source, Node* start);
    // False when the ports cannot link (missing, incompatible, or the link
    // would close a loop, which is also reported to the notifier).
    bool connectPorts(Port* a, Port* b);
    // Resolves the record through the members; with `raw` the two ports are
    // only linked to each other, without test, hook, sort or event. Without
    // it the link is tested and announced as `connectPorts` does, but as a
    // link put back: the input's first-link hook does not run again.
    void connectPorts(const SerializedConnection& connection, bool raw);
    // Makes the links of the records, in order, as `connectPorts` does one
    // by one (not raw) and with the same result: the same links, member
    // order and sort indices. Many links at once are tested for loops in
    // one walk instead of one walk per link; when the whole set would
    // close a loop, they are made one by one so that exactly the same ones
    // are refused. They are links put back, as above.
    void connectRecords(const QVector<SerializedConnection>& connections);
    // Off, the links `connectRecords` makes without testing each are not
    // placed in the member order, for a caller that puts back a saved
    // member order and sort indices right after. On by default.
    void setPlaceRecordLinks(bool on);
    void disconnectPorts(Port* a, Port* b);
    // Breaks the link the record names, if the graph holds it.
    void disconnectPorts(const SerializedConnection& connection);
    // Breaks every link of the port, on both sides.
    void disconnectPort(Port* port);
    void disconnectAllPorts(Node* node);
    void connectParameters(Node* outputNode, Parameter* outputParameter, Node* inputNode,
                           Parameter* inputParameter);
    void disconnectParameters(Node* outputNode, Parameter* outputParameter, Node* inputNode,
                              Parameter* inputParameter);
    // Replaces the member list with the dependency order and renumbers the
    // members' sort indices.
    void sortForDependencies();
    // How many leading members carry their position as sort index; with
    // the member list and the members' sort indices it is what an edit
    // that moves members must give back to leave the graph as it was.
    int numberedMembers() const;
    // Whether the leading numbered members still carry those numbers: no
    // sort index was written from outside since the graph last numbered.
    bool numberedMembersTrusted() const;
    // Puts the listed members first, in the order given and with the sort
    // indices given; members not listed follow in their present order.
    // Nodes that are not members are skipped.
    void restoreMemberOrder(const QList<Node*>& order, const QVector<int>& sortIndices, int numbered);
    // What restoreMemberOrder does for the undo of a step that took members
    // out, read off what the step changed rather than off every member:
    // `left` is the member list the step left, to which the nodes of
    // `returned` were appended since; each goes back to its place in the
    // list before the step (`places`, ascending) with its sort index, and
    // the indices the step wrote to members that stayed (`written`, oldest
    // first, each with the index it held before) are written back. False,
    // with nothing changed, when the list is not `left` followed by exactly
    // those nodes or a written member is not in `left`. With
    // `numberedTrusted` the leading `numbered` members are known to carry
    // their positions, as they did before the step.
    bool restoreTakenMembers(const QList<Node*>& left, const QVector<int>& places, const QList<Node*>& returned,
                             const QVector<int>& sortIndices, const QVector<QPair<Node*, int>>& written,
                             int numbered, bool numberedTrusted);
    // The first member listed with the id, null for none, read off the
    // graph's index of ids.
    Node* memberWithId(const QUuid& id);
    // Whether two members share an id.
    bool membersShareIds();
    // While held, the links the graph makes wait to be placed in the member
    // order and are placed together, with one sort, when the last hold is
    // released: the order each link would have left, for an edit that
    // makes many links (a layer taking many children). A link that cannot
    // wait with the others, and any other change to the members or links,
    // places the waiting ones first. Until then the member list stands in
    // its order from before the waiting links. Holds nest.
    void holdLinkPlacement();
    void releaseLinkPlacement();
    // What the graph's last placement of links renumbered, as its reorder
    // event tells it, for whoever keeps the members in order and learns of
    // a single link through the link's own event; null when that placement
    // could not say or sort indices were written since.
    const MembersReordered* lastPlacement() const;

    void markSaveDirty();
    void markSaveClean();
    bool isSaveDirty() const;
    UndoStack* undoStack() const;

    // Node operations the graph extends.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void destroy() override;
    unsigned int memoryUsage() const override;
    void reduceMemory(MemoryHealth health) override;
    void copyFrom(const Node& other) override;
    void activate() override;
    void deactivate() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // A graph's cache holds the caches of its members; the caller owns it.
    NodeCache* createCache(NodeCache* parent) override;
    // The node body, then the members and the connection records.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    bool recordFacts(RecordFacts& facts) const override;
    void nestedRecords(QVector<Node*>& nested) const override;

private:
    Node* memberFromSender(void* sender) const;
    // What follows a member order put back from a record: the count of
    // numbered members (checked against their indices unless trusted), the
    // marks of what the order was last checked for, and the event.
    void memberOrderRestored(int numbered, bool numberedTrusted);
    // The ports a link record names, with a debug line when a node or port
    // is missing.
    bool portsOf(const SerializedConnection& connection, Port*& out, Port*& in);
    // Breaks one link as disconnectPorts does, leaving the ports' lists for
    // the caller to close up.
    void disconnectPair(Port* a, Port* b);
    // Keeps the dependency order after the graph's own new link, moving
    // only the members between its ends.
    void placeAfterLink(Node* from, Node* to);
    // Places the links waiting under a hold.
    void placeHeldLinks();
    // Makes the links read from a graph body, in order: raw, and each only
    // when it joins an output to an input without closing a cycle.
    void linkRead(const QVector<SerializedConnection>& connections);
    // Whether the present links together with the new ones close a loop.
    bool closesLoop(const QVector<QPair<Port*, Port*>>& links) const;
    // The link from output a to input b once it is known to close no loop:
    // replaces a single input's link, runs the hooks and keeps the order.
    // Without `place` the member order and sort indices are left to the
    // caller.
    void linkTested(Port* a, Port* b, bool place = true);
    // `connectRecords` itself, run while the graph counts as restoring.
    void connectRecordLinks(const QVector<SerializedConnection>& connections);

    struct Impl;
    std::unique_ptr<Impl> g;
};

// What a graph tells with its GraphMembersReordered event (as the event's
// first argument; null when it cannot say) after placing the links that
// waited, and through `Graph::lastPlacement` after any placement: between
// the two counts of sort index writes (link_counters.h) the members listed
// in `renumbered` may have moved anywhere; the members that stood with
// indices from `low` to `high` now carry indices in that range; every
// other member kept its order relative to the others left unlisted, and
// those outside that range whose index changed were renumbered by their
// new positions. Whoever kept the members in the order of their indices at
// the first count needs to place only the listed ones and the range.
//
// Where the range is told, `moved` may list the members the placement took
// out of it: every member of the range not listed there (nor in
// `renumbered`) kept its order relative to the others, so a few members
// taken from a long range are placed by name without reading the rest.
struct MembersReordered {
    quint64 writesBefore = 0;
    quint64 writesAfter = 0;
    int low = 0;
    int high = -1;
    QVector<Node*> renumbered;
    QVector<Node*> moved;
};

// Holds a graph's link placement for as long as it lives; no graph, no hold.
class LinkPlacementHold
{
public:
    explicit LinkPlacementHold(Graph* graph) : m_graph(graph)
    {
        if (m_graph)
            m_graph->holdLinkPlacement();
    }
    ~LinkPlacementHold()
    {
        if (m_graph)
            m_graph->releaseLinkPlacement();
    }
    LinkPlacementHold(const LinkPlacementHold&) = delete;
    LinkPlacementHold& operator=(const LinkPlacementHold&) = delete;

private:
    Graph* m_graph;
};

} // namespace krel
