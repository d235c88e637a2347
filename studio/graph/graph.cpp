#include "studio/graph/graph.h"

#include "studio/evaluation/graph_cache.h"
#include "studio/graph/event_code.h"

namespace krel {

Graph::Graph(const QByteArray& type, int attributes) : Node(type, attributes | GraphAttribute) {}

Graph::~Graph()
{
    for (Node* n : qAsConst(m_nodes))
        n->removeEventListener(this);
    qDeleteAll(m_nodes);
}

void Graph::receiveEvent(int code, void* sender, void* a, void* b)
{
    Node::receiveEvent(code, sender, a, b);
    if (code != ParameterValueChanged)
        return;
    for (Node* n : qAsConst(m_nodes)) {
        if (static_cast<AbstractParameterModel*>(n) == sender) {
            dispatchEvent(NodeParameterValueChanged, a, n);
            return;
        }
    }
}

void Graph::insertNode(Node* node)
{
    if (!node)
        return;
    m_nodes.append(node);
    nodeAdded(node);
    node->setGraph(this);
    node->addedToGraph(this);
    node->addEventListener(this, QByteArrayLiteral("Graph"));
    markModified();
    dispatchEvent(NodeInserted, node, nullptr);
}

Node* Graph::findNodeByUniqueId(const QUuid& id)
{
    if (id == uniqueId())
        return this;
    for (Node* n : qAsConst(m_nodes))
        if (n->uniqueId() == id)
            return n;
    return nullptr;
}

void Graph::nodeAdded(Node* node)
{
    Q_UNUSED(node)
}

void Graph::disconnectPort(Port* port)
{
    if (!port)
        return;
    const QVector<Port*> links = port->connections();
    for (Port* far : links)
        if (far)
            far->removeConnection(port);
    port->removeAllConnections();
}

NodeCache* Graph::createCache(NodeCache* parent)
{
    auto* cache = new GraphCache(this, parent);
    cache->init();
    return cache;
}

} // namespace krel
