// What the viewport draws per frame on large drawings: a hover frame (hit
// test and the selection layer's picture) over a selected 100k-point
// graphic in points mode and in spans mode, and the vector renderer's
// render_pre of a whole 1920 x 1080 view of 10k graphics at scales 0.1, 1
// and 8, the cost a frame pays when nothing of the scene picture is cached.
// Median and 99th percentile against a 16 ms frame.

#include "bench/studio/bench_application.h"
#include "bench/studio/bench_frames.h"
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

void hoverFrame(benchmark::State& state, std::uint32_t features, krel::Component kind)
{
    krel::bench::ensureApplication();
    auto t = std::make_unique<krel::test::SelectionScene>();
    krel::Layer* layer = t->vectorLayer(krel::bench::zigzagPolyline(int(state.range(0))));
    t->show();
    t->layer->setFeatures(features);
    t->selectComponents(layer, kind, {0, 1, 2, 3});
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    krel::bench::timeFrames(state, [&] {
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

// Scale in tenths: 1, 10 and 80.
void BM_RenderPreWholeView(benchmark::State& state)
{
    static krel::Graphic scene = krel::bench::manySquares(10000);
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
    krel::bench::timeFrames(state, [&] {
        std::fill(pixels.begin(), pixels.end(), 0);
        renderer.render_pre(rows, &scene, view, krel::bounds_d(0, 0, 1920, 1080));
    });
}
BENCHMARK(BM_RenderPreWholeView)->Arg(1)->Arg(10)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace bench_selection_painting
