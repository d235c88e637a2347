#pragma once
// Helpers over node graphs used by the editing services.
//
// Threading: GUI thread.

#include <QByteArray>

namespace krel {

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
};

} // namespace krel
