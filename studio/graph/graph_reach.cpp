#include "studio/graph/graph_reach.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QSet>
#include <QVector>

namespace krel {

bool checkForFinite(Node* source, Node* start)
{
    if (start == source)
        return false;
    if (!start)
        return true;
    // Every node is expanded once: a lattice of diamonds reaches the same
    // nodes along exponentially many paths, and the answer only depends on
    // which nodes are reachable.
    QSet<Node*> seen{start};
    QVector<Node*> todo{start};
    while (!todo.isEmpty()) {
        Node* node = todo.takeLast();
        // The node's own port lists, shared rather than joined into a new
        // one: data inputs, data outputs, then parameter ports.
        for (const QVector<Port*>& ports : {node->dataInputPorts(), node->dataOutputPorts(), node->parameterPorts()}) {
            for (const Port* port : ports) {
                if (port->isInput())
                    continue;
                for (const Port* far : port->connections()) {
                    Node* next = far ? far->node() : nullptr;
                    if (!next)
                        continue;
                    if (next == source)
                        return false;
                    if (!seen.contains(next)) {
                        seen.insert(next);
                        todo.append(next);
                    }
                }
            }
        }
    }
    return true;
}

} // namespace krel
