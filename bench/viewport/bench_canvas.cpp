// The viewport canvas's frames on a 10k-graphic vector scene in a
// 1920 x 1080 canvas at scales 0.1, 1 and 8: a pan step (the scene
// picture shifts and only the uncovered strip renders), a wheel-zoom step
// (the cached picture shown scaled) and a full render as the wheel rests.
// Median and 99th percentile against a 16 ms frame; bench_studio's
// BM_RenderPreWholeView gives the renderer alone on the same scene.

#include "bench/studio/bench_application.h"
#include "bench/studio/bench_frames.h"
#include "plugins/viewport/viewport_canvas.h"

#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/port.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace bench_canvas {

class BenchVectorScene : public krel::Scene
{
public:
    BenchVectorScene() : krel::Scene(QByteArrayLiteral("krel.bench.vector_scene"), 0) {}
    void init() override
    {
        krel::Scene::init();
        const krel::Port output(nullptr, krel::DataGraphic, 1, QString(), krel::OutputDirection);
        addDataPort(output.clone());
    }
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

struct View
{
    View()
    {
        krel::bench::ensureApplication();
        scene.initGraph(1920, 1080, krel::RGBA8);
        cacheOwner.reset(scene.createCache(nullptr));
        const_cast<krel::CacheData&>(controller.cacheData())
            .assign(krel::DataGraphic, new krel::Graphic(krel::bench::manySquares(10000)), true);
        krel::ViewportController::installCacheController(&controller);
        canvas = std::make_unique<krel::viewport::ViewportCanvas>();
        canvas->resize(1920, 1080);
        canvas->show();
        // Nothing paints before the window is exposed.
        for (int i = 0; i < 200 && !(canvas->windowHandle() && canvas->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        canvas->showScene(dynamic_cast<krel::SceneCache*>(cacheOwner.get()), krel::GraphAddress());
    }
    // Whether a frame rendered anything at all.
    bool renders()
    {
        const int before = canvas->layerPaintCount();
        canvas->repaint();
        return canvas->layerPaintCount() > before;
    }
    ~View()
    {
        canvas.reset();
        krel::ViewportController::installCacheController(nullptr);
    }
    krel::ViewportController* c() const { return canvas->controller(); }

    BenchVectorScene scene;
    std::unique_ptr<krel::NodeCache> cacheOwner;
    krel::CacheController controller;
    std::unique_ptr<krel::viewport::ViewportCanvas> canvas;
};

// Scale in tenths: 1, 10 and 80.
void BM_CanvasPanStep(benchmark::State& state)
{
    View v;
    v.c()->setScale(double(state.range(0)) / 10.0);
    if (!v.renders()) {
        state.SkipWithError("the canvas painted nothing");
        return;
    }
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        // 12 pixels to and fro, so the view stays over the scene.
        const int dx = (i++ / 20) % 2 ? 12 : -12;
        QWheelEvent e(QPointF(960, 540), QPointF(960, 540), QPoint(), QPoint(2 * dx, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.canvas.get(), &e);
        v.canvas->repaint();
    });
}
BENCHMARK(BM_CanvasPanStep)->Arg(1)->Arg(10)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_CanvasWheelZoomStep(benchmark::State& state)
{
    View v;
    v.c()->setScale(double(state.range(0)) / 10.0);
    if (!v.renders()) {
        state.SkipWithError("the canvas painted nothing");
        return;
    }
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        const int delta = (i++ / 4) % 2 ? 120 : -120;
        QWheelEvent e(QPointF(700, 400), QPointF(700, 400), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.canvas.get(), &e);
        v.canvas->repaint();
    });
}
BENCHMARK(BM_CanvasWheelZoomStep)->Arg(1)->Arg(10)->Arg(80)->Unit(benchmark::kMillisecond);

// The frame the resting wheel brings: every layer renders in full.
void BM_CanvasFullFrame(benchmark::State& state)
{
    View v;
    v.c()->setScale(double(state.range(0)) / 10.0);
    if (!v.renders()) {
        state.SkipWithError("the canvas painted nothing");
        return;
    }
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        v.c()->updateViewport(krel::bounds_i());
        // A fractional shift and back: nothing cached survives a fractional
        // pan, and a shift of its own each frame leaves the scene layer no
        // picture of the same view to copy back.
        const krel::point_d o = v.c()->offset();
        v.c()->setOffset(krel::point_d(o.x + ((i++ % 2) ? 0.5 : 0.25) / v.c()->scale(), o.y));
        v.canvas->repaint();
        v.c()->setOffset(o);
    });
}
BENCHMARK(BM_CanvasFullFrame)->Arg(1)->Arg(10)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace bench_canvas
