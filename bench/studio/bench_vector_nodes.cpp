// Vector nodes in a pass: a chain of ten transform-points nodes over one
// graphic, set beside the same ten transforms applied to the points in one
// loop without nodes (the ratio is the cost of the node plumbing: copying
// the graphic, resolving the mask, publishing), and the variable generator
// writing one value per point. Milliseconds per pass.
//
// The long chains: 100 modifiers over a graphic of many small outlines,
// either passing it on unchanged or moving the points of one outline in a
// hundred (chosen by their mask). A node's copy of its input shares what
// the node does not write, so the chain should cost what its changes cost.
// The transform-points chain also runs at growing sizes and reports its
// cost growth from the previous size as a fitted exponent (`exponent`: 1 is
// linear, 2 quadratic).

#include "bench/studio/bench_application.h"
#include "kernel/graphic/graphic.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"
#include "tests/support/graph_pass.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace bench_vector_nodes {

constexpr int kChain = 10;

void prepare()
{
    krel::bench::ensureApplication();
    static const bool registered = (krel::registerValueTypes(), true);
    (void)registered;
}

// `n` points on a wave joined by straight spans in one open segment.
krel::Graphic wave(unsigned int n)
{
    krel::Graphic g;
    for (unsigned int i = 0; i < n; ++i)
        g.addPoint(krel::point_d(double(i), double(i % 17)));
    std::vector<krel::Span> spans;
    spans.reserve(n);
    for (unsigned int i = 0; i + 1 < n; ++i)
        spans.push_back(krel::Span(i, i, i + 1, g.points[i], g.points[i + 1]));
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// Initialises `node`, adds it to `graph` and feeds it from `upstream`.
template <class Kind>
Kind* insertAfter(krel::Graph& graph, krel::Node* upstream, Kind* node)
{
    node->init();
    graph.insertNode(node);
    graph.connectPorts(upstream->defaultOutputPort(), node->defaultInputPort());
    return node;
}

// A source node in `graph` publishing wave(n).
krel::StaticVirudiNode* insertWaveSource(krel::Graph& graph, unsigned int n)
{
    auto* source = new krel::StaticVirudiNode(new krel::Graphic(wave(n)));
    source->init();
    graph.insertNode(source);
    return source;
}

// The parameters of link i of the chain.
struct Link
{
    krel::point_d translate, pivot, scale;
    double rotate;
};

Link link(int i)
{
    return {krel::point_d(i, -i), krel::point_d(10.0 * i, 5.0), krel::point_d(100.0 + i, 100.0 - i), 3.0 * i};
}

struct Pass
{
    explicit Pass(krel::Graph& graph) : cache(static_cast<krel::GraphCache*>(graph.createCache(nullptr))) {}
    ~Pass() { cache->destroy(); }
    void run()
    {
        krel::test::runGraphPass(cache.get());
    }
    std::unique_ptr<krel::GraphCache> cache;
};

void BM_TransformPointsChain(benchmark::State& state)
{
    prepare();
    const auto n = unsigned(state.range(0));
    krel::Graph graph("krel.bench.graph", 0);
    std::vector<krel::TransformPointsNode*> chain;
    krel::Node* last = insertWaveSource(graph, n);
    for (int i = 0; i < kChain; ++i) {
        auto* node = insertAfter(graph, last, new krel::TransformPointsNode());
        const Link l = link(i);
        node->setParameterValue(4, QVariant::fromValue(l.translate));
        node->setParameterValue(5, QVariant::fromValue(l.pivot));
        node->setParameterValue(7, QVariant::fromValue(l.scale));
        node->setParameterValue(8, l.rotate);
        chain.push_back(node);
        last = node;
    }
    Pass pass(graph);
    pass.run();
    for (auto _ : state) {
        for (krel::TransformPointsNode* node : chain)
            pass.cache->cacheForNode(node, false)->forceDirty(krel::NodeCache::DirtyEvaluate);
        pass.run();
    }
    const auto* out = static_cast<const krel::Graphic*>(pass.cache->cacheForNode(last, false)->data(1, 0));
    if (!out || out->points.size() != n)
        state.SkipWithError("the chain did not publish its graphic");
    state.SetItemsProcessed(state.iterations() * n * kChain);
}
BENCHMARK(BM_TransformPointsChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Seconds per pass of the transform-points chain by point count, for the
// growth rows run one after the other in one process.
std::map<unsigned, double>& chainTimes()
{
    static std::map<unsigned, double> times;
    return times;
}

// The same chain at growing sizes; each row also reports its growth from
// the previous size as a fitted exponent.
void BM_TransformPointsChainGrowth(benchmark::State& state)
{
    prepare();
    const auto n = unsigned(state.range(0));
    krel::Graph graph("krel.bench.graph", 0);
    std::vector<krel::TransformPointsNode*> chain;
    krel::Node* last = insertWaveSource(graph, n);
    for (int i = 0; i < kChain; ++i) {
        auto* node = insertAfter(graph, last, new krel::TransformPointsNode());
        const Link l = link(i);
        node->setParameterValue(4, QVariant::fromValue(l.translate));
        node->setParameterValue(8, l.rotate);
        chain.push_back(node);
        last = node;
    }
    Pass pass(graph);
    pass.run(); // untimed: the largest row is timed warm as well
    double seconds = 0.0;
    for (auto _ : state) {
        for (krel::TransformPointsNode* node : chain)
            pass.cache->cacheForNode(node, false)->forceDirty(krel::NodeCache::DirtyEvaluate);
        const auto start = std::chrono::steady_clock::now();
        pass.run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto* out = static_cast<const krel::Graphic*>(pass.cache->cacheForNode(last, false)->data(1, 0));
    if (!out || out->points.size() != n)
        state.SkipWithError("the chain did not publish its graphic");
    seconds /= double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    auto& times = chainTimes();
    times[n] = seconds;
    auto it = times.find(n);
    if (it != times.begin()) {
        const auto previous = std::prev(it);
        if (previous->second > 0.0 && seconds > 0.0)
            state.counters["exponent"] = std::log(seconds / previous->second) / std::log(double(n) / double(previous->first));
    }
    state.SetItemsProcessed(state.iterations() * n * kChain);
}
BENCHMARK(BM_TransformPointsChainGrowth)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond);

// Passes its input on unchanged.
class PassOnNode : public krel::VirudiModifierNode
{
public:
    PassOnNode() : krel::VirudiModifierNode("krel.bench.pass_on", 0) {}
    void evaluateGraphic(krel::Graphic*, krel::SceneNodeCache*, const krel::EvaluationContext&) const override {}
};

constexpr int kLongChain = 100;
constexpr unsigned kOutlinePoints = 100;

// `n` points (rounded down to whole outlines) in closed outlines of
// kOutlinePoints points each, side by side.
krel::Graphic outlines(unsigned int n)
{
    krel::Graphic g;
    const unsigned count = std::max(1u, n / kOutlinePoints);
    for (unsigned o = 0; o < count; ++o) {
        const std::uint32_t base = std::uint32_t(g.points.size());
        for (unsigned i = 0; i < kOutlinePoints; ++i) {
            const double a = 2.0 * M_PI * i / kOutlinePoints;
            g.addPoint(krel::point_d(30.0 * o + 10.0 * std::cos(a), 10.0 * std::sin(a)));
        }
        std::vector<krel::Span> spans;
        spans.reserve(kOutlinePoints);
        for (std::uint32_t i = 0; i < kOutlinePoints; ++i) {
            const std::uint32_t a = base + i;
            const std::uint32_t b = base + (i + 1) % kOutlinePoints;
            spans.push_back(krel::Span(i, a, b, g.points[a], g.points[b]));
        }
        g.createSegment(std::move(spans));
    }
    g.recalculate();
    return g;
}

// 100 modifiers over outlines(n): range(1) 0 passes the graphic on, 1 moves
// the points of one outline in a hundred at each node (its mask), 2 does
// both in turn.
void BM_LongModifierChain(benchmark::State& state)
{
    prepare();
    const auto n = unsigned(state.range(0));
    const int kind = int(state.range(1));
    krel::Graph graph("krel.bench.graph", 0);
    const krel::Graphic input = outlines(n);
    auto* source = new krel::StaticVirudiNode(new krel::Graphic(input));
    source->init();
    graph.insertNode(source);
    krel::Node* last = source;
    std::vector<krel::Node*> chain;
    const unsigned outlineCount = unsigned(input.segments.size());
    for (int i = 0; i < kLongChain; ++i) {
        const bool partial = kind == 1 || (kind == 2 && i % 2 == 1);
        if (!partial) {
            last = insertAfter(graph, last, new PassOnNode());
        } else {
            auto* node = insertAfter(graph, last, new krel::TransformPointsNode());
            // One outline in a hundred, a different one at each node.
            krel::GraphicMask part(krel::PointComponent);
            part.maskMode = krel::GraphicMask::CustomMask;
            krel::ComponentMask& mask = part.maskForGraphicId(krel::GraphicId(source->uniqueId()));
            for (unsigned o = unsigned(i) % 100; o < outlineCount; o += 100)
                mask.setRange(o * kOutlinePoints, (o + 1) * kOutlinePoints - 1, true);
            node->maskParameter()->initializeParameter(part);
            node->setParameterValue(krel::TransformPointsNode::TranslateParameter,
                                    QVariant::fromValue(krel::point_d(0.5, 0.25)));
            last = node;
        }
        chain.push_back(last);
    }
    Pass pass(graph);
    pass.run();
    for (auto _ : state) {
        for (krel::Node* node : chain)
            pass.cache->cacheForNode(node, false)->forceDirty(krel::NodeCache::DirtyEvaluate);
        pass.run();
    }
    const auto* out = static_cast<const krel::Graphic*>(pass.cache->cacheForNode(last, false)->data(1, 0));
    if (!out || out->points.size() != input.points.size())
        state.SkipWithError("the chain did not publish its graphic");
    else if (kind != 0 && out->points == input.points)
        state.SkipWithError("the chain moved nothing");
    state.SetItemsProcessed(state.iterations() * input.points.size() * kLongChain);
}
BENCHMARK(BM_LongModifierChain)
    ->ArgsProduct({{1000, 100000}, {0, 1, 2}})
    ->ArgNames({"points", "kind"})
    ->Unit(benchmark::kMillisecond);

// The same ten matrices applied to a copy of the points in one loop.
void BM_TransformPointsLoop(benchmark::State& state)
{
    prepare();
    const auto n = unsigned(state.range(0));
    const krel::Graphic input = wave(n);
    std::vector<krel::trans_affine> matrices;
    for (int i = 0; i < kChain; ++i) {
        const Link l = link(i);
        matrices.push_back(krel::TransformPointsNode::transformFor(l.translate, l.pivot, l.scale,
                                                                   krel::point_d(100, 100), l.rotate, 0.0));
    }
    for (auto _ : state) {
        std::vector<krel::point_d> points = input.points;
        for (const krel::trans_affine& m : matrices)
            for (krel::point_d& p : points)
                p = m.map(p);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * n * kChain);
}
BENCHMARK(BM_TransformPointsLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writes each point's index into a double variable on points.
class IndexVariableNode : public krel::VirudiVariableGeneratorNode
{
public:
    IndexVariableNode() : krel::VirudiVariableGeneratorNode("krel.bench.index_variable", 0) {}
    void evaluateDouble(krel::Variable<double, krel::VariableDouble>* variable, krel::Component, krel::Graphic*,
                        const krel::GraphicMask&, krel::NodeCache*) const override
    {
        for (std::size_t i = 0; i < variable->items.size(); ++i)
            variable->items[i] = double(i);
    }
};

void BM_VariableGenerator(benchmark::State& state)
{
    prepare();
    const auto n = unsigned(state.range(0));
    krel::Graph graph("krel.bench.graph", 0);
    krel::Node* source = insertWaveSource(graph, n);
    auto* node = insertAfter(graph, source, new IndexVariableNode());
    node->setParameterValue(7, 1); // "thickness": doubles on points
    Pass pass(graph);
    pass.run();
    krel::NodeCache* cache = pass.cache->cacheForNode(node, false);
    for (auto _ : state) {
        cache->forceDirty(krel::NodeCache::DirtyEvaluate);
        pass.run();
    }
    const auto* out = static_cast<const krel::Graphic*>(cache->data(1, 0));
    const auto* thickness =
        out ? out->variableIfExists<double, krel::VariableDouble>("thickness", krel::PointComponent) : nullptr;
    if (!thickness || thickness->items.size() != n || thickness->items.back() != double(n - 1))
        state.SkipWithError("the variable was not written");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VariableGenerator)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace bench_vector_nodes
