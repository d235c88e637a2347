// A drawing of 200 clicks (a start span and 199 draw spans in one chain):
// the re-evaluation after moving the first click's point, which every
// later node replays, and after moving the last, against a 16 ms frame,
// with the memory the chain's caches hold.

#include "bench/studio/bench_application.h"
#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/start_span_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_drawing {

using namespace krel;
using namespace krel::shapes;

// Measures how much a chain of drawing nodes costs to replay when one click moves. The struct
// links an empty source to one node per click, each fed by the one before, and runs a first pass
// so that the caches are filled before timing starts. The benchmarks then move the first or last
// click's point, run the graph again on each iteration, and finally check the point count and
// report the cached bytes.
struct Drawing
{
    explicit Drawing(int clicks)
    {
        krel::bench::ensureApplication();
        registerValueTypes();
        auto* source = new StaticVirudiNode(new Graphic());
        source->init();
        graph.insertNode(source);
        Node* last = source;
        for (int i = 0; i < clicks; ++i) {
            // The two new expressions have unrelated pointer types, so one is cast to Node* to
            // give the conditional a common type.
            Node* node = i == 0 ? static_cast<Node*>(new StartSpanNode()) : new DrawSpanNode();
            node->init();
            graph.insertNode(node);
            graph.connectPorts(last->defaultOutputPort(), node->dataPort(0));
            const point_d p(i * 5.0, (i % 2) * 40.0);
            if (i == 0) {
                node->setParameterValue(StartSpanNode::PointParameter, pointVariant(p));
            } else {
                node->setParameterValue(DrawSpanNode::SpanTypeParameter, DrawCurve);
                node->setParameterValue(DrawSpanNode::InHandleParameter, pointVariant(point_d(2, 3)));
                node->setParameterValue(DrawSpanNode::PointParameter, pointVariant(p));
                node->setParameterValue(DrawSpanNode::ActiveModeParameter, DrawingContinues);
            }
            nodes.push_back(node);
            last = node;
        }
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        test::runGraphPass(cache.get());
    }
    // The body runs before any member is released, so the cache is destroyed while the graph still
    // exists; being declared after the graph, it is also freed first.
    ~Drawing() { cache->destroy(); }

    // Bytes the chain's output graphics hold.
    double cacheBytes() const
    {
        double bytes = 0;
        for (Node* node : nodes)
            if (NodeCache* c = cache->cacheForNode(node, false))
                if (const auto* g = static_cast<const Graphic*>(c->defaultOutputData()))
                    bytes += g->memoryUsage();
        return bytes;
    }

    Graph graph {"krel.bench.drawing", 0};
    std::vector<Node*> nodes;
    std::unique_ptr<GraphCache> cache;
};

int clicks()
{
    return krel::bench::isSmokeRun() ? 20 : 200;
}

void moveClick(benchmark::State& state, bool first)
{
    Drawing drawing(clicks());
    Node* node = first ? drawing.nodes.front() : drawing.nodes.back();
    // The parameter id must match the class of the chosen node. The last node is a DrawSpanNode
    // only because clicks() is above 1.
    const unsigned int id = first ? unsigned(StartSpanNode::PointParameter) : unsigned(DrawSpanNode::PointParameter);
    double x = 0;
    for (auto _ : state) {
        // x runs from 1 to 51, drops to 0 and starts over, so two passes in a row never see the
        // same position.
        x = x > 50 ? 0 : x + 1;
        node->setParameterValue(id, pointVariant(point_d(x, -x)));
        test::runGraphPass(drawing.cache.get());
    }
    const auto* out = static_cast<const Graphic*>(
        drawing.cache->cacheForNode(drawing.nodes.back(), false)->defaultOutputData());
    // Each click adds one point and moving it adds none, so a full run must end with 200.
    if (!out || out->points.size() != std::size_t(clicks()))
        state.SkipWithError("the drawing did not replay");
    state.counters["cache_kB"] = drawing.cacheBytes() / 1024.0;
}

void BM_DrawingMoveFirstClick(benchmark::State& state)
{
    moveClick(state, true);
}
BENCHMARK(BM_DrawingMoveFirstClick)->Unit(benchmark::kMillisecond);

void BM_DrawingMoveLastClick(benchmark::State& state)
{
    moveClick(state, false);
}
BENCHMARK(BM_DrawingMoveLastClick)->Unit(benchmark::kMillisecond);

} // namespace bench_drawing
