// Rendering outside the interactive cycle: a 30-frame sequence of a
// 1920 x 1080 raster scene with 20 layers through the graph renderer (the
// pool on its own thread, completions through the event loop), reported in
// frames per second; and the 16-to-8-bit conversion of a node's raster
// output at 4096 x 4096 beside memcpy of the same bytes, in Mpx/s.

#include "bench/studio/bench_application.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/evaluation/graph_renderer.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <memory>
#include <vector>

namespace bench_graph_render {

using namespace krel;

// Times the graph renderer on a scene of 20 overlapping sheets, then the 16-bit to 8-bit raster
// conversion with the default strip setting, with one strip, and beside a plain copy. For the
// sequence, each node builds a fresh raster in evaluate and stores it as output 1, which its layer
// is set to render. The renderer uses a pool living on a second thread, and its signals tell the
// benchmark when to stop pumping events. The three conversion figures share one source raster
// recipe and one pixel count, so they compare directly.
class SheetNode : public SceneNode
{
public:
    SheetNode(point_d at, double shade) : SceneNode(QByteArrayLiteral("krel.bench.sheet"), 0), m_at(at), m_shade(shade)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        auto* raster = new Raster(640, 360, RGBA8, Color(m_shade, 0.5, 1.0 - m_shade, 0.0, 0.7));
        // The pixels are multiplied by alpha before the raster is marked as premultiplied; the
        // mark alone would describe them wrongly.
        raster->premultiply();
        raster->setIsPremultiplied(true);
        raster->position = m_at;
        // Key 1 is the number of the "Out" port added in the constructor and the one passed to
        // setRenderNode, so the three must change together.
        cache->setData(1, raster, true, 0);
    }

private:
    point_d m_at;
    double m_shade;
};

void BM_RenderSequence(benchmark::State& state)
{
    krel::bench::ensureApplication();
    QThread thread;
    EvaluationPool pool;
    pool.moveToThread(&thread);
    thread.start();
    {
        // This inner scope ends before the pool is shut down, so the renderer, declared after the
        // scene, goes first, then the scene, while the pool's thread still runs.
        RasterScene scene;
        scene.initGraph(1920, 1080, RGBA8);
        scene.setIsTransparent(false);
        for (int i = 0; i < 20; ++i) {
            Layer* layer = scene.createLayer(nullptr);
            // The integer division i / 5 picks the row and i % 5 the column. Sheet 19 lands at
            // (1280, 720), and with its 640 x 360 pixels ends exactly at the frame's corner, 1920
            // x 1080. Steps of 320 and 240 make neighbours overlap.
            auto* node = new SheetNode(point_d(double((i % 5) * 320), double((i / 5) * 240)), i / 20.0);
            scene.insertNode(node);
            layer->addNode(node);
            layer->setRenderNode(node, 1);
        }
        GraphRenderer renderer(&scene, &pool);
        bool done = false;
        std::size_t bytes = 0;
        QObject::connect(&renderer, &GraphRenderer::renderComplete, &renderer, [&] { done = true; },
                         Qt::DirectConnection);
        // A frame that arrives without a raster adds nothing to the byte count.
        QObject::connect(&renderer, &GraphRenderer::renderFrameComplete, &renderer,
                         [&](RasterPtr r, const GraphRenderer::RenderContext&) { bytes += r ? r->byteSize : 0; },
                         Qt::DirectConnection);
        for (auto _ : state) {
            // Cleared before the sequence starts, since a flag left true by the previous iteration
            // would end the wait at once.
            done = false;
            renderer.renderSequence(0, 29, 1);
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        benchmark::DoNotOptimize(bytes);
        state.counters["fps"] = benchmark::Counter(30.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    // The jobs are cancelled and waited for while the thread can still run them; the thread then
    // has to finish before its QThread is destroyed.
    pool.cancelAllJobs();
    pool.waitForIdle();
    thread.quit();
    thread.wait();
    // Delivers deferred deletions still queued on this thread, which processEvents leaves alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RenderSequence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr unsigned Side = 4096;

Raster wideRaster()
{
    Raster r(Side, Side, RGBA16, Color(0.2, 0.4, 0.6, 0.0, 0.8));
    return r;
}

void BM_SixteenToEightBit(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const Raster source = wideRaster();
    for (auto _ : state) {
        // The caller owns the converted raster, so each iteration also pays for allocating and
        // freeing it.
        std::unique_ptr<Raster> out(convertToRGBA8(source));
        benchmark::DoNotOptimize(out->pixelData());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenToEightBit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the calling thread alone (one strip).
void BM_SixteenToEightBitOneStrip(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const Raster source = wideRaster();
    setStripThreadCount(1);
    for (auto _ : state) {
        std::unique_ptr<Raster> out(convertToRGBA8(source));
        benchmark::DoNotOptimize(out->pixelData());
    }
    // The strip setting outlives this function, so it is put back for the benchmarks that run
    // later.
    setStripThreadCount(-1);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenToEightBitOneStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same source bytes copied, as the floor the conversion is read against.
void BM_SixteenBitMemcpy(benchmark::State& state)
{
    const Raster source = wideRaster();
    // Sized from the scan width, so any padding at the row ends is copied too.
    std::vector<unsigned char> target(std::size_t(source.scanWidth()) * source.height());
    for (auto _ : state) {
        std::memcpy(target.data(), source.pixelData(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenBitMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_graph_render
