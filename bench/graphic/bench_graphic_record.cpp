// Writing and reading whole graphics, recalculating large outlines and
// picking spans.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphics_utilities.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDataStream>

#include <cmath>
#include <random>

namespace bench_graphic_record {

using namespace krel;

// `spans` spans in closed rings of 100, half of them curves, laid out on a
// grid of 10 x 10 unit cells.
Graphic rings(int spans)
{
    Graphic g;
    GraphicBuilder b(&g);
    const int perRing = 100;
    // Integer division rounds the request down to whole rings, with at least one: 100,000 spans
    // give 1,000 rings, 150 give one ring, and 50 still give a full ring of 100. Callers therefore
    // read the real size from g.spanCount or g.points.
    const int count = std::max(1, spans / perRing);
    // The grid is as near square as whole columns allow: 1,000 rings give ceil(31.6) = 32 columns,
    // so ring 33 sits at column 1, row 1, and the last row holds only 8.
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double pi = std::acos(-1.0);
    for (int r = 0; r < count; ++r) {
        const point_d c(12.0 * (r % side), 12.0 * (r / side));
        auto at = [&](int i) {
            const double a = 2 * pi * i / perRing;
            return point_d(c.x + 5 * std::cos(a), c.y + 5 * std::sin(a));
        };
        const std::uint32_t first = b.moveTo(at(0));
        // The loop starts at 1 because moveTo placed point 0. Odd steps 1 to 99 give 50 curves and
        // even steps 2 to 98 give 49 lines; the closing line below is the fiftieth.
        for (int i = 1; i < perRing; ++i) {
            if (i % 2)
                b.curveTo(at(i), at(i), at(i));
            else
                b.lineTo(at(i));
        }
        // Closing by the index moveTo returned, rather than by a lineTo to at(0), ties the last
        // span to the ring's first point instead of to a second point in the same place.
        b.lineToIndex(first);
        b.endSegment();
    }
    b.endGraphic();
    // Give the curves real controls.
    for (Segment& s : g.segments)
        for (Span& sp : s.spans)
            if (sp.type == Span::Curve) {
                sp.controlOut = vector_d(0.1, 0.2);
                sp.controlIn = vector_d(-0.2, 0.1);
            }
    // The controls were written straight into the spans after endGraphic, so what the graphic
    // derives from its spans, such as the bounds the picking benchmarks draw probes from, has to
    // be worked out again.
    g.recalculate();
    return g;
}

Graphic withExtras(int spans)
{
    Graphic g = rings(spans);
    // Two variables per point and one per span, of three value types, so the stream benchmarks
    // carry both component kinds.
    g.variable<double>("thickness", PointComponent, 1.0);
    g.variable<point_d>("offset", PointComponent, point_d(1, 2));
    g.variable<int>("group", SpanComponent, 3);
    GraphicMask a(PointComponent);
    a.name = "even";
    for (std::uint32_t i = 0; i < g.points.size(); i += 2)
        a.maskForGraphic(g).setIndex(i, true);
    g.addMask(a);
    GraphicMask b(SpanComponent);
    b.name = "first half";
    b.maskForGraphic(g).setRange(0, std::uint32_t(g.spanCount / 2), true);
    g.addMask(b);
    return g;
}

void BM_GraphicRecalculate(benchmark::State& state)
{
    Graphic g = rings(int(state.range(0)));
    for (auto _ : state) {
        g.recalculate();
        benchmark::DoNotOptimize(g.bounds);
    }
    state.counters["spans"] = double(g.spanCount);
}
BENCHMARK(BM_GraphicRecalculate)->Arg(100000)->Unit(benchmark::kMillisecond);

// Copy, write and read back a graphic of about 100k points with three
// variables and two masks.
void BM_GraphicCopyWriteRead(benchmark::State& state)
{
    const Graphic g = withExtras(int(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const Graphic copy(g);
        QByteArray data;
        {
            QDataStream out(&data, QIODevice::WriteOnly);
            out << copy;
        }
        Graphic back;
        QDataStream in(data);
        in >> back;
        benchmark::DoNotOptimize(back.points.data());
        // Counted twice because these bytes are written once and read once; the copy itself is
        // timed but adds no bytes.
        bytes += 2 * data.size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["points"] = double(g.points.size());
}
BENCHMARK(BM_GraphicCopyWriteRead)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GraphicWrite(benchmark::State& state)
{
    const Graphic g = withExtras(int(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out << g;
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GraphicWrite)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bytes are made once before the loop, so only decoding into a fresh graphic, and that
// graphic's destruction, is timed.
void BM_GraphicRead(benchmark::State& state)
{
    const Graphic g = withExtras(int(state.range(0)));
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << g;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        Graphic back;
        QDataStream in(data);
        in >> back;
        benchmark::DoNotOptimize(back.points.data());
        bytes += data.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GraphicRead)->Arg(100000)->Unit(benchmark::kMillisecond);

// 10k span picks on a graphic of 10k spans.
void BM_HitTestSpan(benchmark::State& state)
{
    const Graphic g = rings(int(state.range(0)));
    // A fixed seed repeats the same probes on each run with a given standard library, so timings
    // stay comparable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(g.bounds.x1, g.bounds.x2);
    std::uniform_real_distribution<double> uy(g.bounds.y1, g.bounds.y2);
    std::vector<point_d> probes;
    for (int i = 0; i < 10000; ++i)
        probes.emplace_back(ux(rng), uy(rng));
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (const point_d& p : probes) {
            std::uint32_t span = 0;
            std::uint32_t segment = 0;
            hits += GraphicsUtilities::hitTestSpan(&g, 0.5, p, &span, &segment, nullptr, nullptr);
        }
    }
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * std::int64_t(probes.size()));
}
BENCHMARK(BM_HitTestSpan)->Arg(10000)->Unit(benchmark::kMillisecond);

// Same scheme as the span pick with a tenth of the probes per round, so compare the two by items
// per second and not by time per round.
void BM_GraphicContainsPoint(benchmark::State& state)
{
    const Graphic g = rings(int(state.range(0)));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> ux(g.bounds.x1, g.bounds.x2);
    std::uniform_real_distribution<double> uy(g.bounds.y1, g.bounds.y2);
    std::vector<point_d> probes;
    for (int i = 0; i < 1000; ++i)
        probes.emplace_back(ux(rng), uy(rng));
    for (auto _ : state)
        for (const point_d& p : probes)
            benchmark::DoNotOptimize(GraphicsUtilities::graphicContainsPoint(&g, p, 0.5, false));
    state.SetItemsProcessed(state.iterations() * std::int64_t(probes.size()));
}
BENCHMARK(BM_GraphicContainsPoint)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_graphic_record
