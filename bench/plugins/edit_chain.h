#pragma once
// One masked edit node behind a static vector node holding `input`, with
// every component of `component` selected, and the graph's cache: the
// set-up the edit benchmarks re-evaluate, as the application replays a
// node whose input does not change.

#include "bench/studio/bench_application.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/graph/graph.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"
#include "kernel/graphic/graphic.h"

#include <memory>

namespace krel::bench {

struct EditChain
{
    // Takes `edit`, a masked modifier node made but not yet initialised.
    EditChain(const Graphic& input, MaskedVirudiModifierNode* edit, Component component) : node(edit)
    {
        ensureApplication();
        registerValueTypes();
        auto* source = new StaticVirudiNode(new Graphic(input));
        source->init();
        graph.insertNode(source);
        node->init();
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
        GraphicMask all(component);
        all.maskMode = GraphicMask::CustomMask;
        const std::size_t count = component == PointComponent ? input.points.size() : std::size_t(input.spanCount);
        if (count > 0)
            all.maskForGraphicId(GraphicId(source->uniqueId())).setRange(0, unsigned(count - 1), true);
        edit->maskParameter()->initializeParameter(all);
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~EditChain() { cache->destroy(); }

    const Graphic* output() const
    {
        NodeCache* c = cache->cacheForNode(node, false);
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }

    Graph graph {"krel.bench.edit_chain", 0};
    MaskedVirudiModifierNode* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

} // namespace krel::bench
