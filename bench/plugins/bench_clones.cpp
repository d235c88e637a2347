// The vector plug-in's clone kinds through their nodes: grid clones of a
// 100-point source at 10 x 10, 100 x 100 and 300 x 300, merged and as
// children; three rows of 1k, 10k and 30k overlapping merged octagons; clones
// to 1k, 10k and 100k points; 10k clones along a path.
// Beside each, the floor: a plain loop that writes the same transformed
// point data into one preallocated array. Each row reports the points it
// made and the process's peak resident memory after it (VmHWM, which only
// grows, so rows are best read when run alone with --benchmark_filter).
// CTest's smoke run measures small sizes.

#include "plugins/shapes/clones/virudi_clone_along_path.h"
#include "plugins/shapes/clones/virudi_clone_node.h"
#include "plugins/shapes/clones/virudi_clone_to_points.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_clones {

using namespace krel;
using namespace krel::shapes;

// The widget application: other benchmarks of this executable make gizmos
// and cursors, which a plain core application would refuse.
void ensureCloneApplication()
{
    bench::ensureApplication();
    registerValueTypes();
}

// The process's peak resident memory in MiB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0.0;
}

// A closed outline of `count` points at radius `outer`, every second one
// at `inner` (a star; equal radii give a regular polygon).
Graphic starOutline(int count, double outer, double inner)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * M_PI * i / count;
        const double r = i % 2 ? inner : outer;
        const point_d p(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            builder.moveTo(p);
        else
            builder.lineTo(p);
    }
    builder.lineToIndex(0);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// A closed 100-point star outline.
Graphic hundredPointSource() { return starOutline(100, 5.0, 3.0); }

// A clone node fed on port 0 by the source and, when given, on port 1.
struct CloneBench
{
    CloneBench(Node* made, const Graphic& source, const Graphic* second = nullptr)
    {
        ensureCloneApplication();
        node = made;
        node->init();
        graph.insertNode(node);
        feed(source, 0);
        if (second)
            feed(*second, 1);
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
    }
    ~CloneBench() { cache->destroy(); }
    void feed(const Graphic& g, unsigned int port)
    {
        auto* input = new StaticVirudiNode(new Graphic(g));
        input->init();
        graph.insertNode(input);
        graph.connectPorts(input->defaultOutputPort(), node->dataPort(port));
    }
    void measure(benchmark::State& state)
    {
        test::runGraphPass(cache.get());
        NodeCache* c = cache->cacheForNode(node, false);
        EvaluationContext context;
        for (auto _ : state)
            node->evaluate(c, context);
        const auto* g = static_cast<const Graphic*>(c->defaultOutputData());
        std::size_t points = g ? g->points.size() : 0;
        if (g)
            for (const Graphic& child : g->children)
                points += child.points.size();
        state.counters["points"] = double(points);
        state.counters["peak_MiB"] = peakMegabytes();
    }
    Graph graph {"krel.bench.clones", 0};
    Node* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

// The floor: every copy's points transformed into one array.
void copyFloor(benchmark::State& state, const Graphic& source, const std::vector<trans_affine>& places)
{
    std::vector<point_d> out;
    for (auto _ : state) {
        out.clear();
        out.shrink_to_fit();
        out.reserve(places.size() * source.points.size());
        for (const trans_affine& t : places)
            for (const point_d& p : source.points)
                out.push_back(t.map(p));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = double(out.size());
    state.counters["peak_MiB"] = peakMegabytes();
}

int gridSide(int side)
{
    return bench::isSmokeRun() ? std::min(side, 10) : side;
}

void BM_CloneGrid(benchmark::State& state)
{
    const int side = gridSide(int(state.range(0)));
    CloneBench bench(new VirudiCloneNode(), hundredPointSource());
    bench.node->setParameterValue(VirudiCloneNode::WidthCountParameter, side);
    bench.node->setParameterValue(VirudiCloneNode::HeightCountParameter, side);
    bench.node->setParameterValue(VirudiCloneNode::MergeParameter, state.range(1) != 0);
    bench.measure(state);
}
BENCHMARK(BM_CloneGrid)
    ->ArgsProduct({{10, 100, 300}, {0, 1}})
    ->ArgNames({"side", "merge"})
    ->Unit(benchmark::kMillisecond);

void BM_CloneGridFloor(benchmark::State& state)
{
    const int side = gridSide(int(state.range(0)));
    std::vector<trans_affine> places;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            places.push_back(trans_affine::translation(i * 12.0, j * 12.0));
    copyFloor(state, hundredPointSource(), places);
}
BENCHMARK(BM_CloneGridFloor)->Arg(10)->Arg(100)->Arg(300)->ArgName("side")->Unit(benchmark::kMillisecond);

// An octagon 10 wide.
Graphic octagonSource() { return starOutline(8, 5.0, 5.0); }

// Three rows of merged octagons, each row narrower than one octagon: every
// copy's box holds the corners of every other copy of its row, the worst
// case for finding the holes of the merged result.
void BM_CloneOverlappingRows(benchmark::State& state)
{
    CloneBench bench(new VirudiCloneNode(), octagonSource());
    bench.node->setParameterValue(VirudiCloneNode::WidthCountParameter, int(state.range(0)));
    bench.node->setParameterValue(VirudiCloneNode::HeightCountParameter, 3);
    bench.node->setParameterValue(VirudiCloneNode::GridWidthParameter, 4.0);
    bench.node->setParameterValue(VirudiCloneNode::GridHeightParameter, 8.0);
    bench.node->setParameterValue(VirudiCloneNode::MergeParameter, true);
    bench.measure(state);
}
BENCHMARK(BM_CloneOverlappingRows)->Arg(1000)->Arg(10000)->Arg(30000)->ArgName("columns")->Unit(benchmark::kMillisecond);

void BM_CloneOverlappingRowsFloor(benchmark::State& state)
{
    const int columns = int(state.range(0));
    std::vector<trans_affine> places;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < columns; ++i)
            places.push_back(trans_affine::translation(i * 4.0 / (columns - 1), j * 4.0));
    copyFloor(state, octagonSource(), places);
}
BENCHMARK(BM_CloneOverlappingRowsFloor)->Arg(1000)->Arg(10000)->Arg(30000)->ArgName("columns")->Unit(benchmark::kMillisecond);

std::vector<point_d> scattered(std::size_t count)
{
    std::vector<point_d> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(double(i % 1000) * 11.0, double(i / 1000) * 11.0);
    return points;
}

std::size_t pointCount(std::int64_t n)
{
    return bench::isSmokeRun() ? std::size_t(std::min<std::int64_t>(n, 1000)) : std::size_t(n);
}

void BM_CloneToPoints(benchmark::State& state)
{
    Graphic targets;
    targets.points = scattered(pointCount(state.range(0)));
    targets.recalculate();
    targets.rebuildBounds(true);
    CloneBench bench(new VirudiCloneToPoints(), hundredPointSource(), &targets);
    bench.node->setParameterValue(VirudiCloneToPoints::AlignParameter, false);
    bench.measure(state);
}
BENCHMARK(BM_CloneToPoints)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("points")->Unit(benchmark::kMillisecond);

void BM_CloneToPointsFloor(benchmark::State& state)
{
    std::vector<trans_affine> places;
    for (const point_d& p : scattered(pointCount(state.range(0))))
        places.push_back(trans_affine::translation(p.x, p.y));
    copyFloor(state, hundredPointSource(), places);
}
BENCHMARK(BM_CloneToPointsFloor)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("points")->Unit(benchmark::kMillisecond);

double alongPathLength()
{
    // 10,000 copies at spacing 20 (the start copy and 9,999 more).
    return bench::isSmokeRun() ? 2000.0 : 200000.0;
}

void BM_CloneAlongPath(benchmark::State& state)
{
    Graphic path;
    GraphicBuilder builder(&path);
    builder.startGraphic();
    builder.moveTo(point_d(0, 0));
    builder.lineTo(point_d(alongPathLength(), 0));
    builder.endGraphic();
    path.recalculate();
    path.rebuildBounds(true);
    CloneBench bench(new VirudiCloneAlongPath(), hundredPointSource(), &path);
    bench.measure(state);
}
BENCHMARK(BM_CloneAlongPath)->Unit(benchmark::kMillisecond);

void BM_CloneAlongPathFloor(benchmark::State& state)
{
    std::vector<trans_affine> places;
    for (double x = 0.0; x < alongPathLength(); x += 20.0)
        places.push_back(trans_affine::rotation(M_PI / 2) * trans_affine::translation(x, 0.0));
    copyFloor(state, hundredPointSource(), places);
}
BENCHMARK(BM_CloneAlongPathFloor)->Unit(benchmark::kMillisecond);

} // namespace bench_clones
