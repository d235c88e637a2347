#pragma once
// A graph of built-in vector and source nodes evaluated in one synchronous
// pass on the test's thread, and small graphics to feed them (the
// graphic tests' polyline among them).

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/graphic/graphic_fixtures.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/value_types.h"
#include "support/graph_pass.h"

#include <memory>
#include <vector>

namespace krel::test {

// Records and values need the value meta-types; records of nodes need the
// kinds by id.
inline void ensureNodeKinds()
{
    static const bool done = [] {
        registerValueTypes();
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == TransformPointsNode::IdType)
                node = new TransformPointsNode();
            else if (kind == SetMaterialNode::IdType)
                node = new SetMaterialNode();
            else if (kind == StaticRasterNode::IdType)
                node = new StaticRasterNode();
            else if (kind == StaticVirudiNode::IdType)
                node = new StaticVirudiNode();
            else if (kind == EmptyRasterNode::IdType)
                node = new EmptyRasterNode();
            else if (kind == EmptyVirudiNode::IdType)
                node = new EmptyVirudiNode();
            else if (kind == RasterMaskGeneratorNode::IdType)
                node = new RasterMaskGeneratorNode(RasterMaskGeneratorNode::IdType, 0);
            else if (kind == VirudiToRasterNode::IdType)
                node = new VirudiToRasterNode();
            else if (kind == InstanceNode::IdType)
                node = new InstanceNode();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

template <class Kind, class... Args>
Kind* made(Args&&... args)
{
    ensureNodeKinds();
    auto* node = new Kind(std::forward<Args>(args)...);
    node->init();
    return node;
}

// A graph whose cache runs one pass at a time on the calling thread.
struct NodeGraph
{
    NodeGraph() { ensureNodeKinds(); }
    ~NodeGraph()
    {
        if (cache)
            cache->destroy();
        cache.reset();
    }

    template <class Kind>
    Kind* add(Kind* node)
    {
        graph.insertNode(node);
        return node;
    }
    void connect(Node* from, Node* to) { graph.connectPorts(from->defaultOutputPort(), to->defaultInputPort()); }

    // The first call makes the graph's cache.
    void run()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        runGraphPass(cache.get());
    }
    NodeCache* cacheOf(Node* node) const { return cache ? cache->cacheForNode(node, false) : nullptr; }
    template <class T>
    const T* output(Node* node, unsigned int port) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const T*>(c->data(port, 0)) : nullptr;
    }
    const Graphic* graphicOut(Node* node) const
    {
        return output<Graphic>(node, node->defaultOutputPortId());
    }

    // Held on the heap so that a test can hand the graph to a library
    // item (which then owns it) and make it the active graph.
    std::unique_ptr<Graph> owned = std::make_unique<Graph>("krel.test.graph", 0);
    Graph& graph = *owned;
    std::unique_ptr<GraphCache> cache;
};

// A static vector node holding `graphic`, added to the graph.
inline StaticVirudiNode* addSource(NodeGraph& g, const Graphic& graphic)
{
    auto* source = made<StaticVirudiNode>();
    source->setGraphic(new Graphic(graphic));
    return g.add(source);
}

} // namespace krel::test
