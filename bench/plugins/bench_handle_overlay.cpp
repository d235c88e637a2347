// What the handle overlay costs when the span selection changes: its
// `componentSelectionModified` rebuild (the copy of the node's graphic, the
// conversion to spans and one record per handle) over one graphic with
// 5,000 selected curve spans, time and memory. Beside it the same walk
// with a heap copy of the sub-graphic per record, the plain reading of
// records that each own their graphic: its time is measured on copies made
// and freed one by one, its memory is the copies it would hold at once.

#include "bench/studio/bench_application.h"
#include "plugins/shapes/overlays/handle_overlay.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_handle_overlay {

using namespace krel;
using namespace krel::shapes;

int spanCount() { return krel::bench::isSmokeRun() ? 200 : 5000; }

// An open wave of curve spans, every control non-zero.
Graphic wave(int spans)
{
    Graphic g;
    for (int i = 0; i <= spans; ++i)
        g.addPoint(point_d(i * 10.0, (i % 2) * 10.0));
    std::vector<Span> list;
    list.reserve(std::size_t(spans));
    for (std::uint32_t i = 0; i < std::uint32_t(spans); ++i) {
        Span s(i, i, i + 1, g.points[i], g.points[i + 1]);
        s.type = Span::Curve;
        s.controlOut = vector_d(3, -4);
        s.controlIn = vector_d(-3, 4);
        list.push_back(s);
    }
    g.createSegment(std::move(list));
    g.recalculate();
    return g;
}

GraphicMask allSpans(const Graphic& g, int spans)
{
    GraphicMask mask(SpanComponent);
    mask.maskForGraphic(g).setRange(0, std::uint32_t(spans - 1), true);
    return mask;
}

void BM_HandleOverlaySharedCopy(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int spans = spanCount();
    const Graphic g = wave(spans);
    const GraphicMask mask = allSpans(g, spans);
    HandleOverlay overlay;
    SceneNodeCache* key = nullptr; // the records' table key only
    for (auto _ : state) {
        overlay.buildHandles(key, g, mask, trans_affine());
        benchmark::DoNotOptimize(overlay.handles(key).size());
    }
    const auto records = overlay.handles(key).size();
    state.counters["records"] = double(records);
    state.counters["graphic_copies"] = 1;
    state.counters["copy_MB"] = double(g.memoryUsage()) / 1.0e6;
    state.counters["record_MB"] = double(records * sizeof(HandleSelectionData)) / 1.0e6;
}
BENCHMARK(BM_HandleOverlaySharedCopy)->Unit(benchmark::kMillisecond);

void BM_HandleOverlayCopyPerRecord(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int spans = spanCount();
    Graphic g = wave(spans);
    std::size_t records = 0;
    for (auto _ : state) {
        // The same walk as the overlay's; each record copies the graphic,
        // dropped at once so the run fits in memory.
        records = 0;
        for (std::uint32_t i = 0; i < g.spanCount; ++i) {
            const Span& span = g.spanAtIndex(i);
            if (span.type != Span::Curve)
                continue;
            for (int handle = 0; handle < 2; ++handle) {
                auto copy = std::make_unique<Graphic>(g);
                benchmark::DoNotOptimize(copy.get());
                ++records;
            }
        }
    }
    state.counters["records"] = double(records);
    state.counters["graphic_copies"] = double(records);
    state.counters["copy_MB"] = double(records) * double(g.memoryUsage()) / 1.0e6;
}
BENCHMARK(BM_HandleOverlayCopyPerRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace bench_handle_overlay
