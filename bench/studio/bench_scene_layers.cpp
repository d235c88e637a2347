// The viewport's scene pictures and snapping: the vector scene layer's
// paint of a 10 000-graphic scene into a 1920x1080 view beside the
// renderer's own render_pre of the same graphic (the layer adds the scene
// fill and its bookkeeping), the raster scene layer's copy of a 4096^2
// scene picture (RGBA8 with equal and with different colour spaces,
// RGBA16; one strip and all threads), and one snap query against the grid,
// the scene frame and 200 guides, alone and with 1000 evaluated root
// layers (median and p99 reported as counters).

#include "bench_application.h"

#include "tests/support/graph_pass.h"

#include "studio/document/scene.h"
#include "studio/document/viewport_guide.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/raster_scene_layer.h"
#include "studio/viewport/scene_frame_layer.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"
#include "kernel/render/graphic_renderer.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace bench_scene_layers {

using namespace krel;

class VectorBenchScene : public Scene
{
public:
    VectorBenchScene() : Scene(QByteArrayLiteral("krel.bench.vector_scene"), 0) {}
    void init() override
    {
        Scene::init();
        const Port output(nullptr, DataGraphic, 1, QString(), OutputDirection);
        addDataPort(output.clone());
    }
    void processLayers(SceneCache*, const EvaluationContext&) const override {}
};

Graphic square(double x, double y, double side)
{
    Graphic g;
    const point_d pts[4] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    g.addPoint(pts[0]);
    std::vector<Span> spans;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t end = i == 3 ? 0u : g.addPoint(pts[i + 1]);
        spans.emplace_back(i, previous, end, pts[i], pts[(i + 1) % 4]);
        previous = end;
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    Material m;
    m.setFillColor(Color(0.8, 0.2, 0.1, 0.0, 0.9));
    m.setStrokeFill(NoFill);
    g.material = m;
    return g;
}

// 10 000 squares scattered over a 1920x1080 scene, each a child graphic.
const Graphic& tenThousand()
{
    static const Graphic scene = [] {
        Graphic root;
        QRandomGenerator random(11);
        for (int i = 0; i < 10000; ++i)
            root.addChild(square(random.bounded(1900.0), random.bounded(1060.0), 4 + random.bounded(16.0)),
                          trans_affine());
        root.recalculate();
        root.rebuildBounds(true);
        return root;
    }();
    return scene;
}

struct VectorView
{
    VectorView()
    {
        bench::ensureApplication();
        scene.initGraph(1920, 1080, RGBA8);
        cache.reset(scene.createCache(nullptr));
        QResizeEvent resize(QSize(1920, 1080), QSize());
        controller.resizeEvent(&resize);
        layer = new GraphicSceneLayer();
        controller.addLayer(layer, ViewportController::AboveCategory);
        controller.setCache(dynamic_cast<SceneCache*>(cache.get()), GraphAddress());
        ViewportController::installCacheController(&cacheController);
        // The controller's published output, as an evaluation leaves it.
        const_cast<CacheData&>(cacheController.cacheData()).assign(DataGraphic, new Graphic(tenThousand()), true);
    }
    ~VectorView() { ViewportController::installCacheController(nullptr); }
    VectorBenchScene scene;
    std::unique_ptr<NodeCache> cache;
    ViewportController controller{nullptr};
    CacheController cacheController;
    GraphicSceneLayer* layer = nullptr;
};

trans_affine viewAt(double scale) { return trans_affine(scale, 0, 0, scale, 960 - 960 * scale, 540 - 540 * scale); }

bounds_d clipFor(bool dirty) { return dirty ? bounds_d(832, 412, 1088, 668) : bounds_d(0, 0, 1920, 1080); }

void BM_GraphicSceneLayerPaint(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 10.0;
    const bool dirty = state.range(1) != 0;
    VectorView view;
    if (!view.layer->isEnabled()) {
        state.SkipWithError("the vector scene layer did not attach");
        return;
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    row_accessor<unsigned char> rows(image.bits(), 1920, 1080, image.bytesPerLine());
    const trans_affine t = viewAt(scale);
    // The host's painter outlives one paint of every layer; only the
    // layer's own work is timed.
    QPainter painter(&image);
    // Rendered at every paint, as an edit has it; `kept` 1 keeps the
    // pictures of this scene as of a large one, and painting the same output
    // again copies the pixels the first paint kept.
    const bool kept = state.range(2) != 0;
    view.layer->setLargeGraphicSizes(kept ? 1 : std::size_t(-1), std::size_t(-1));
    for (auto _ : state)
        view.layer->paint(&painter, rows, t, clipFor(dirty));
    state.counters["scale"] = scale;
    state.counters["renders"] = view.layer->renderCount();
}
BENCHMARK(BM_GraphicSceneLayerPaint)
    ->ArgsProduct({{1, 10, 80}, {0, 1}, {0, 1}})
    ->ArgNames({"scale", "dirty", "kept"})
    ->Unit(benchmark::kMillisecond);

void BM_RenderPreAlone(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 10.0;
    const bool dirty = state.range(1) != 0;
    Graphic g(tenThousand());
    std::vector<unsigned char> pixels(std::size_t(1920) * 1080 * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), 1920, 1080, 1920 * 4);
    GraphicRenderer r;
    r.setScaleStrokes(true);
    r.setFormat(RGBA8);
    r.setGamma(1.3);
    const trans_affine t = viewAt(scale);
    for (auto _ : state)
        r.render_pre(rows, &g, t, clipFor(dirty));
    state.counters["scale"] = scale;
}
BENCHMARK(BM_RenderPreAlone)->ArgsProduct({{1, 10, 80}, {0, 1}})->Unit(benchmark::kMillisecond);

// Format 0: RGBA8, equal spaces; 1: RGBA8, sRGB to Display P3; 2: RGBA16.
void BM_RasterSceneCopy(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool allThreads = state.range(1) != 0;
    const int side = 4096;
    Raster r(side, side, kind == 2 ? RGBA16 : RGBA8, Color());
    QRandomGenerator random(5);
    for (int y = 0; y < side; y += 64) {
        unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
        for (unsigned i = 0; i < r.scanWidth(); ++i)
            row[i] = static_cast<unsigned char>(random.bounded(256));
    }
    r.colorSpace = QColorSpace(QColorSpace::SRgb);
    const QColorSpace view(kind == 1 ? QColorSpace::DisplayP3 : QColorSpace::SRgb);
    std::vector<unsigned char> pixels(std::size_t(side) * side * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), side, side, side * 4);
    setStripThreadCount(allThreads ? -1 : 1);
    for (auto _ : state) {
        if (!RasterSceneLayer::copyRaster(r, bounds_d(0, 0, side, side), point_i(0, 0), rows, view))
            state.SkipWithError("nothing copied");
    }
    setStripThreadCount(-1);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_RasterSceneCopy)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

class RasterBenchScene : public Scene
{
public:
    RasterBenchScene() : Scene(QByteArrayLiteral("krel.bench.plain_scene"), 0) {}
    void processLayers(SceneCache*, const EvaluationContext&) const override {}
};

// A scene node whose evaluation leaves a small raster at its position, so
// that its layer has bounds to snap to.
class SpotNode : public SceneNode
{
public:
    explicit SpotNode(const point_d& at) : SceneNode(QByteArrayLiteral("krel.bench.spot"), 0), position(at)
    {
        init();
        const Port output(nullptr, DataRaster, 1, QString(), OutputDirection);
        addDataPort(output.clone());
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        auto* raster = new Raster(12, 12, RGBA8, Color(1.0, 0.2, 0.2, 0.0, 1.0));
        raster->position = position;
        cache->setData(1, raster, true, 0);
    }
    point_d position;
};

// The snap query with the grid, the frame, 200 guides and `range(0)` root
// layers scattered over the scene, each evaluated once.
void BM_SnapQuery(benchmark::State& state)
{
    bench::ensureApplication();
    RasterBenchScene scene;
    scene.initGraph(1920, 1080, RGBA8);
    QRandomGenerator random(5);
    for (int i = 0; i < state.range(0); ++i) {
        Layer* layer = scene.createLayer(nullptr);
        auto* spot = new SpotNode(point_d(random.bounded(1900.0), random.bounded(1060.0)));
        scene.insertNode(spot);
        layer->addNode(spot);
        layer->setRenderNode(spot, 1);
    }
    std::unique_ptr<NodeCache> cache(scene.createCache(nullptr));
    if (state.range(0) > 0) {
        test::runControllerPass(cache.get());
    }
    ViewportController controller(nullptr);
    QResizeEvent resize(QSize(1920, 1080), QSize());
    controller.resizeEvent(&resize);
    controller.setCache(dynamic_cast<SceneCache*>(cache.get()), GraphAddress());
    controller.setScale(1.0);
    controller.setTransform(trans_affine());
    for (ViewportLayer* layer :
         std::initializer_list<ViewportLayer*>{new GridLayer(), new SceneFrameLayer(), new GuideLayer()}) {
        layer->init();
        controller.addLayer(layer, ViewportController::AboveCategory);
    }
    // The scene picture's layer offers the scene's layers this way.
    auto* sceneSource = dynamic_cast<SceneCache*>(cache.get());
    if (state.range(0) > 0)
        controller.snapManager()->addSnapSource(sceneSource);
    std::vector<std::unique_ptr<ViewportGuide>> guides;
    for (int i = 0; i < 200; ++i) {
        guides.push_back(std::make_unique<ViewportGuide>(point_d(9.5 * i, 5.25 * i), (i % 3) * 45.0));
        guides.back()->setSnappable(true);
        scene.addGuide(guides.back().get());
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    QElapsedTimer clock;
    int i = 0;
    point_d out;
    for (auto _ : state) {
        const point_d q(37.3 + (i * 7) % 1800, 21.7 + (i * 13) % 1000);
        clock.start();
        benchmark::DoNotOptimize(controller.snapManager()->snap(q, &out));
        if (times.size() < (1u << 16))
            times.push_back(double(clock.nsecsElapsed()));
        ++i;
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_ns"] = times[times.size() / 2];
        state.counters["p99_ns"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    for (const auto& g : guides)
        scene.removeGuide(g.get());
    if (state.range(0) > 0)
        controller.snapManager()->removeSnapSource(sceneSource);
    cache->destroy();
}
BENCHMARK(BM_SnapQuery)->Arg(0)->Arg(1000);

} // namespace bench_scene_layers
