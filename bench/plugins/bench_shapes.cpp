// The vector plug-in: loading and initialising the module (against the
// one-second start-up goal), a rectangle handle drag through to a clean
// cache and laid-out handles (against a 16 ms frame), and the rectangle and
// ellipse generators beside QPainterPath's rounded rectangle and ellipse.
// The lattices (a 1000 x 1000 point grid, a disk of 10^6 points, a
// 1000 x 1000 grid of lines) run beside a plain loop that writes the same
// points into a vector, and a torus of 10,000 spans a ring beside
// QPainterPath drawing the same two rings. Each reports the bytes the
// result holds. CTest's smoke run measures small sizes.

#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/point_disk_node.h"
#include "plugins/shapes/generators/point_grid_node.h"
#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/generators/torus_node.h"

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/core/program_version.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"
#include "studio/viewport/gizmo_shapes.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

namespace bench_shapes {

using namespace krel;
using namespace krel::shapes;

// Gizmos make cursors: a GUI application is needed once.
void ensureApplication()
{
    static char name[] = "bench_shapes";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    registerValueTypes();
}

// One load of the built module into a registry of its own; the first
// iteration is the real cost, later ones find the library mapped.
void BM_LoadAndInitialisePlugin(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/libkrel-shapes");
    QDir().mkpath(folder);
    if (!QFile::copy(QStringLiteral(KREL_SHAPES_MODULE), folder + QStringLiteral("/libkrel-shapes.so"))) {
        state.SkipWithError("the module could not be copied");
        return;
    }
    const QVersionNumber previous = runningVersion();
    setRunningVersion(programVersion());
    PluginFactory* previousRegistry = PluginFactory::installed();
    for (auto _ : state) {
        PluginFactory registry;
        PluginFactory::install(&registry);
        registry.loadPluginsFromFolder(QDir(dir.path()));
        if (registry.getNodeInfo(RectangleNode::IdType).id.isEmpty())
            state.SkipWithError("the module registered nothing");
        PluginFactory::install(previousRegistry);
    }
    setRunningVersion(previous);
}
BENCHMARK(BM_LoadAndInitialisePlugin)->Unit(benchmark::kMillisecond)->Iterations(3);

// A node of `Kind` in a graph with its cache, evaluated synchronously.
template <class Kind>
struct OneNode
{
    OneNode()
    {
        ensureApplication();
        node = new Kind();
        node->init();
        graph.insertNode(node);
        cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        run();
    }
    ~OneNode() { cache->destroy(); }
    void run() { test::runGraphPass(cache.get()); }
    NodeCache* nodeCache() const { return cache->cacheForNode(node, false); }

    Graph graph {"krel.bench.shapes", 0};
    Kind* node = nullptr;
    std::unique_ptr<GraphCache> cache;
};

// What one move of a dragged corner costs: the layer writes the values,
// the node is evaluated to a clean cache and the handles are laid out.
void BM_RectangleHandleDrag(benchmark::State& state)
{
    OneNode<RectangleNode> one;
    auto* sceneCache = dynamic_cast<SceneNodeCache*>(one.nodeCache());
    if (!sceneCache) {
        state.SkipWithError("no scene cache");
        return;
    }
    std::unique_ptr<RectangleLayer> layer(new RectangleLayer(sceneCache));
    double w = 100.0;
    for (auto _ : state) {
        w = w > 400.0 ? 100.0 : w + 1.0;
        sceneCache->setNodeValue(RectangleNode::WidthParameter, w);
        sceneCache->setNodeValue(RectangleNode::HeightParameter, w * 0.5);
        one.run();
        layer->layoutGizmos();
        benchmark::DoNotOptimize(layer->d->position());
    }
}
BENCHMARK(BM_RectangleHandleDrag)->Unit(benchmark::kMicrosecond);

template <class Kind>
void evaluateOnce(benchmark::State& state, OneNode<Kind>& one)
{
    EvaluationContext context;
    for (auto _ : state) {
        Graphic g;
        one.node->evaluateGraphic(&g, one.nodeCache(), context);
        benchmark::DoNotOptimize(g.points.data());
    }
}

void BM_RectangleRadius10(benchmark::State& state)
{
    OneNode<RectangleNode> one;
    one.node->setParameterValue(RectangleNode::RadiusParameter, 10.0);
    one.run();
    evaluateOnce(state, one);
}
BENCHMARK(BM_RectangleRadius10);

void BM_QPainterPathRoundedRect(benchmark::State& state)
{
    for (auto _ : state) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 250, 75), 10, 10);
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(BM_QPainterPathRoundedRect);

void BM_Ellipse(benchmark::State& state)
{
    OneNode<EllipseNode> one;
    evaluateOnce(state, one);
}
BENCHMARK(BM_Ellipse);

void BM_QPainterPathEllipse(benchmark::State& state)
{
    for (auto _ : state) {
        QPainterPath path;
        path.addEllipse(QPointF(0, 0), 200, 200);
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(BM_QPainterPathEllipse);

// ---- lattices and the torus ----

// The side of the grids, the disk's point count and the torus's spans.
std::uint32_t gridSide()
{
    return krel::bench::isSmokeRun() ? 20u : 1000u;
}
std::uint32_t diskCount()
{
    return krel::bench::isSmokeRun() ? 2000u : 1000000u;
}
std::uint32_t torusCount()
{
    return krel::bench::isSmokeRun() ? 100u : 10000u;
}

// What the graphic holds: its points, its spans and its segments.
double graphicBytes(const Graphic& g)
{
    double bytes = double(g.points.capacity() * sizeof(point_d)) + double(g.segments.capacity() * sizeof(Segment));
    for (const Segment& s : g.segments)
        bytes += double(s.spans.capacity() * sizeof(Span));
    return bytes;
}

template <class Kind>
void evaluateLattice(benchmark::State& state, OneNode<Kind>& one)
{
    EvaluationContext context;
    double points = 0.0;
    double bytes = 0.0;
    for (auto _ : state) {
        Graphic g;
        one.node->evaluateGraphic(&g, one.nodeCache(), context);
        points = double(g.points.size());
        bytes = graphicBytes(g);
        benchmark::DoNotOptimize(g.points.data());
    }
    if (points == 0.0)
        state.SkipWithError("the node made no points");
    state.counters["points"] = points;
    state.counters["bytes"] = bytes;
}

void floorCounters(benchmark::State& state, const std::vector<point_d>& points)
{
    state.counters["points"] = double(points.size());
    state.counters["bytes"] = double(points.capacity() * sizeof(point_d));
}

void BM_PointGrid1000x1000(benchmark::State& state)
{
    OneNode<PointGridNode> one;
    const int n = int(gridSide());
    one.node->setParameterValue(PointGridNode::BottomRightParameter, QVariant::fromValue(point_d(3000, 3000)));
    one.node->setParameterValue(PointGridNode::RowsParameter, n);
    one.node->setParameterValue(PointGridNode::ColumnsParameter, n);
    one.run();
    evaluateLattice(state, one);
}
BENCHMARK(BM_PointGrid1000x1000)->Unit(benchmark::kMillisecond);

// The floor: the same rows and columns of points written into a vector.
void BM_PointGridFloor(benchmark::State& state)
{
    const std::uint32_t n = gridSide();
    std::vector<point_d> points;
    for (auto _ : state) {
        points = std::vector<point_d>();
        points.reserve(std::size_t(n) * n);
        const double step = 3000.0 / (n - 1);
        for (std::uint32_t j = 0; j < n; ++j)
            for (std::uint32_t i = 0; i < n; ++i)
                points.emplace_back(i * step, j * step);
        benchmark::DoNotOptimize(points.data());
    }
    floorCounters(state, points);
}
BENCHMARK(BM_PointGridFloor)->Unit(benchmark::kMillisecond);

void BM_PointDiskMillion(benchmark::State& state)
{
    OneNode<PointDiskNode> one;
    one.node->setParameterValue(PointDiskNode::PointCountParameter, int(diskCount()) - 1);
    one.run();
    evaluateLattice(state, one);
}
BENCHMARK(BM_PointDiskMillion)->Unit(benchmark::kMillisecond);

// The floor: the same golden-angle points written into a vector.
void BM_PointDiskFloor(benchmark::State& state)
{
    const std::uint32_t n = diskCount();
    std::vector<point_d> points;
    for (auto _ : state) {
        points = std::vector<point_d>();
        points.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            points.push_back(describeFermatPoint(point_d(0, 0), i, 3.0, 1.0));
        benchmark::DoNotOptimize(points.data());
    }
    floorCounters(state, points);
}
BENCHMARK(BM_PointDiskFloor)->Unit(benchmark::kMillisecond);

void BM_Grid1000x1000(benchmark::State& state)
{
    OneNode<GridNode> one;
    const int n = int(gridSide());
    one.node->setParameterValue(GridNode::ColumnsParameter, n);
    one.node->setParameterValue(GridNode::RowsParameter, n);
    one.run();
    evaluateLattice(state, one);
}
// Each row is cut at every crossing and keeps the rest of itself as a new
// segment each time, so a wide grid costs the square of its columns: one
// pass is enough to measure.
BENCHMARK(BM_Grid1000x1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: the grid's crossings written into a vector.
void BM_GridFloor(benchmark::State& state)
{
    const std::uint32_t n = gridSide();
    std::vector<point_d> points;
    for (auto _ : state) {
        points = std::vector<point_d>();
        points.reserve(std::size_t(n + 1) * (n + 1));
        for (std::uint32_t j = 0; j <= n; ++j)
            for (std::uint32_t i = 0; i <= n; ++i)
                points.emplace_back(i * 250.0 / n, j * 75.0 / n);
        benchmark::DoNotOptimize(points.data());
    }
    floorCounters(state, points);
}
BENCHMARK(BM_GridFloor)->Unit(benchmark::kMillisecond);

void BM_Torus10000(benchmark::State& state)
{
    OneNode<TorusNode> one;
    one.node->setParameterValue(TorusNode::CountParameter, int(torusCount()));
    one.run();
    evaluateLattice(state, one);
}
BENCHMARK(BM_Torus10000)->Unit(benchmark::kMillisecond);

// The peer: QPainterPath drawing the same two closed rings of cubic spans.
void BM_QPainterPathTorus10000(benchmark::State& state)
{
    const std::uint32_t n = torusCount();
    const double step = 2.0 * M_PI / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    for (auto _ : state) {
        QPainterPath path;
        for (const double r : {110.0, 90.0}) {
            const double turn = r > 100.0 ? step : -step;
            const double kk = r > 100.0 ? k : -k;
            double a = r > 100.0 ? 0.0 : 2.0 * M_PI;
            path.moveTo(r * std::cos(a), r * std::sin(a));
            for (std::uint32_t i = 0; i < n; ++i) {
                const double b = a + turn;
                path.cubicTo(r * (std::cos(a) - kk * std::sin(a)), r * (std::sin(a) + kk * std::cos(a)),
                             r * (std::cos(b) + kk * std::sin(b)), r * (std::sin(b) - kk * std::cos(b)),
                             r * std::cos(b), r * std::sin(b));
                a = b;
            }
            path.closeSubpath();
        }
        benchmark::DoNotOptimize(path.elementCount());
    }
}
BENCHMARK(BM_QPainterPathTorus10000)->Unit(benchmark::kMillisecond);

} // namespace bench_shapes
