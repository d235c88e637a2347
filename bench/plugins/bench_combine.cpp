// The combining nodes on large inputs: the mirror welding and joining a
// 10k-point open outline (the joins scan every segment per pair), the
// merge node over 100 inputs of 1k points, and extracting 10k selected
// points.

#include "bench/plugins/edit_chain.h"
#include "plugins/shapes/modifiers/extract_component_node.h"
#include "plugins/shapes/modifiers/merge_virudi_node.h"
#include "plugins/shapes/modifiers/virudi_mirror_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_combine {

using namespace krel;
using namespace krel::shapes;

// Times whole graph passes through three nodes fed with generated strokes. Each benchmark builds
// its graph before the loop, changes one parameter per iteration so that the pass has work to do,
// and afterwards compares the last result's point count with the expected one, so a pass that
// produced nothing is not reported as a fast one. Most sizes go through this helper, which divides
// by 100 in a smoke run: 10000 becomes 100, and the expected counts follow.
int scaled(int n)
{
    return krel::bench::isSmokeRun() ? n / 100 : n;
}

// Open strokes of `points` points in all, `perStroke` each, right of x = 0
// and ending 20 from it, so every end is joined to its reflection.
Graphic openStrokes(int points, int perStroke, double y0 = 0.0)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    for (int i = 0; i < points; ++i) {
        // The remainder is the place within a stroke and the quotient its row: with 10 per stroke,
        // point 23 has k = 3 in row 2, so x = 20 + 9 + 1 = 30 and y = y0 + 10.
        const int k = i % perStroke;
        const point_d p(20.0 + 3.0 * k + (k % 2), y0 + 5.0 * double(i / perStroke));
        if (k == 0)
            builder.moveTo(p);
        else
            builder.lineTo(p);
    }
    builder.endGraphic();
    g.recalculate();
    return g;
}

void BM_MirrorWeldAndJoin(benchmark::State& state)
{
    const int n = scaled(10000);
    // Strokes of 10 points: one end pair per 5 points to join.
    const Graphic input = openStrokes(n, 10);
    auto* node = new VirudiMirrorNode();
    krel::bench::EditChain edit(input, node, PointComponent);
    node->setParameterValue(VirudiMirrorNode::JoinModeParameter, VirudiMirrorNode::WeldAndJoin);
    double x = 0.0;
    for (auto _ : state) {
        // The axis point flips between 0 and 1e-9, so the parameter differs on every pass while
        // the geometry stays practically the same.
        x = x == 0.0 ? 1e-9 : 0.0;
        node->setParameterValue(VirudiMirrorNode::PointParameter, QVariant::fromValue(point_d(x, 0.0)));
        test::runGraphPass(edit.cache.get());
    }
    const Graphic* out = edit.output();
    // Welding has nothing to remove here: the strokes start at x = 20, so no point lies on the
    // axis and 10000 points in must give 20000 out.
    if (!out || out->points.size() != std::size_t(2 * n))
        state.SkipWithError("the mirror did not double the points");
    else
        state.counters["segments"] = double(out->segments.size());
}
BENCHMARK(BM_MirrorWeldAndJoin)->Unit(benchmark::kMillisecond);

void BM_MergeHundredInputs(benchmark::State& state)
{
    krel::bench::ensureApplication();
    registerValueTypes();
    Graph graph("krel.bench.merge", 0);
    auto* merge = new MergeVirudiNode();
    merge->init();
    graph.insertNode(merge);
    const int inputs = krel::bench::isSmokeRun() ? 5 : 100;
    const int points = scaled(1000) > 0 ? scaled(1000) : 10;
    for (int i = 0; i < inputs; ++i) {
        // Inputs are 1000 apart in y. A full-size one has 20 strokes 5 apart, 95 high in all, so
        // they do not overlap. All of them connect to the same port.
        auto* source = new StaticVirudiNode(new Graphic(openStrokes(points, 50, 1000.0 * i)));
        source->init();
        graph.insertNode(source);
        graph.connectPorts(source->defaultOutputPort(), merge->dataPort(MergeVirudiNode::InputPort));
    }
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    bool child = false;
    for (auto _ : state) {
        // The switch changes, so every pass merges again.
        child = !child;
        merge->setParameterValue(MergeVirudiNode::ReverseOrderParameter, child);
        test::runGraphPass(cache.get());
    }
    NodeCache* c = cache->cacheForNode(merge, false);
    const auto* out = c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    // SkipWithError records the failure but does not leave the function, so the cache is still
    // destroyed below.
    if (!out || out->points.size() != std::size_t(inputs * points))
        state.SkipWithError("not every input was merged");
    cache->destroy();
}
BENCHMARK(BM_MergeHundredInputs)->Unit(benchmark::kMillisecond);

void BM_ExtractPoints(benchmark::State& state)
{
    const int n = scaled(10000);
    const Graphic input = openStrokes(n, 10);
    auto* node = new ExtractComponentNode();
    krel::bench::EditChain edit(input, node, PointComponent);
    bool keep = false;
    for (auto _ : state) {
        // Flipped so that each pass extracts again. The extracted graphic must hold all n points
        // in either state, so the check after the loop does not depend on which came last.
        keep = !keep;
        node->setParameterValue(ExtractComponentNode::DeleteOriginalParameter, keep);
        test::runGraphPass(edit.cache.get());
    }
    NodeCache* c = edit.cache->cacheForNode(node, false);
    const auto* extracted = c ? static_cast<const Graphic*>(c->data(ExtractComponentNode::ExtractedPort, 0)) : nullptr;
    if (!extracted || extracted->points.size() != std::size_t(n))
        state.SkipWithError("the extract lost points");
}
BENCHMARK(BM_ExtractPoints)->Unit(benchmark::kMillisecond);

} // namespace bench_combine
