// One parameter-drag step on a 3840 x 2160 raster scene of 50 and 200
// layers, each drawn by a 256 x 256 raster node: the whole pass (job built,
// run on the calling thread, cleaned) and the dirty-region composite alone,
// beside memcpy of the same bytes (from one buffer, and from the layers'
// own rasters over the filled region) and pixman's source-over of the
// same rectangles. Also the memory a layer cache holds, and a 100-node
// 1920 x 1080 scene (50 layers, 50 render nodes) evaluated after one drag.

#include "bench/studio/bench_application.h"
#include "tests/support/graph_pass.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"

#include <benchmark/benchmark.h>

#ifdef KREL_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace bench_layer_caches {

using namespace krel;

constexpr unsigned int Tile = 256;

class TileNode : public SceneNode
{
public:
    explicit TileNode(point_d at) : SceneNode(QByteArrayLiteral("krel.bench.tile"), 0), m_at(at)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        auto* raster = new Raster(Tile, Tile, RGBA8, Color(0.3, 0.6, 0.9, 0.0, 0.8));
        raster->premultiply();
        raster->setIsPremultiplied(true);
        raster->position = m_at;
        cache->setData(1, raster, true, 0);
    }

private:
    point_d m_at;
};

struct BenchScene
{
    BenchScene(double width, double height, int layerCount)
    {
        krel::bench::ensureApplication();
        scene.initGraph(width, height, RGBA8);
        scene.setIsTransparent(false);
        const int columns = int(width) / int(Tile) + 1;
        for (int i = 0; i < layerCount; ++i) {
            Layer* layer = scene.createLayer(nullptr);
            const point_d at(double((i % columns) * int(Tile) * 9 / 10), double((i / columns) * int(Tile) / 2));
            auto* node = new TileNode(at);
            scene.insertNode(node);
            layer->addNode(node);
            layer->setRenderNode(node, 1);
            layers.push_back(layer);
        }
        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        pass();
        pass();
    }
    ~BenchScene()
    {
        cache->destroy();
        cache.reset();
    }
    void pass()
    {
        test::runControllerPass(cache.get());
    }
    // Moves the middle layer by one pixel to and fro, as a drag does.
    void drag()
    {
        Layer* layer = layers[layers.size() / 2];
        step = !step;
        layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(step ? 1.0 : 0.0, 0.0)));
    }
    Raster* sceneRaster() const { return static_cast<Raster*>(cache->data(1, 0)); }

    RasterScene scene;
    std::vector<Layer*> layers;
    std::unique_ptr<SceneCache> cache;
    bool step = false;
};

// Range 0: layer count.
void BM_DragStep(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    for (auto _ : state) {
        s.drag();
        s.pass();
        benchmark::DoNotOptimize(s.sceneRaster());
    }
}
BENCHMARK(BM_DragStep)->ArgNames({"layers"})->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer rectangles the drag region meets: what a composite writes.
std::vector<bounds_i> touched(const BenchScene& s, const bounds_d& region)
{
    std::vector<bounds_i> out;
    for (LayerCache* layer : s.cache->layers()) {
        auto* raster = static_cast<const Raster*>(layer->dataCache(1));
        if (!raster)
            continue;
        const bounds_d b = raster->bounds();
        const bounds_i hit(int(std::max(b.x1, region.x1)), int(std::max(b.y1, region.y1)),
                           int(std::min(b.x2, region.x2)), int(std::min(b.y2, region.y2)));
        if (hit.x1 < hit.x2 && hit.y1 < hit.y2)
            out.push_back(hit);
    }
    return out;
}

// The compositing of one drag's dirty region alone. Range 0: layer count.
// The region's rows are filled and then blended layer by layer, each
// layer's block whole. Drawing the region a band of rows at a time, with
// the fill and every layer's rows of the band blended while the band's
// destination rows stay in the first-level cache, and a blend of fewer
// instructions were both tried and gave nothing beyond this row's spread:
// the pass waits on the layers' own pixels, read from the shared cache,
// more than on the destination's rows or on the arithmetic.
void BM_DirtyRegionComposite(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    s.drag();
    s.pass();
    const bounds_d region = s.cache->dirtyBounds();
    std::int64_t bytes = 0;
    for (const bounds_i& b : touched(s, region))
        bytes += std::int64_t(b.x2 - b.x1) * (b.y2 - b.y1) * 4;
    for (auto _ : state) {
        s.scene.processLayers(s.cache.get(), EvaluationContext());
        benchmark::DoNotOptimize(s.sceneRaster()->pixelData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["region_px"] = (region.x2 - region.x1) * (region.y2 - region.y1);
}
BENCHMARK(BM_DirtyRegionComposite)
    ->ArgNames({"layers"})
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same composite as it ran before layers outside the region were
// skipped: the region filled, then every layer handed to the raster
// composite, which clips it away when it lies outside. Range 0: layer count.
void BM_DirtyRegionCompositeEveryLayer(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    s.drag();
    s.pass();
    const bounds_d region = s.cache->dirtyBounds();
    const bounds_i clip(int(std::floor(region.x1)), int(std::floor(region.y1)), int(std::ceil(region.x2)),
                        int(std::ceil(region.y2)));
    Raster* target = s.sceneRaster();
    std::int64_t bytes = 0;
    for (const bounds_i& b : touched(s, region))
        bytes += std::int64_t(b.x2 - b.x1) * (b.y2 - b.y1) * 4;
    const QVector<LayerCache*> roots = s.cache->rootLayers();
    for (auto _ : state) {
        target->fill(s.cache->colorValue(RasterScene::BackgroundColorParameter), clip);
        for (int i = roots.size() - 1; i >= 0; --i) {
            auto* raster = static_cast<Raster*>(roots.at(i)->dataCache(1));
            if (!raster)
                continue;
            RasterUtilities::composite(target, raster, 0, point_i(int(raster->position.x), int(raster->position.y)),
                                       clip, roots.at(i)->familyOpacity() / 100.0);
        }
        benchmark::DoNotOptimize(target->pixelData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DirtyRegionCompositeEveryLayer)
    ->ArgNames({"layers"})
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// memcpy of the same rectangles' rows from each layer into the scene raster.
void BM_DirtyRegionMemcpy(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    s.drag();
    s.pass();
    const std::vector<bounds_i> rects = touched(s, s.cache->dirtyBounds());
    Raster* target = s.sceneRaster();
    std::vector<unsigned char> source(std::size_t(Tile) * Tile * 4, 7);
    std::int64_t bytes = 0;
    for (const bounds_i& b : rects)
        bytes += std::int64_t(b.x2 - b.x1) * (b.y2 - b.y1) * 4;
    for (auto _ : state) {
        for (const bounds_i& b : rects) {
            const std::size_t row = std::size_t(b.x2 - b.x1) * 4;
            for (int y = b.y1; y < b.y2; ++y)
                std::memcpy(target->pixelData() + std::size_t(y) * target->scanWidth() + std::size_t(b.x1) * 4,
                            source.data() + std::size_t(y - b.y1) % Tile * Tile * 4, row);
        }
        benchmark::DoNotOptimize(target->pixelData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DirtyRegionMemcpy)->ArgNames({"layers"})->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor a composite of the region can reach, the fairest baseline for
// it: the memcpy row above copies every rectangle from one small buffer
// that stays in the cache, while the composite reads each layer's own
// raster and first writes the whole region. Here the region's rows are
// written once (memset) and then each overlapping layer's own pixels in
// the region are copied over them, from the layer rasters themselves.
void BM_DirtyRegionMemcpyLayers(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    s.drag();
    s.pass();
    const bounds_d region = s.cache->dirtyBounds();
    const bounds_i area(int(std::floor(region.x1)), int(std::floor(region.y1)), int(std::ceil(region.x2)),
                        int(std::ceil(region.y2)));
    struct Piece
    {
        const Raster* raster;
        bounds_i hit;
    };
    std::vector<Piece> pieces;
    for (LayerCache* layer : s.cache->layers()) {
        auto* raster = static_cast<const Raster*>(layer->dataCache(1));
        if (!raster)
            continue;
        const bounds_d b = raster->bounds();
        const bounds_i hit(int(std::max(b.x1, region.x1)), int(std::max(b.y1, region.y1)),
                           int(std::min(b.x2, region.x2)), int(std::min(b.y2, region.y2)));
        if (hit.x1 < hit.x2 && hit.y1 < hit.y2)
            pieces.push_back(Piece{raster, hit});
    }
    Raster* target = s.sceneRaster();
    std::int64_t bytes = std::int64_t(area.x2 - area.x1) * (area.y2 - area.y1) * 4;
    for (const Piece& p : pieces)
        bytes += std::int64_t(p.hit.x2 - p.hit.x1) * (p.hit.y2 - p.hit.y1) * 4;
    for (auto _ : state) {
        const std::size_t row = std::size_t(area.x2 - area.x1) * 4;
        for (int y = area.y1; y < area.y2; ++y)
            std::memset(target->pixelData() + std::size_t(y) * target->scanWidth() + std::size_t(area.x1) * 4, 255,
                        row);
        for (const Piece& p : pieces) {
            const int px = int(p.raster->position.x);
            const int py = int(p.raster->position.y);
            const std::size_t n = std::size_t(p.hit.x2 - p.hit.x1) * 4;
            for (int y = p.hit.y1; y < p.hit.y2; ++y)
                std::memcpy(target->pixelData() + std::size_t(y) * target->scanWidth() + std::size_t(p.hit.x1) * 4,
                            p.raster->pixelData() + std::size_t(y - py) * p.raster->scanWidth()
                                + std::size_t(p.hit.x1 - px) * 4,
                            n);
        }
        benchmark::DoNotOptimize(target->pixelData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DirtyRegionMemcpyLayers)
    ->ArgNames({"layers"})
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef KREL_HAVE_PIXMAN
// pixman's premultiplied source-over of the same rectangles.
void BM_DirtyRegionPixman(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    s.drag();
    s.pass();
    const std::vector<bounds_i> rects = touched(s, s.cache->dirtyBounds());
    Raster* target = s.sceneRaster();
    Raster tile(Tile, Tile, RGBA8, Color(0.3, 0.6, 0.9, 0.0, 0.8));
    tile.premultiply();
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(target->width()), int(target->height()),
                                                   reinterpret_cast<uint32_t*>(target->pixelData()),
                                                   int(target->scanWidth()));
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(Tile), int(Tile),
                                                   reinterpret_cast<uint32_t*>(tile.pixelData()),
                                                   int(tile.scanWidth()));
    std::int64_t bytes = 0;
    for (const bounds_i& b : rects)
        bytes += std::int64_t(b.x2 - b.x1) * (b.y2 - b.y1) * 4;
    for (auto _ : state) {
        for (const bounds_i& b : rects)
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, b.x1, b.y1, b.x2 - b.x1,
                                     b.y2 - b.y1);
        benchmark::DoNotOptimize(target->pixelData());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DirtyRegionPixman)->ArgNames({"layers"})->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// What one layer cache holds (its records, data it owns, bolts), averaged.
void BM_LayerCacheMemory(benchmark::State& state)
{
    BenchScene s(3840, 2160, int(state.range(0)));
    std::int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (LayerCache* layer : s.cache->layers())
            total += layer->memoryUsage();
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes_per_layer"] = double(total) / double(s.cache->layerCount());
}
BENCHMARK(BM_LayerCacheMemory)->ArgNames({"layers"})->Arg(50)->Unit(benchmark::kMicrosecond);

// A 100-node 1920 x 1080 scene evaluated after one drag (goal: 16 ms).
void BM_HundredNodeScene(benchmark::State& state)
{
    BenchScene s(1920, 1080, 50);
    for (auto _ : state) {
        s.drag();
        s.pass();
        benchmark::DoNotOptimize(s.sceneRaster());
    }
    state.counters["nodes"] = double(s.scene.nodeCount());
}
BENCHMARK(BM_HundredNodeScene)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_layer_caches
