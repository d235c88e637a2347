// The vector plug-in: loading and initialising the module (against the
// one-second start-up goal), a rectangle handle drag through to a clean
// cache and laid-out handles (against a 16 ms frame), and the rectangle and
// ellipse generators beside QPainterPath's rounded rectangle and ellipse.

#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/rectangle_node.h"

#include "studio/core/program_version.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/evaluation_job.h"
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

#include <memory>

namespace bench_shapes {

using namespace krel;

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
    void run()
    {
        cache->setIsEvaluating(true);
        cache->markWashing();
        GraphEvaluationJob job(QStringLiteral("bench"));
        cache->addEvaluationJob(nullptr, &job, nullptr);
        job.run();
        cache->setIsEvaluating(false);
        cache->finishPass();
    }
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

} // namespace bench_shapes
