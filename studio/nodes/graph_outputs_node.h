#pragma once
// The node inside a graph that hands data to the graph's own outputs: each
// output port of the enclosing graph becomes one of its input ports, each
// graph parameter but the first is mirrored under its id + 2, and when
// evaluated it stores what arrives at its inputs in the graph cache's
// output ports.
//
// Threading: construction and graph events on the GUI thread; `evaluate`
// runs as a step of the pass that holds the graph cache.

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"

namespace krel {

class Graph;

class GraphOutputsNode : public Node
{
public:
    static const QByteArray IdType;
    static constexpr unsigned int ParameterShift = 2;

    GraphOutputsNode();
    GraphOutputsNode(const QByteArray& type, int attributes);
    // A node made for `graph` (named "Outputs").
    explicit GraphOutputsNode(Graph* graph);
    ~GraphOutputsNode() override;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    // One group, "Graph Parameters", of the mirrored graph parameters.
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void restore(Graph* graph) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToGraph(Graph* graph) override;

    virtual Graph* prepareGraph(Graph* graph) const;
    void initFromGraph(Graph* graph);
    Graph* mirroredGraph() const { return m_graph; }

private:

    Graph* m_graph = nullptr;
};

// A cache that writes into its parent graph cache's outputs. The outputs
// node evaluates on a plain node cache; this kind is offered for others.
class GraphOutputsCache : public NodeCache
{
public:
    GraphOutputsCache(Node* node, NodeCache* parent);
    ~GraphOutputsCache() override;

    NodeCache* outputCache() const { return m_outputCache; }
    void setOutputCache(NodeCache* cache) { m_outputCache = cache; }

private:
    NodeCache* m_outputCache = nullptr;
};

} // namespace krel
