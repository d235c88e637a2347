// The layer tool's work per event, evaluation left out: one drag move of
// 1, 50 and 500 selected layers with snapping off and on (three snap
// queries per layer against the scene's other layers), and one handle
// event applied to 500 layers.

#include "bench/studio/bench_application.h"

#include "tests/support/graph_pass.h"

#include "plugins/standard/tools/layer_tool.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/raster.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace krel {
using namespace krel::standard;
namespace bench_layer_tool {

// Times the layer tool's move and transform calls on a scene of small solid rasters. The fixture
// evaluates the whole scene once, hands its cache to a viewport controller and collects the layer
// caches to work on. A benchmark then makes one record call and applies a new position or
// transform in each iteration, with no evaluation pass inside the timed loop.
class BlockNode : public SceneNode
{
public:
    explicit BlockNode(point_d at) : SceneNode(QByteArrayLiteral("krel.bench.layer_tool_block"), 0), m_at(at)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        auto* raster = new Raster(16, 16, RGBA8, Color(0.3, 0.6, 0.9, 1.0, 1.0));
        raster->position = m_at;
        // Id 1 must agree in three places: the output port, this call and the layer's render node
        // setting.
        cache->setData(1, raster, true, 0);
    }

private:
    point_d m_at;
};

// `count` selected blocks and as many unselected ones to snap to, all
// evaluated once, shown in a controller.
struct ToolScene
{
    explicit ToolScene(int count)
    {
        bench::ensureApplication();
        scene.initGraph(4000, 4000, RGBA8);
        for (int i = 0; i < 2 * count; ++i) {
            Layer* layer = scene.createLayer(nullptr);
            // Sixty blocks to a row, 50 apart across and 40 down, so the 16 by 16 rasters never
            // overlap; i = 61 lands at (53, 41).
            auto* node = new BlockNode(point_d((i % 60) * 50.0 + 3.0, (i / 60) * 40.0 + 1.0));
            scene.insertNode(node);
            layer->addNode(node);
            layer->setRenderNode(node, 1);
            layers.push_back(layer);
        }
        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        test::runControllerPass(cache.get());
        controller = std::make_unique<ViewportController>(nullptr);
        controller->setCache(cache.get(), GraphAddress());
        // Stays off in both benchmarks, so the snap argument changes only the setting made by
        // setIsSnapEnabled.
        controller->setPixelSnapEnabled(false);
        // Takes the even layers and leaves the odd ones as snap targets, so the two kinds
        // alternate along a row: layer 2 at x 103 sits between 1 at 53 and 3 at 153.
        for (int i = 0; i < count; ++i)
            selected.append(cache->cacheForLayer(layers[size_t(i) * 2]));
        tool = std::make_unique<LayerTool>();
    }
    ~ToolScene()
    {
        // The controller was given the cache's bare pointer, so it goes first; the cache then goes
        // while the scene still stands.
        tool.reset();
        controller.reset();
        cache->destroy();
        cache.reset();
    }

    RasterScene scene;
    std::vector<Layer*> layers;
    std::unique_ptr<SceneCache> cache;
    std::unique_ptr<ViewportController> controller;
    QList<LayerCache*> selected;
    std::unique_ptr<LayerTool> tool;
};

// Range 0: selected layers; range 1: snapping on.
void BM_LayerDragMove(benchmark::State& state)
{
    ToolScene s(int(state.range(0)));
    s.controller->setIsSnapEnabled(state.range(1) != 0);
    s.tool->recordMove(s.selected);
    const point_d press(100.0, 100.0);
    int step = 0;
    for (auto _ : state) {
        // Keeps the offset bounded however many iterations run: step 63 asks for (94.5, 31.5) from
        // the press point, and the next step returns to zero.
        step = (step + 1) % 64;
        s.tool->moveRecords(s.controller.get(), press, point_d(100.0 + step * 1.5, 100.0 + step * 0.5), false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayerDragMove)
    ->ArgNames({"layers", "snap"})
    ->Args({1, 0})
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({1, 1})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_LayerHandleTransform(benchmark::State& state)
{
    ToolScene s(500);
    // Filled in the order of s.selected, so entry i of both lists stands for the same layer.
    QList<Layer*> layers;
    for (LayerCache* cache : s.selected)
        layers.append(cache->layerNode());
    s.tool->recordTransform(s.selected, layers);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 64;
        s.tool->applyTransform(s.cache.get(), point_d(200.0, 150.0), point_d(1.0 + step * 0.01, 1.0), step * 0.01,
                               point_d(step * 0.5, 0.0));
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_LayerHandleTransform)->Unit(benchmark::kMicrosecond);

} // namespace bench_layer_tool
} // namespace krel
