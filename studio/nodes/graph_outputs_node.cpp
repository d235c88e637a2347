/*
 * Carries data from inside a graph to the graph's output ports. Being added to a graph mirrors its
 * outputs and parameters onto the node and registers it as a listener, and later graph events
 * update the mirrors. Evaluation then pairs the node's inputs with the graph's outputs purely by
 * order.
 */
#include "studio/nodes/graph_outputs_node.h"

#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_mirror.h"
#include "studio/parameters/event_code.h"

namespace krel {

const QByteArray GraphOutputsNode::IdType = QByteArrayLiteral("krel.core.node.graph_outputs");

GraphOutputsNode::GraphOutputsNode() : GraphOutputsNode(IdType, 0) {}

GraphOutputsNode::GraphOutputsNode(const QByteArray& type, int attributes) : Node(type, attributes)
{
    setAttributes(Renderable, false);
}

GraphOutputsNode::GraphOutputsNode(Graph* graph) : Node(IdType, ParameterNodeAttribute)
{
    setAttributes(Renderable, false);
    m_graph = graph;
    setName(QStringLiteral("Outputs"));
}

GraphOutputsNode::~GraphOutputsNode()
{
    if (m_graph)
        m_graph->removeEventListener(this);
}

Graph* GraphOutputsNode::prepareGraph(Graph* graph) const
{
    return graph;
}

void GraphOutputsNode::initFromGraph(Graph* graph)
{
    m_graph = graph;
    if (!m_graph)
        return;
    graph_mirror::mirrorGraph(this, m_graph, false, ParameterShift);
    m_graph->addEventListener(this, QByteArrayLiteral("Graph Outputs Node"));
}

void GraphOutputsNode::addedToGraph(Graph* graph)
{
    initFromGraph(prepareGraph(graph));
}

void GraphOutputsNode::restore(Graph* graph)
{
    // Only the graph pointer and the listener are renewed here; no ports or parameters are
    // mirrored. The old graph must be let go before the pointer is overwritten.
    Node::restore(graph);
    if (m_graph)
        m_graph->removeEventListener(this);
    m_graph = prepareGraph(graph);
    if (m_graph)
        m_graph->addEventListener(this, QByteArrayLiteral("Graph Outputs Node"));
}

void GraphOutputsNode::init()
{
    Node::init();
    if (m_graph)
        initFromGraph(m_graph);
    setParameterData(SelfParameter, Parameter::ExposedRole, false);
}

QVariant GraphOutputsNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // A mirrored id is answered by the graph itself, not by the clone: id 7 reads graph parameter
    // 5. Own ids, and every id while there is no graph, stay with the node.
    if (id <= EnabledParameter || !m_graph)
        return Node::parameterData(id, role);
    return m_graph->parameterData(id - ParameterShift, role);
}

void GraphOutputsNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    Node::receiveEvent(code, sender, a, b);
    // The sender arrives as a bare address, so the graph is cast to the base it is compared as;
    // with several bases the two addresses can differ.
    if (!m_graph || sender != static_cast<AbstractParameterModel*>(m_graph))
        return;
    graph_mirror::followGraph(this, code, a, false, ParameterShift);
    updateLayout();
}

void GraphOutputsNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    NodeCache* parent = cache ? cache->parentCache() : nullptr;
    if (!m_graph || !parent)
        return;
    // Counts output ports only: for graph ports in, out, out, the two outputs read inputs 0 and 1.
    // The graph cache is handed the data without ownership.
    unsigned int input = 0;
    const QVector<Port*> ports = m_graph->dataPorts();
    for (Port* port : ports) {
        if (port->isInput())
            continue;
        parent->setData(port->id(), cache->data(input++, 0), false, 0);
    }
}

GraphOutputsCache::GraphOutputsCache(Node* node, NodeCache* parent) : NodeCache(node, parent)
{
    if (parent) {
        parent->addEventListener(this, QByteArrayLiteral("Graph Outputs Cache"));
        m_outputCache = parent;
    }
}

GraphOutputsCache::~GraphOutputsCache()
{
    // Registration was with the parent, so it is undone there; setOutputCache may have pointed
    // m_outputCache elsewhere.
    if (parentCache())
        parentCache()->removeEventListener(this);
}

} // namespace krel
