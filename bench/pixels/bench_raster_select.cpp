// The raster selection tool and the raster clipboard on a 3840 x 2160
// scene (a tenth of the side in the smoke run): a paint-mode move (one
// dab, the scene-sized canvas copied into the selection, the scene's trim
// and the canvas repaint), a rectangle marquee released over most of the
// scene, and a layer-sized raster copied to the clipboard and read back as
// a paste reads it, beside Qt's image writer and reader moving the same
// image through a PNG and beside two plain copies of its bytes. Median and
// 99th percentile against a 16 ms frame.

#include "bench/studio/bench_application.h"
#include "bench/studio/bench_frames.h"
#include "plugins/pixels/commands/raster_clipboard.h"
#include "plugins/pixels/tools/raster_select_tool.h"
#include "plugins/viewport/viewport_canvas.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/raster.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QImageWriter>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <memory>

namespace bench_raster_select {

int side(int full)
{
    return krel::bench::isSmokeRun() ? full / 10 : full;
}

struct SelectView
{
    SelectView()
    {
        krel::bench::ensureApplication();
        scene.initGraph(side(3840), side(2160), krel::RGBA8);
        cacheOwner.reset(scene.createCache(nullptr));
        krel::ViewportController::installCacheController(&controller);
        canvas = std::make_unique<krel::viewport::ViewportCanvas>();
        canvas->resize(1280, 720);
        canvas->show();
        for (int i = 0; i < 200 && !(canvas->windowHandle() && canvas->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        canvas->showScene(dynamic_cast<krel::SceneCache*>(cacheOwner.get()), krel::GraphAddress());
        canvas->controller()->setIsSnapEnabled(false);
        canvas->controller()->setPixelSnapEnabled(false);
        tool = std::make_unique<krel::pixels::RasterSelectTool>();
    }
    ~SelectView()
    {
        tool.reset();
        canvas.reset();
        krel::ViewportController::installCacheController(nullptr);
    }
    krel::ToolContext context(double x, double y)
    {
        krel::ToolContext c;
        c.viewport = canvas->controller();
        c.scenePosition = krel::point_d(x, y);
        c.sceneDeltaFromPress = krel::point_d(x - press.x, y - press.y);
        c.viewDeltaFromPress = c.sceneDeltaFromPress;
        return c;
    }
    void pressAt(double x, double y)
    {
        press = krel::point_d(x, y);
        tool->mouseDown(context(x, y));
    }

    krel::RasterScene scene;
    std::unique_ptr<krel::NodeCache> cacheOwner;
    krel::CacheController controller;
    std::unique_ptr<krel::viewport::ViewportCanvas> canvas;
    std::unique_ptr<krel::pixels::RasterSelectTool> tool;
    krel::point_d press;
};

void BM_PaintSelectionMove(benchmark::State& state)
{
    SelectView v;
    v.canvas->controller()->setMarqueeMode(3);
    v.canvas->controller()->setPaintSelectionRadius(40);
    v.pressAt(100, 100);
    const double span = side(3840) - 200;
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        const double x = 100 + std::fmod(i++ * 7.0, span);
        v.tool->mouseMove(v.context(x, 100 + std::fmod(i * 3.0, side(2160) - 200)));
        v.canvas->repaint();
    });
    if (!v.scene.hasPixelSelection())
        state.SkipWithError("nothing was painted");
    v.tool->mouseUp(v.context(200, 200));
}

void BM_MarqueeRelease(benchmark::State& state)
{
    SelectView v;
    v.canvas->controller()->setMarqueeMode(0);
    krel::bench::timeFrames(state, [&] {
        // A press inside the last selection would move it: start afresh.
        v.scene.setPixelSelection(nullptr);
        v.pressAt(10, 10);
        v.tool->mouseMove(v.context(side(3840) - 10, side(2160) - 10));
        v.tool->mouseUp(v.context(side(3840) - 10, side(2160) - 10));
    });
    if (!v.scene.hasPixelSelection())
        state.SkipWithError("nothing was selected");
}

void BM_CopyLayerAndPasteBack(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::Raster layer(unsigned(side(3840)), unsigned(side(2160)), krel::RGBA8, krel::Color(0.2, 0.4, 0.6, 1.0, 1.0));
    for (unsigned j = 0; j < layer.height(); j += 3)
        layer.pixelData()[j * layer.scanWidth() + (j % layer.width()) * 4] = 200;
    krel::bench::timeFrames(state, [&] {
        krel::pixels::RasterClipboard::write(layer);
        std::unique_ptr<krel::Raster> pasted(
            krel::pixels::RasterClipboard::fromMimeData(QGuiApplication::clipboard()->mimeData()));
        benchmark::DoNotOptimize(pasted.get());
        if (!pasted)
            state.SkipWithError("the paste read nothing");
    });
    QGuiApplication::clipboard()->clear();
}

// The peer of the copy and paste: the same layer's image written as a PNG
// by Qt's image writer at its default settings and read back, as a plain
// program moves an image through a byte record.
void BM_QImagePngWriteAndRead(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::Raster layer(unsigned(side(3840)), unsigned(side(2160)), krel::RGBA8, krel::Color(0.2, 0.4, 0.6, 1.0, 1.0));
    for (unsigned j = 0; j < layer.height(); j += 3)
        layer.pixelData()[j * layer.scanWidth() + (j % layer.width()) * 4] = 200;
    const QImage image = layer.toQImage().copy();
    krel::bench::timeFrames(state, [&] {
        QByteArray bytes;
        {
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            QImageWriter(&out, "png").write(image);
        }
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        const QImage back = QImageReader(&in, "png").read();
        benchmark::DoNotOptimize(back.constBits());
        if (back.isNull())
            state.SkipWithError("the image did not read back");
    });
}

// The least a copy and paste can do: the layer's bytes copied out into a
// new record and back into a new pixel buffer, two plain memcpy calls.
void BM_MemcpyLayerOutAndBack(benchmark::State& state)
{
    krel::Raster layer(unsigned(side(3840)), unsigned(side(2160)), krel::RGBA8, krel::Color(0.2, 0.4, 0.6, 1.0, 1.0));
    for (unsigned j = 0; j < layer.height(); j += 3)
        layer.pixelData()[j * layer.scanWidth() + (j % layer.width()) * 4] = 200;
    const std::size_t bytes = std::size_t(layer.scanWidth()) * layer.height();
    krel::bench::timeFrames(state, [&] {
        QByteArray record(int(bytes), Qt::Uninitialized);
        std::memcpy(record.data(), layer.pixelData(), bytes);
        std::unique_ptr<unsigned char[]> back(new unsigned char[bytes]);
        std::memcpy(back.get(), record.constData(), bytes);
        benchmark::DoNotOptimize(back.get());
        benchmark::ClobberMemory();
    });
}

BENCHMARK(BM_PaintSelectionMove)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_MarqueeRelease)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CopyLayerAndPasteBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QImagePngWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemcpyLayerOutAndBack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_raster_select
