// The variable nodes: the growth walk over a chain of 10,000 segments
// listed from its far end back to its start (the order that costs a walk
// a pass per segment if it rescans the list) and over a 100 x 100 grid of
// segments; the noise node's colours for 100,000 points beside a plain loop
// that samples the same noise generator and picks from the same palette.
// CTest's smoke run measures small sizes.

#include "plugins/shapes/variables/growth_variable_node.h"
#include "plugins/shapes/variables/variable_noise_node.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/noise/noise_generator.h"
#include "kernel/paint/gradient.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_variable_nodes {

using namespace krel;
using namespace krel::shapes;

// A source holding `input` feeding one node, the input handed over by one
// pass; each iteration then evaluates the node alone.
struct Fed
{
    explicit Fed(Node* made, const Graphic& input) : node(made)
    {
        registerValueTypes();
        auto* source = new StaticVirudiNode(new Graphic(input));
        source->init();
        graph.insertNode(source);
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~Fed() { cache->destroy(); }
    void pass() { test::runGraphPass(cache.get()); }
    void measure(benchmark::State& state)
    {
        pass();
        NodeCache* c = cache->cacheForNode(node, false);
        const EvaluationContext context;
        for (auto _ : state) {
            node->evaluate(c, context);
            benchmark::DoNotOptimize(c->defaultOutputData());
        }
    }

    Graph graph {"krel.bench.variables", 0};
    Node* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

Graphic lineSegments(std::vector<point_d> points, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
{
    Graphic g;
    g.points = std::move(points);
    for (const auto& [a, b] : pairs)
        g.createSegment(std::vector<Span> {Span(0, a, b, g.points[a], g.points[b])});
    g.recalculate();
    return g;
}

Node* growthFrom(std::uint32_t seed, const Graphic& g)
{
    auto* node = new GrowthVariableNode();
    node->init();
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphic(g).setIndex(seed, true);
    node->setParameterValue(GrowthVariableNode::StartingPointsParameter, QVariant::fromValue(mask));
    return node;
}

void BM_GrowthChainListedBackwards10000(benchmark::State& state)
{
    const std::uint32_t n = krel::bench::isSmokeRun() ? 200u : 10000u;
    std::vector<point_d> points;
    for (std::uint32_t i = 0; i <= n; ++i)
        points.emplace_back(double(i), 0.0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t i = n; i > 0; --i)
        pairs.emplace_back(i - 1, i);
    const Graphic chain = lineSegments(std::move(points), pairs);
    Fed fed(growthFrom(0, chain), chain);
    fed.measure(state);
    state.counters["segments"] = double(n);
}
BENCHMARK(BM_GrowthChainListedBackwards10000)->Unit(benchmark::kMillisecond);

void BM_GrowthGrid100x100(benchmark::State& state)
{
    const std::uint32_t side = krel::bench::isSmokeRun() ? 10u : 100u;
    std::vector<point_d> points;
    for (std::uint32_t j = 0; j < side; ++j)
        for (std::uint32_t i = 0; i < side; ++i)
            points.emplace_back(i * 10.0, j * 10.0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t j = 0; j < side; ++j)
        for (std::uint32_t i = 0; i + 1 < side; ++i) {
            pairs.emplace_back(j * side + i, j * side + i + 1);
            pairs.emplace_back(i * side + j, (i + 1) * side + j);
        }
    const Graphic grid = lineSegments(std::move(points), pairs);
    Fed fed(growthFrom(0, grid), grid);
    fed.measure(state);
    state.counters["segments"] = double(pairs.size());
}
BENCHMARK(BM_GrowthGrid100x100)->Unit(benchmark::kMillisecond);

std::uint32_t noisePointCount()
{
    return krel::bench::isSmokeRun() ? 1000u : 100000u;
}

Graphic scatter(std::uint32_t count)
{
    Graphic g;
    g.points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        g.points.emplace_back(double(i % 317) * 3.0, double(i / 317) * 3.0);
    g.recalculate();
    return g;
}

void BM_NoiseColours100000(benchmark::State& state)
{
    const Graphic points = scatter(noisePointCount());
    auto* node = new VariableNoiseNode();
    node->init();
    node->setParameterValue(VariableNoiseNode::NameParameter, QStringLiteral("color"));
    node->setParameterValue(VariableNoiseNode::VariableTypeParameter, 2);
    node->maskParameter()->setMaskMode(MaskParameter::All);
    Fed fed(node, points);
    fed.measure(state);
    state.counters["points"] = double(points.points.size());
}
BENCHMARK(BM_NoiseColours100000)->Unit(benchmark::kMillisecond);

// The floor: the default generator sampled at the same points, each value
// picking a palette entry into a plain vector.
void BM_NoiseColoursPlainLoop(benchmark::State& state)
{
    const Graphic points = scatter(noisePointCount());
    // The noise parameters' defaults, as the node configures its generator.
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    generator.setSeed(1);
    generator.setNoiseType(NoiseGenerator::NoiseType(0));
    generator.setInterpolation(NoiseGenerator::Interpolation(1));
    generator.setFractalType(NoiseGenerator::FractalType(0));
    generator.setCellularFunction(NoiseGenerator::CellularDistanceFunction(0));
    generator.setCellularReturn(NoiseGenerator::CellValue);
    generator.setFractalGain(0.5);
    generator.setFractalLacunarity(2.0);
    generator.setFractalOctaves(3);
    generator.setFrequency(200.0 / 10000.0);
    generator.setAmount(1.0);
    generator.setScale(point_d(1.0, 1.0));
    generator.setOffset(point_d(0.0, 0.0));
    generator.setBounds(0.0, 255.0);
    const VariableNoiseNode::Palette palette = VariableNoiseNode::palette(Gradient());
    std::vector<Color> out(points.points.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < points.points.size(); ++i)
            out[i] = palette[std::size_t(VariableNoiseNode::paletteIndex(generator.noise1D(points.points[i])))];
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = double(points.points.size());
}
BENCHMARK(BM_NoiseColoursPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace bench_variable_nodes
