#pragma once
// The graph-editing operations of the framework: adding nodes, bolts and
// library items to the active graph or scene, editing the component
// selection under one undo step, duplicating, grouping, moving and
// deleting nodes, the node streams and the node clipboard. A class of
// static members only; nothing holds an instance.
//
// "The active graph" below is the graph of the active graph session; "the
// selection" is the selection manager's current node selection. Both are
// reached through the undo manager, so without one nothing is active and
// nothing is selected.
//
// Lists of nodes that the operations return name what they created or
// touched, in the order made; every node returned already belongs to its
// graph (or, for bolts, to its layer).
//
// The members are defined beside it (graph_utils_*.cpp): they reach the
// scenes, the registry, the undo manager and the graph builder. The cycle
// test is the graph's own (studio/graph/graph_reach.h); the member of that
// name answers with it.
//
// Threading: GUI thread.

#include "kernel/geometry/component.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QList>
#include <QUuid>
#include <QVariant>

#include <functional>

namespace krel {

class Bolt;
class Graph;
class GraphicMask;
class Layer;
class LibraryItem;
class Node;

class GraphUtils
{
public:
    // An edit of the component selection of `node`; appends the nodes it
    // creates to the list.
    using SelectionEdit = std::function<void(const GraphicMask&, Node*, QList<Node*>&)>;
    // An edit of the component selection of a node just appended.
    using AppendedEdit = std::function<void(const GraphicMask&, Node*)>;

    GraphUtils() = default;

    // ---- Adding to the active graph (graph_utils_scene.cpp) ----

    // Places a given node. In a scene a node that is not a parameter node
    // and needs no input (none, or an optional one) gets a new layer named
    // after it: the result is the node, then that layer. Otherwise, without
    // `toSelection`, the active graph inserts it; with it, the node is
    // appended behind the render node of the first selected node (a node
    // can stand in one place only), unless it is a graph. Nothing happens
    // without an active graph, and the caller keeps a node that was not
    // placed (empty result).
    static QList<Node*> addNodeToScene(Node* node, bool toSelection);
    // The same with a node made by the registry; a node that could not be
    // placed is deleted again.
    static QList<Node*> addNodesToScene(const QByteArray& type, bool toSelection);
    // The first node of addNodesToScene, or null.
    static Node* addNodeToScene(const QByteArray& type, bool toSelection);
    // Adds nodes of the kind behind the selection (`append`) or on their
    // own, records them for undo (one record, or a group "Add nodes") and
    // selects the layers among them, else the last one. A bolt kind goes to
    // the four-argument addBoltToScene.
    static QList<Node*> addNodeToScene(const QByteArray& type, bool recordUndo, bool select, bool append);

    // Appends the node behind `after`. In a scene a raster-input node
    // behind a vector output gets a vector-to-raster converter in between
    // (the result is the converter, then the node); a node without input
    // that puts something out gets a layer of its own; one with neither is
    // inserted. Empty without an active graph.
    static QList<Node*> appendNodeToScene(Node* node, Node* after);
    // One new node of the kind behind each distinct render node of the
    // targets (graphs passed over); with none, addNodesToScene(type, false).
    // A node that could not be placed is deleted again.
    static QList<Node*> appendNodesToScene(const QByteArray& type, const QList<Node*>& targets);
    // The first node appendNodesToScene gives for `after`, or null.
    static Node* appendNodeToScene(const QByteArray& type, Node* after);

    // Attaches one new bolt of the kind to each layer (an empty list: the
    // layers of the selection); kinds that make no bolt are passed over.
    static QList<Bolt*> addBoltToScene(const QByteArray& type, const QList<Layer*>& layers);
    // The same, optionally selecting the bolts and recording them (one
    // record, or a group "Attach Bolt").
    static QList<Node*> addBoltToScene(const QByteArray& type, bool recordUndo, bool select,
                                       const QList<Layer*>& layers);

    // Calls the edit once per distinct render node of the selection that
    // has a component selection of the kind; what the edits create is
    // recorded as one step "Edit".
    static void modifyScene(Component component, const SelectionEdit& edit);
    // Appends a node of the kind behind each selected vector render node
    // that has a component selection of the kind, calls the edit with each
    // appended node's own selection, records one step and selects what was
    // added (through the graph builder).
    static void modifyScene(const QByteArray& type, Component component, const AppendedEdit& edit,
                            const QHash<unsigned int, QVariant>& initialValues);

    // Inserts instance nodes of node-graph, internal raster and internal
    // graphic items into `graph` (null: the active graph), into `layer`
    // when given, as one undo step "Add Items"; other items are passed
    // over. An item that would come to contain itself is refused with an
    // alert. One node per inserted item (graph_utils_items.cpp).
    static QList<Node*> addItemsToScene(const QList<LibraryItem*>& items, Graph* graph, Layer* layer);

    // The nodes of the list that are not graphs, in order.
    static QList<Node*> nodesWithoutGraphs(const QList<Node*>& nodes);

    // True when `source` cannot be reached from `start` by following the
    // links of output ports (data and parameter ports) downstream; false
    // when the two are the same node. Used to refuse links that would
    // close a cycle (the graph's own test, graph_reach.h).
    static bool checkForFinite(Node* source, Node* start);

    // ---- Duplicating, grouping, moving, deleting ----

    // Copies of the nodes (a layer brings its whole family) under fresh
    // ids in the graph of the first node, with every link kept, also
    // those of outputs feeding nodes outside the copy. Copies whose layer
    // was not copied join `layer`, or in a scene a new layer "Layer". The
    // id map, when given, receives old id to new id. No undo, no selection
    // change: the callers do both (graph_utils_group.cpp).
    static QList<Node*> duplicateNodes(const QList<Node*>& nodes, QHash<QUuid, QUuid>* ids, Layer* layer);
    // Duplicates the selection.
    static QList<Node*> duplicateNodes(Layer* layer);
    // Puts the outermost layers of the nodes under a new root layer
    // "Group", as one undo step "Group"; null when the active graph is no
    // scene (graph_utils_group.cpp).
    static Layer* groupNodes(const QList<Node*>& nodes);
    // Groups the selection.
    static Layer* groupNodes();
    // Copies the nodes into `target` under fresh ids (the map tells which
    // copy is which) and deletes them from their graph with one recorded
    // deletion; the node selection is cleared. The copies are not recorded
    // (graph_utils_group.cpp).
    static void moveToGraph(Graph* target, const QList<Node*>& nodes, QHash<QUuid, QUuid>* ids);
    // Deletes the nodes with one node-deletion record, every listed layer
    // with its whole family (children before parents); bolts in the list
    // are taken off their layers with a bolt-deletion record after it
    // (graph_utils_delete.cpp).
    static void deleteNodes(QList<Node*> nodes);
    // The layers of the nodes and every layer linked to them, in no
    // particular order (graph_utils_delete.cpp).
    static QList<Layer*> layersAndRelatives(const QList<Node*>& nodes);

    // ---- Node streams (graph_utils_streams.cpp) ----

    // The node stream: an int32 entry count, then per entry the node
    // record, an int32 count of connection records (four QUuids and a
    // bool each) and the QUuid of the parent layer. When the list holds a
    // layer, the whole family of every layer the listed nodes use is
    // written. Links of outputs that feed nodes outside the stream are
    // left out; links into the stream's nodes from outside are kept.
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

    // ---- The node clipboard (graph_utils_clipboard.cpp) ----

    // Puts the nodes (an empty list: the selection) on the application
    // clipboard as a node stream under SerializedNode::SerializedNodeMime,
    // and nothing else.
    static void copyNodes(const QList<Node*>& nodes);
    // The same as copyNodes; removing the nodes is the caller's part.
    static void cutNodes(const QList<Node*>& nodes);
    // Reads the clipboard's node stream into `graph` (null: the active
    // graph) and records the pasted nodes as one step "Paste". The
    // selection is not changed.
    static QList<Node*> pasteNodes(Layer* layer, Graph* graph);
};

} // namespace krel
