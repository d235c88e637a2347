// The viewport's per-event costs with 20 layers in the stack: one pointer
// move through the hover dispatch (hit tests over the handle, gizmo and
// interactive lists, hover enter and leave between neighbours), and one
// round of dirty-rectangle bookkeeping (a redraw request and the host's
// markClean on every layer).

#include "bench_application.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_viewport {

// Each benchmark builds its own Viewport outside the timed loop: a scene, its cache and a
// controller sized 800 by 600, with the strip layers side by side across that width. The mouse
// benchmark drives the controller, which reaches the layers through their overrides. The redraw
// benchmark skips the controller and calls the same layers through the pointers kept in the
// fixture.
constexpr int kLayers = 20;

class BenchScene : public krel::RasterScene
{
public:
    BenchScene() { initGraph(1920, 1080, krel::RGBA8); }
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

// An interactive layer that covers one vertical strip of the viewport.
class StripLayer : public krel::ViewportLayer
{
public:
    // Strip i spans x from 40i to 40i + 39, so strip 3 has 120 to 159 and 20 strips fill the 800
    // pixels.
    StripLayer(int index, int category)
        : krel::ViewportLayer(QByteArrayLiteral("krel.bench.strip")), m_strip(index * 40, 0, index * 40 + 39, 600),
          m_category(category)
    {
    }
    bool isInteractive() const override { return true; }
    int category() const override { return m_category; }
    bool contains(const krel::point_i& p) const override { return m_strip.contains(p); }
    int hoverMoveEvent(krel::ViewportMouseEvent*) override
    {
        requestRedraw(m_strip);
        return 0;
    }

private:
    krel::bounds_i m_strip;
    int m_category;
};

struct Viewport
{
    Viewport()
    {
        krel::bench::ensureApplication();
        cache.reset(scene.createCache(nullptr));
        QResizeEvent resize(QSize(800, 600), QSize());
        controller.resizeEvent(&resize);
        controller.setCache(dynamic_cast<krel::SceneCache*>(cache.get()), krel::GraphAddress());
        const int categories[] = {3, 4, 5, 7, 8, 9};
        for (int i = 0; i < kLayers; ++i) {
            // An 8 in the table is replaced by 7, so the layers take 3, 4, 5, 7, 7, 9 in turn.
            auto* layer = new StripLayer(i, categories[i % 6] == 8 ? 7 : categories[i % 6]);
            controller.addLayer(layer, krel::ViewportController::AboveCategory);
            layers.push_back(layer);
        }
    }
    // Members are destroyed in reverse order: the controller goes before the cache it points to,
    // and the cache before its scene.
    BenchScene scene;
    std::unique_ptr<krel::NodeCache> cache;
    krel::ViewportController controller{nullptr};
    std::vector<krel::ViewportLayer*> layers;
};

void BM_ViewportMouseMove(benchmark::State& state)
{
    Viewport v;
    int x = 0;
    for (auto _ : state) {
        krel::ViewportMouseEvent move(QEvent::MouseMove, krel::point_i(x, 300), Qt::NoButton, Qt::NoButton,
                                      Qt::NoModifier);
        v.controller.mouseMoveEvent(&move);
        // 7 and 800 share no factor, so x visits all 800 columns before repeating and enters a new
        // strip every five or six moves.
        x = (x + 7) % 800;
    }
    state.counters["layers"] = double(v.controller.layers().size());
}
BENCHMARK(BM_ViewportMouseMove);

void BM_ViewportRedrawBookkeeping(benchmark::State& state)
{
    Viewport v;
    int shift = 0;
    for (auto _ : state) {
        for (krel::ViewportLayer* layer : v.layers) {
            layer->requestRedraw(krel::bounds_i(shift, shift, shift + 30, shift + 20));
            layer->markClean();
        }
        // Shift stays below 500, so the rectangle reaches at most 529, 519, inside the view.
        shift = (shift + 3) % 500;
    }
    state.counters["layers"] = kLayers;
}
BENCHMARK(BM_ViewportRedrawBookkeeping);

} // namespace bench_viewport
