// Cost growth of whole-graphic steps that large selections, merges and edits
// run through: a point selection turned into spans, many inputs merged into
// one graphic, and the points no span uses dropped at once. Each row makes
// one untimed call first, so that a single timed call of the largest row is
// timed warm.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphic_mask.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace bench_graphic_growth {

using namespace krel;

// Open zigzags of `perSegment` lines each, `spans` lines in all.
Graphic zigzags(std::size_t spans, std::size_t perSegment, double y = 0.0)
{
    Graphic g;
    std::size_t done = 0;
    while (done < spans) {
        const std::size_t n = std::min(perSegment, spans - done);
        const auto first = std::uint32_t(g.points.size());
        for (std::size_t i = 0; i <= n; ++i)
            g.addPoint(point_d(double(done + i), y + double(i % 2)));
        std::vector<Span> list;
        for (std::uint32_t i = 0; i < n; ++i)
            list.emplace_back(i, first + i, first + i + 1, g.points[first + i], g.points[first + i + 1]);
        g.createSegment(std::move(list));
        done += n;
    }
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

// Every third point of zigzags of 100 lines selected, turned into the spans
// that touch them.
void BM_PointMaskToSpans(benchmark::State& state)
{
    Graphic g = zigzags(std::size_t(state.range(0)), 100);
    GraphicMask points(PointComponent);
    ComponentMask& entry = points.maskForGraphic(g);
    for (std::uint32_t i = 0; i < g.points.size(); i += 3)
        entry.setIndex(i, true);
    benchmark::DoNotOptimize(points.converted(g, SpanComponent));
    for (auto _ : state)
        benchmark::DoNotOptimize(points.converted(g, SpanComponent));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointMaskToSpans)->Arg(4000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);

// `range(0)` graphics of 1,000 points (zigzags of 50 lines) merged into one.
void BM_MergeGraphics(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<Graphic> inputs;
    for (int i = 0; i < count; ++i)
        inputs.push_back(zigzags(980, 49, 10.0 * i));
    std::vector<const Graphic*> list;
    for (const Graphic& g : inputs)
        list.push_back(&g);
    auto run = [&] {
        Graphic result(inputs.front());
        result.mergeGraphics(std::vector<const Graphic*>(list.begin() + 1, list.end()));
        return result.points.size();
    };
    benchmark::DoNotOptimize(run());
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeGraphics)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// Zigzags of `range(0)` lines with an unused point after every second one.
void BM_RemoveUnusedPoints(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    Graphic base;
    for (std::size_t i = 0; i <= n; ++i) {
        base.addPoint(point_d(double(i), double(i % 2)));
        if (i % 2)
            base.addPoint(point_d(double(i), -1.0));
    }
    std::vector<Span> list;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 1; i < base.points.size(); ++i) {
        if (base.points[i].y < 0.0)
            continue;
        list.emplace_back(std::uint32_t(list.size()), previous, i, base.points[previous], base.points[i]);
        previous = i;
    }
    base.createSegment(std::move(list));
    base.recalculate();
    {
        Graphic warm(base);
        warm.removeUnusedPoints();
    }
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g(base);
        state.ResumeTiming();
        g.removeUnusedPoints();
        benchmark::DoNotOptimize(g.points.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveUnusedPoints)->Arg(4000)->Arg(16000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// A lattice of `range(0)` x `range(0)` cells drawn as the grid generator
// draws it (rows, then column pieces that cut the rows at each crossing),
// its segments joined and the result measured and traced.
void BM_GridLattice(benchmark::State& state)
{
    const auto n = std::uint32_t(state.range(0));
    auto run = [n] {
        Graphic g;
        GraphicBuilder builder(&g);
        builder.startGraphic();
        builder.drawLattice(point_d(0.0, 0.0), 10.0 * n, 10.0 * n, n, n);
        builder.endGraphic();
        g.optimizeSegments();
        g.recalculate();
        return g.segments.size();
    };
    benchmark::DoNotOptimize(run());
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_GridLattice)->Arg(100)->Arg(200)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace bench_graphic_growth
