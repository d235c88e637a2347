#pragma once
// What the graph-editing members of GraphUtils share among their files:
// the active graph, the selection and the undo manager as the undo
// manager reaches them, nodes made by the registry, and the node stream
// reader with the choice to keep links that leave the stream.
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
class Node;
class Scene;
class SelectionManager;
class UndoManager;

namespace graph_utils {

UndoManager* undoManager();
SelectionManager* selectionManager();
// The graph of the active graph session; null when there is none.
Graph* activeGraph();
// The graph as a scene, or null.
Scene* asScene(Graph* graph);
// The current node selection; empty without a selection manager.
QList<Node*> currentSelection();
// A new, initialised node of the kind from the registry; null when the
// kind is unknown or there is no registry.
Node* makeNode(const QByteArray& type);

// The node stream reader. With `keepLeavingLinks`, records taken at an
// output that name a node outside the stream are restored too when that
// node is in the target graph (duplicating keeps the links a copy's
// outputs had); otherwise they are dropped.
QList<Node*> loadNodes(QDataStream& stream, Graph* graph, QHash<QUuid, QUuid>* ids, Layer* layer,
                       bool keepLeavingLinks);

} // namespace graph_utils
} // namespace krel
