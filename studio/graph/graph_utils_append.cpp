// Appending a node of a kind behind another (GraphUtils).

#include "studio/graph/graph.h"
#include "studio/graph/graph_utils.h"
#include "studio/graph/node.h"

namespace krel {

Node* GraphUtils::appendNodeToScene(const QByteArray& type, Node* after)
{
    Graph* graph = after ? after->graph() : nullptr;
    if (!graph)
        return nullptr;
    Node* node = Node::makeKind(type, true);
    if (!node)
        return nullptr;
    graph->appendNode(node, after);
    return node;
}

} // namespace krel
