// The component selection layer on large drawings: the hover hit test as
// the controller dispatches it (median and 99th percentile against a 16 ms
// frame), marquee selection of points and spans with and without
// tolerance, a 1000-vertex lasso, and paint dabs per second.

#include "bench/studio/bench_application.h"
#include "bench/studio/bench_frames.h"
#include "tests/studio/viewport/selection_fixture.h"

#include "kernel/graphic/graphic_builder.h"

#include <benchmark/benchmark.h>

#include <QPolygonF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace bench_selection {

using krel::point_d;

// Times hit tests, area selections and paint dabs on the fixture's selection layer. Each benchmark
// builds its own scene, adds vector layers, shows them and sets a feature mask before its loop, so
// that the set-up is not measured. All but BM_HoverLayers also select the rendered graphic first.
// The point and span marquees share one function and differ only in mask and polyline length.
struct Scene
{
    // The application object has to exist before the fixture is built. A direct member would be
    // constructed before this body runs, hence the pointer filled in here.
    Scene()
    {
        krel::bench::ensureApplication();
        t = std::make_unique<krel::test::SelectionScene>();
    }
    std::unique_ptr<krel::test::SelectionScene> t;
};

void BM_HoverSelectedGraphic(benchmark::State& state)
{
    Scene s;
    krel::Layer* layer = s.t->vectorLayer(krel::bench::zigzagPolyline(int(state.range(0))));
    s.t->show();
    s.t->layer->setFeatures(0xC101);
    s.t->selection.setSelection(s.t->render(layer), krel::SelectionReplace);
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        // The steps scatter the pointer over x 20 to 979 and y 20 to 479, so that successive tests
        // hit different places. For i = 26, 962 % 960 gives x = 22 and 1378 % 460 gives y = 478.
        s.t->hover(20 + (i * 37) % 960, 20 + (i * 53) % 460);
        ++i;
    });
}
BENCHMARK(BM_HoverSelectedGraphic)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HoverLayers(benchmark::State& state)
{
    Scene s;
    const int count = int(state.range(0));
    const int columns = 50;
    // One layer per rectangle, in rows of 50; the integer division picks the row. For i = 999 that
    // is column 49, row 19, at 960.5, 461.
    for (int i = 0; i < count; ++i)
        s.t->vectorLayer(krel::test::rectGraphic(5 + (i % columns) * 19.5, 5 + (i / columns) * 24.0, 15, 18));
    s.t->show();
    s.t->layer->setFeatures(0x104042);
    int i = 0;
    krel::bench::timeFrames(state, [&] {
        s.t->hover(10 + (i * 37) % 970, 10 + (i * 53) % 480);
        ++i;
    });
}
BENCHMARK(BM_HoverLayers)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Spans are counted as items: a polyline of n + 1 points has n spans.
void marquee(benchmark::State& state, std::uint32_t features, int extra)
{
    Scene s;
    krel::Layer* layer = s.t->vectorLayer(krel::bench::zigzagPolyline(int(state.range(0)) + extra));
    s.t->show();
    s.t->layer->setFeatures(features);
    s.t->selection.setSelection(s.t->render(layer), krel::SelectionReplace);
    // The second benchmark argument is a flag: 0 selects without tolerance, anything else with it.
    const bool tolerant = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.t->layer->makeRectSelect(krel::rect_d(200, 100, 500, 250), Qt::NoModifier, tolerant));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MarqueePoints(benchmark::State& state) { marquee(state, 0xC101, 0); }
BENCHMARK(BM_MarqueePoints)->Args({1000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_MarqueeSpans(benchmark::State& state) { marquee(state, 0x14204, 1); }
BENCHMARK(BM_MarqueeSpans)->Args({1000, 1})->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond);

void BM_Lasso(benchmark::State& state)
{
    Scene s;
    krel::Layer* layer = s.t->vectorLayer(krel::bench::zigzagPolyline(int(state.range(0))));
    s.t->show();
    s.t->layer->setFeatures(0xC101);
    s.t->selection.setSelection(s.t->render(layer), krel::SelectionReplace);
    QPolygonF lasso;
    const int vertices = int(state.range(1));
    for (int i = 0; i < vertices; ++i) {
        // The outline is a flattened ring with twelve waves: r runs between 160 and 240, and y is
        // halved, so it stays within x 260 to 740 and y 130 to 370. With 1000 vertices, i = 0
        // gives (700, 250) and i = 250 gives about (500, 350). The first vertex is not repeated at
        // the end.
        const double a = 2 * M_PI * i / vertices;
        const double r = 200 + 40 * std::sin(a * 12);
        lasso << QPointF(500 + r * std::cos(a), 250 + 0.5 * r * std::sin(a));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.t->layer->makePolygonSelect(lasso, Qt::NoModifier, false));
    // Items are the points of the graphic, not the vertices of the lasso.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Lasso)->Args({1000, 1000})->Args({100000, 1000})->Unit(benchmark::kMillisecond);

void BM_PaintDabs(benchmark::State& state)
{
    Scene s;
    krel::Layer* layer = s.t->vectorLayer(krel::bench::zigzagPolyline(100000));
    s.t->show();
    s.t->layer->setFeatures(0xC101);
    s.t->selection.setSelection(s.t->render(layer), krel::SelectionReplace);
    s.t->selection.setSelectionMode(krel::PointComponent);
    const unsigned int radius = unsigned(state.range(0));
    int i = 0;
    for (auto _ : state) {
        // Each dab lies 7 to the right of and 3 below the last until a coordinate wraps, much like
        // a stroke.
        s.t->layer->makePaintPreview(QPointF(100 + (i * 7) % 800, 100 + (i * 3) % 300), radius, Qt::ShiftModifier);
        // The first commit follows the 64th dab. Commits are inside the timed loop, so their cost
        // is spread over the dabs.
        if (++i % 64 == 0)
            s.t->layer->commitPaintSelect(Qt::ShiftModifier);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintDabs)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace bench_selection
