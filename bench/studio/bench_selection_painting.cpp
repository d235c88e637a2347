// What the viewport draws per frame on large drawings: a hover frame (hit
// test and the selection layer's picture) over a selected 100k-point
// graphic in points mode and in spans mode, and the vector renderer's
// render_pre of a whole 1920 x 1080 view of 10k graphics at scales 0.1, 1
// and 8, the cost a frame pays when nothing of the scene picture is cached.
// Median and 99th percentile against a 16 ms frame.

#include "bench/studio/bench_application.h"
#include "tests/studio/viewport/selection_fixture.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/render/graphic_renderer.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace bench_selection_painting {

using krel::point_d;

krel::Graphic polyline(int points)
{
    krel::Graphic g;
    krel::GraphicBuilder b(&g);
    const int columns = 400;
    for (int i = 0; i < points; ++i) {
        const int row = i / columns;
        const int col = i % columns;
        const double x = 10.0 + (row % 2 ? columns - 1 - col : col) * 2.45;
        const double y = 10.0 + row * (480.0 / std::max(1, points / columns)) + (col % 2) * 0.5;
        if (i == 0)
            b.moveTo(point_d(x, y));
        else
            b.lineTo(point_d(x, y));
    }
    b.endGraphic();
    return g;
}

template <class F>
void timedFrames(benchmark::State& state, F&& step)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["frame_ms"] = 16.0;
}

void hoverFrame(benchmark::State& state, std::uint32_t features, krel::Component kind)
{
    krel::bench::ensureApplication();
    auto t = std::make_unique<krel::test::SelectionScene>();
    krel::Layer* layer = t->vectorLayer(polyline(int(state.range(0))));
    t->show();
    t->layer->setFeatures(features);
    t->selectComponents(layer, kind, {0, 1, 2, 3});
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    timedFrames(state, [&] {
        t->hover(20 + (i * 37) % 960, 20 + (i * 53) % 460);
        ++i;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        krel::row_accessor<unsigned char> rows(image.bits(), 1000, 500, image.bytesPerLine());
        t->layer->paint(&painter, rows, t->layer->sceneTransform(), krel::bounds_d(0, 0, 1000, 500));
    });
}

void BM_HoverFramePoints(benchmark::State& state) { hoverFrame(state, 0xC101, krel::PointComponent); }
BENCHMARK(BM_HoverFramePoints)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HoverFrameSpans(benchmark::State& state) { hoverFrame(state, 0x10204, krel::SpanComponent); }
BENCHMARK(BM_HoverFrameSpans)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 10k filled squares on a 100 x 100 grid over a 1920 x 1080 scene.
krel::Graphic manySquares(int count)
{
    krel::Graphic root;
    const int columns = 100;
    for (int i = 0; i < count; ++i) {
        krel::Graphic g;
        krel::GraphicBuilder b(&g);
        b.drawRect(5 + (i % columns) * 19.1, 5 + (i / columns) * 10.7, 14, 8, 1, 0.0);
        b.endGraphic();
        g.material.setFill(krel::ColorFill);
        g.material.setFillColor(krel::Color(0.1 + 0.8 * (i % 7) / 7.0, 0.4, 0.7, 0.0, 1.0));
        root.addChild(g, krel::trans_affine());
    }
    root.recalculate();
    root.rebuildBounds(true);
    return root;
}

// Scale in tenths: 1, 10 and 80.
void BM_RenderPreWholeView(benchmark::State& state)
{
    static krel::Graphic scene = manySquares(10000);
    const double scale = double(state.range(0)) / 10.0;
    std::vector<unsigned char> pixels(std::size_t(1920) * 1080 * 4);
    krel::row_accessor<unsigned char> rows(pixels.data(), 1920, 1080, 1920 * 4);
    krel::GraphicRenderer renderer;
    renderer.setFormat(krel::RGBA8);
    // The view centred on the scene's centre.
    const krel::trans_affine view(scale, 0, 0, scale, 960 - 960 * scale, 540 - 540 * scale);
    renderer.render_pre(rows, &scene, view, krel::bounds_d(0, 0, 1920, 1080));
    if (std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == 0; })) {
        state.SkipWithError("the scene drew nothing");
        return;
    }
    timedFrames(state, [&] {
        std::fill(pixels.begin(), pixels.end(), 0);
        renderer.render_pre(rows, &scene, view, krel::bounds_d(0, 0, 1920, 1080));
    });
}
BENCHMARK(BM_RenderPreWholeView)->Arg(1)->Arg(10)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace bench_selection_painting
