#pragma once
// Helpers over node graphs used by the editing services.
//
// Threading: GUI thread.

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QList>
#include <QUuid>

namespace krel {

class Graph;
class Layer;
class LibraryItem;
class Node;

class GraphUtils
{
public:
    // True when `source` cannot be reached from `start` by following the
    // links of output ports (data and parameter ports) downstream; false
    // when the two are the same node. Used to refuse links that would
    // close a cycle.
    static bool checkForFinite(Node* source, Node* start);

    // Scaffolding (least version): makes a node of the kind through the
    // registry and appends it behind `after` in `after`'s graph; the graph
    // keeps the new node. Null when the kind cannot be made or `after`
    // stands in no graph. Undo records and the other forms come with the
    // commands.
    static Node* appendNodeToScene(const QByteArray& type, Node* after);

    // The node stream: an int32 entry count, then per entry the node
    // record, an int32 count of connection records (four QUuids and a
    // bool each) and the QUuid of the parent layer. When the list holds a
    // layer, the whole family of every layer the listed nodes use is
    // written. Links of outputs that feed nodes outside the stream are
    // left out; links into the stream's nodes from outside are kept.
    // Defined with the commands (studio/commands/graph_utils_streams.cpp),
    // which reach the scenes and the active graph session.
    static void saveNodesToStream(const QList<Node*>& nodes, QDataStream& stream);
    // Reads a node stream into `graph` (null: the graph of the active
    // graph session) under fresh unique ids, which also go into `ids` when
    // given (old id to new id). Nodes whose layer did not come along join
    // `layer`, or in a scene a new layer named "Layer". Entries of kinds
    // the registry does not know are left out with their links; a stream
    // that fails part-way inserts nothing and gives an empty list. The
    // result lists the inserted nodes in stream order.
    static QList<Node*> loadNodesFromStream(QDataStream& stream, Graph* graph, QHash<QUuid, QUuid>* ids,
                                            Layer* layer);

    // Scaffolding (least version): inserts a copy of the node of every
    // node library item into `graph` (null: the active graph session's),
    // each scene node in a new layer unless `layer` is given, and records
    // the insertion as one undo step "Add Items". Items without a node are
    // skipped. Defined with the commands (graph_utils_items.cpp).
    static QList<Node*> addItemsToScene(const QList<LibraryItem*>& items, Graph* graph, Layer* layer);

    // Scaffolding (least version): attaches a bolt of the kind to every
    // layer listed (none listed: the layers the node selection uses),
    // selects the bolts when asked and records their creation when asked
    // (a group "Attach Bolt" for two or more). Returns the bolts. Defined
    // with the commands (graph_utils_scene.cpp).
    static QList<Node*> addBoltToScene(const QByteArray& type, bool recordUndo, bool select,
                                       const QList<Layer*>& layers);
};

} // namespace krel
