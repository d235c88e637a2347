/*
 * Presents the inputs and parameters of a graph as a node inside it. The graph's parameters appear
 * here with their ids raised by ParameterShift, next to the node's own frame and unique index. The
 * node listens to the graph and updates its mirror when the graph changes. During evaluation it
 * copies data and values from the parent cache into its own, and GraphInputsCache marks itself
 * dirty when that parent does.
 */
#include "studio/nodes/graph_inputs_node.h"

#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_mirror.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"

namespace krel {

const QByteArray GraphInputsNode::IdType = QByteArrayLiteral("krel.core.node.graph_inputs");

GraphInputsNode::GraphInputsNode() : GraphInputsNode(IdType, 0) {}

GraphInputsNode::GraphInputsNode(const QByteArray& type, int attributes) : Node(type, attributes)
{
    // Mirrors are never rendered themselves.
    setAttributes(Renderable, false);
    setAttributes(InputsAttribute, true);
}

// Only stores the graph; init does the mirroring and registers the listener.
GraphInputsNode::GraphInputsNode(Graph* graph) : Node(IdType, ParameterNodeAttribute)
{
    setAttributes(Renderable, false);
    setAttributes(InputsAttribute, true);
    m_graph = graph;
    setName(QStringLiteral("Inputs"));
}

GraphInputsNode::~GraphInputsNode()
{
    if (m_graph)
        m_graph->removeEventListener(this);
}

Graph* GraphInputsNode::prepareGraph(Graph* graph) const
{
    return graph;
}

void GraphInputsNode::initFromGraph(Graph* graph)
{
    m_graph = graph;
    if (!m_graph)
        return;
    graph_mirror::mirrorGraph(this, m_graph, true, ParameterShift);
    m_graph->addEventListener(this, QByteArrayLiteral("Graph Inputs Node"));
}

void GraphInputsNode::addedToGraph(Graph* graph)
{
    initFromGraph(prepareGraph(graph));
}

void GraphInputsNode::restore(Graph* graph)
{
    // The parameters and ports are not mirrored again here, unlike in initFromGraph. Only the
    // graph pointer and the listener are renewed, the old listener being removed first.
    Node::restore(graph);
    if (m_graph)
        m_graph->removeEventListener(this);
    m_graph = prepareGraph(graph);
    if (m_graph)
        m_graph->addEventListener(this, QByteArrayLiteral("Graph Inputs Node"));
}

void GraphInputsNode::init()
{
    Node::init();
    addParameter(new DoubleParameter(FrameParameter, QVariant(0.0), 0x82, 1, DataDecimal));
    addParameter(new IntegerParameter(UniqueIndexParameter, QVariant(0), 0x82, 1, DataInteger));
    // Comes after the node's own parameters are added, and serves a graph handed to the
    // constructor.
    if (m_graph)
        initFromGraph(m_graph);
}

QVariant GraphInputsNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole && id == FrameParameter)
        return QStringLiteral("Frame");
    if (role == Parameter::NameRole && id == UniqueIndexParameter)
        return QStringLiteral("Unique Index");
    if (role == Parameter::PortModeRole)
        return 2;
    if (role == Parameter::ReadOnlyRole)
        return true;
    if ((role == Parameter::UserParameterRole || role == Parameter::ListedRole) && id <= EnabledParameter)
        return false;
    // Ids from ParameterShift up belong to the graph: ParameterShift + 5 asks it for parameter 5.
    // Lower ids must not get past this line, as the unsigned subtraction would wrap. Whether a
    // parameter is exposed is answered by this node, not by the graph.
    if (id < ParameterShift || role == Parameter::ExposedRole || !m_graph)
        return Node::parameterData(id, role);
    return m_graph->parameterData(id - ParameterShift, role);
}

void GraphInputsNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    Node::receiveEvent(code, sender, a, b);
    // sender is a void*, so the graph is cast to the base whose address the event carries; a plain
    // Graph* could differ from it.
    if (!m_graph || sender != static_cast<AbstractParameterModel*>(m_graph))
        return;
    graph_mirror::followGraph(this, code, a, true, ParameterShift);
    updateLayout();
}

bool GraphInputsNode::isFramePort(Port* port) const
{
    // Compares the parameter behind the port by address, so another decimal port does not count as
    // the frame port.
    return port && port->dataType() == DataDecimal && port->data() == parameter(FrameParameter);
}

void GraphInputsNode::portsConnected(Port* own, Port* other)
{
    Node::portsConnected(own, other);
    // A connection at the frame port makes the node time dependent; connections at other ports
    // leave the attribute alone.
    if (isFramePort(own))
        setAttributes(TimeDependent, true);
}

void GraphInputsNode::portsDisconnected(Port* own, Port* other)
{
    Node::portsDisconnected(own, other);
    if (isFramePort(own))
        setAttributes(TimeDependent, false);
}

NodeCache* GraphInputsNode::createCache(NodeCache* parent)
{
    // The graph cache that takes the cache in initialises it.
    return new GraphInputsCache(this, parent);
}

void GraphInputsNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    auto* inputsCache = dynamic_cast<GraphInputsCache*>(cache);
    // Null for a cache of another type or one made without a parent; the frame and the unique
    // index are still set below.
    NodeCache* input = inputsCache ? inputsCache->inputCache() : nullptr;
    if (m_graph && input) {
        unsigned int output = 0;
        const QVector<Port*> ports = m_graph->dataPorts();
        for (Port* port : ports) {
            if (!port->isInput())
                continue;
            // output counts inputs only, while the source is found by port id. Ports in 4, out 9,
            // in 7 fill output 0 from port 4 and output 1 from port 7, so the order of dataPorts
            // decides the numbering.
            cache->setData(output++, input->data(port->id(), 0), false, 0);
        }
        const QHash<unsigned int, CachedParameter> values = input->parameters();
        // The same shift as in parameterData: the value of graph parameter 3 is stored under
        // ParameterShift + 3.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            cache->setValue(it.key() + ParameterShift, it.value().value);
    }
    cache->setValue(FrameParameter, cache->frame());
    cache->setValue(UniqueIndexParameter, cache->uniqueIndex());
}

GraphInputsCache::GraphInputsCache(Node* node, NodeCache* parent) : NodeCache(node, parent)
{
    if (parent) {
        parent->addEventListener(this, QByteArrayLiteral("Graph Inputs Cache"));
        // The parent is both the source that evaluate reads and the cache whose dirty events are
        // followed.
        m_inputCache = parent;
    }
}

GraphInputsCache::~GraphInputsCache()
{
    // Without this the parent would keep a pointer to a destroyed listener.
    if (parentCache())
        parentCache()->removeEventListener(this);
}

void GraphInputsCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    NodeCache::receiveEvent(code, sender, a, b);
    // Values copied from the parent are out of date once it turns dirty, so this cache has to
    // follow.
    if (code == CacheDirty && parentCache() && sender == static_cast<AbstractParameterModel*>(parentCache()))
        markDirty(0x82);
}

} // namespace krel
