// The mask pattern "0 2 5-9 100-90000" over a hierarchy of 100 graphics of
// 1,000 points each, one evaluation of the node per iteration (copying the
// input, filling and publishing the mask); and the point on a 10,000-span
// curved path at 100 locations, the query the point-on-path node makes,
// beside lib2geom's arc-length parametrisation of the same curves where
// lib2geom is installed (bench_calc_queries_lib2geom.cpp).

#include "bench/calc/bench_calc_paths.h"
#include "bench/studio/bench_application.h"
#include "plugins/calc/nodes/mask_pattern_node.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "tests/support/graph_pass.h"

#include <benchmark/benchmark.h>

#include <QUuid>

#include <memory>

namespace bench_calc_queries {

krel::Graphic pointsGraphic(unsigned int count)
{
    krel::Graphic g;
    for (unsigned int i = 0; i < count; ++i)
        g.addPoint(krel::point_d(i, i % 7));
    return g;
}

// A root and 99 children, each with `points` points.
krel::Graphic hierarchy(unsigned int graphics, unsigned int points)
{
    krel::Graphic root = pointsGraphic(points);
    root.id = krel::GraphicId(QUuid::createUuid());
    for (unsigned int i = 1; i < graphics; ++i)
        root.addChild(pointsGraphic(points), krel::trans_affine());
    root.recalculate();
    return root;
}

void BM_MaskPatternOverHierarchy(benchmark::State& state)
{
    krel::bench::ensureApplication();
    static const bool registered = (krel::registerValueTypes(), true);
    (void)registered;
    krel::Graph graph("krel.bench.graph", 0);
    auto* source = new krel::StaticVirudiNode();
    source->init();
    source->setGraphic(new krel::Graphic(hierarchy(100, 1000)));
    graph.insertNode(source);
    auto* node = new krel::calc::MaskPatternNode();
    node->init();
    node->setParameterValue(krel::calc::MaskPatternNode::PatternParameter, QStringLiteral("0 2 5-9 100-90000"));
    graph.insertNode(node);
    graph.connectPorts(source->defaultOutputPort(), node->defaultInputPort());
    std::unique_ptr<krel::GraphCache> cache(static_cast<krel::GraphCache*>(graph.createCache(nullptr)));
    const auto pass = [&] {
        krel::test::runGraphPass(cache.get());
    };
    pass();
    for (auto _ : state) {
        node->markDirty();
        pass();
    }
    const auto* out = static_cast<const krel::Graphic*>(cache->cacheForNode(node, false)->data(1, 0));
    if (!out || out->activeSelection().masks.size() != 100)
        state.SkipWithError("the mask does not cover every graphic");
    cache->destroy();
}
BENCHMARK(BM_MaskPatternOverHierarchy)->Unit(benchmark::kMillisecond);

void BM_PointOnPath(benchmark::State& state)
{
    const krel::Graphic g = bench_calc_paths::wave(bench_calc_paths::pathSpans());
    if (g.paths.empty()) {
        state.SkipWithError("no path");
        return;
    }
    const krel::Path& path = g.paths.front();
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            krel::point_d p;
            krel::vector_d v;
            krel::GraphicsUtilities::pointOnPath(path, (i + 0.5) / 100.0, &p, &v);
            sum += p.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["locations"] = 100;
}
BENCHMARK(BM_PointOnPath)->Unit(benchmark::kMillisecond);

} // namespace bench_calc_queries
