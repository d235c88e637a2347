#pragma once
// The node inside a graph that makes the graph's own inputs visible to its
// members: each input port of the enclosing graph becomes one of its output
// ports, each graph parameter but the first is mirrored under its id + 4,
// and two parameters of its own give the frame and the cache's unique
// index. Its cache copies the graph cache's input data and values into the
// node's outputs when evaluated.
//
// Threading: construction and graph events on the GUI thread; `evaluate`
// runs as a step of the pass that holds the graph cache.

#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"

namespace krel {

class Graph;

class GraphInputsNode : public Node
{
public:
    static const QByteArray IdType;
    // Mirrored graph parameters are shifted by this much.
    static constexpr unsigned int ParameterShift = 4;
    enum : unsigned int { FrameParameter = 2, UniqueIndexParameter = 3 };
    // Set on the node and stored with it; nothing reads it.
    static constexpr int InputsAttribute = 0x2000000;

    GraphInputsNode();
    GraphInputsNode(const QByteArray& type, int attributes);
    // A node made for `graph` (named "Inputs").
    explicit GraphInputsNode(Graph* graph);
    ~GraphInputsNode() override;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    // One group, "Graph Parameters", of the mirrored graph parameters.
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void restore(Graph* graph) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToGraph(Graph* graph) override;
    void portsConnected(Port* own, Port* other) override;
    void portsDisconnected(Port* own, Port* other) override;
    NodeCache* createCache(NodeCache* parent) override;

    // The graph to mirror for an enclosing graph: the graph itself.
    virtual Graph* prepareGraph(Graph* graph) const;
    void initFromGraph(Graph* graph);
    Graph* mirroredGraph() const { return m_graph; }

private:
    bool isFramePort(Port* port) const;

    Graph* m_graph = nullptr;
};

// The cache of a graph inputs node: it reads the enclosing graph's cache.
class GraphInputsCache : public NodeCache
{
public:
    GraphInputsCache(Node* node, NodeCache* parent);
    ~GraphInputsCache() override;

    NodeCache* inputCache() const { return m_inputCache; }
    void setInputCache(NodeCache* cache) { m_inputCache = cache; }
    void receiveEvent(int code, void* sender, void* a, void* b) override;

private:
    NodeCache* m_inputCache = nullptr;
};

} // namespace krel
