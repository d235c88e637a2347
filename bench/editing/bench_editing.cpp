// Offsetting and chamfering a closed polygon of many corners, every span or
// corner selected: the cost a node pays on a large outline. Extruding every
// other span of such an outline and trimming many open polylines, at sizes
// growing tenfold, so that the cost growth can be read off directly.

#include "kernel/editing/graphic_chamfer.h"
#include "kernel/editing/graphic_extruder.h"
#include "kernel/editing/graphic_offsetter.h"
#include "kernel/editing/segment_trimmer.h"
#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_editing {

using namespace krel;

// A star-like closed polygon: corners alternate between two radii, so no
// two neighbouring spans are collinear.
Graphic polygon(int corners)
{
    Graphic g;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        const double r = (i % 2) ? 900.0 : 1000.0;
        g.addPoint(point_d(r * std::cos(a), r * std::sin(a)));
    }
    std::vector<Span> spans;
    for (int i = 0; i < corners; ++i) {
        const unsigned a = unsigned(i);
        const unsigned b = unsigned((i + 1) % corners);
        spans.emplace_back(a, a, b, g.points[a], g.points[b]);
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

GraphicMask all(Component c, const Graphic& g, unsigned count)
{
    GraphicMask m(c);
    m.maskMode = GraphicMask::CustomMask;
    m.maskForGraphic(g).setRange(0, count - 1, true);
    return m;
}

void offsetPolygon(benchmark::State& state)
{
    const int corners = int(state.range(0));
    const Graphic source = polygon(corners);
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g = source;
        state.ResumeTiming();
        GraphicOffsetter o(g);
        o.setMask(all(SpanComponent, g, unsigned(corners)));
        o.offset(2.0);
        g.recalculate();
        benchmark::DoNotOptimize(g.points.data());
    }
    state.SetItemsProcessed(state.iterations() * corners);
}
BENCHMARK(offsetPolygon)->Arg(10000)->Unit(benchmark::kMillisecond);

// A star-like closed outline of bulging cubic spans: every corner is sharp,
// so half of them take a straight end span, and each curve is cut into
// four by fixed subdivision before it is offset.
Graphic curvedPolygon(int corners)
{
    Graphic g;
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        const double r = (i % 2) ? 900.0 : 1000.0;
        g.addPoint(point_d(r * std::cos(a), r * std::sin(a)));
    }
    std::vector<Span> spans;
    for (int i = 0; i < corners; ++i) {
        const unsigned a = unsigned(i);
        const unsigned b = unsigned((i + 1) % corners);
        const point_d p = g.points[a];
        const point_d q = g.points[b];
        const vector_d bulge((q.y - p.y) * 0.3, (p.x - q.x) * 0.3);
        spans.emplace_back(a, a, b, p, vector_d((q.x - p.x) / 3.0 + bulge.x, (q.y - p.y) / 3.0 + bulge.y),
                           vector_d((p.x - q.x) / 3.0 + bulge.x, (p.y - q.y) / 3.0 + bulge.y), q);
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

void offsetCurvedPolygon(benchmark::State& state)
{
    const int corners = int(state.range(0));
    const Graphic source = curvedPolygon(corners);
    std::size_t spans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g = source;
        state.ResumeTiming();
        GraphicOffsetter o(g);
        o.setMask(all(SpanComponent, g, unsigned(corners)));
        o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
        o.setSubdivisions(4);
        o.offset(2.0);
        g.recalculate();
        spans = std::size_t(g.spanCount);
        benchmark::DoNotOptimize(g.points.data());
    }
    state.counters["spans"] = double(spans);
    state.SetItemsProcessed(state.iterations() * corners);
}
// Corners; the rows grow tenfold so the cost growth of the cuts can be read
// off directly.
BENCHMARK(offsetCurvedPolygon)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void chamferPolygonShaped(benchmark::State& state, bool keep, std::int32_t mode)
{
    const int corners = int(state.range(0));
    const Graphic source = polygon(corners);
    auto chamferAll = [&](Graphic& g) {
        GraphicChamfer c(g);
        c.amountMode = 1;
        c.keepPoints = keep;
        c.mode = mode;
        GraphicMask result;
        c.chamfer(all(PointComponent, g, unsigned(corners)), 5.0, &result);
        benchmark::DoNotOptimize(result.masks.data());
    };
    // One call untimed: the largest rows run one or two timed calls, which
    // would otherwise time the process's first touch of their memory where
    // the smaller rows' many calls time it warm.
    {
        Graphic g = source;
        chamferAll(g);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g = source;
        state.ResumeTiming();
        chamferAll(g);
    }
    state.SetItemsProcessed(state.iterations() * corners);
}

void chamferPolygon(benchmark::State& state)
{
    chamferPolygonShaped(state, state.range(1) != 0, GraphicChamfer::Straight);
}
// Arguments: corners, keep the corner points. The rows grow tenfold so the
// cost growth can be read off directly.
BENCHMARK(chamferPolygon)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// Every corner dissolved and replaced by two circular arcs, which adds a
// point in the middle of each new span.
void chamferPolygonArcs(benchmark::State& state)
{
    chamferPolygonShaped(state, false, GraphicChamfer::Arc);
}
BENCHMARK(chamferPolygonArcs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every other span of the outline selected, so that every run is split off
// at both ends. Arguments: spans, keep the source.
void extrudeOutline(benchmark::State& state)
{
    const int corners = int(state.range(0));
    const bool keep = state.range(1) != 0;
    const Graphic source = polygon(corners);
    GraphicMask mask(SpanComponent);
    mask.maskMode = GraphicMask::CustomMask;
    // Built block by block: selecting the spans one at a time costs more
    // than the extrusion.
    ComponentMask& spans = mask.maskForGraphic(source);
    for (int i = 0; i < corners; i += 2)
        spans.blocks.emplace_back(unsigned(i), unsigned(i));
    spans.lowerBound = 0;
    spans.upperBound = unsigned(corners - 1);
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g = source;
        GraphicMask m = mask;
        state.ResumeTiming();
        GraphicExtruder e;
        GraphicMask result = e.extrudeSpansAlongNormal(m, &g, 5.0, keep, true);
        benchmark::DoNotOptimize(result.masks.data());
    }
    state.SetItemsProcessed(state.iterations() * corners);
}
BENCHMARK(extrudeOutline)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({3000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Open polylines of four straight spans each, their points numbered along
// them, all trimmed by one window.
Graphic polylines(int count)
{
    Graphic g;
    for (int i = 0; i < count; ++i) {
        const unsigned base = unsigned(g.points.size());
        for (int k = 0; k < 5; ++k)
            g.addPoint(point_d(10.0 * k, 3.0 * i + (k % 2)));
        std::vector<Span> spans;
        for (unsigned k = 0; k < 4; ++k)
            spans.emplace_back(k, base + k, base + k + 1, g.points[base + k], g.points[base + k + 1]);
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

// Arguments: segments, the window in percent of each segment's length
// (10: cuts inside the end spans; 30: cuts in the second and third spans,
// so that the points of the cut parts are removed as well).
void trimPolylines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const double lo = double(state.range(1)) / 100.0;
    const Graphic source = polylines(count);
    std::vector<std::uint32_t> listed(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        listed[std::size_t(i)] = std::uint32_t(i);
    for (auto _ : state) {
        state.PauseTiming();
        Graphic g = source;
        state.ResumeTiming();
        SegmentTrimmer t(&g);
        t.trimSegments(listed, lo, 1.0 - lo);
        benchmark::DoNotOptimize(g.points.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(trimPolylines)
    ->Args({1000, 10})
    ->Args({10000, 10})
    ->Args({100000, 10})
    ->Args({1000, 30})
    ->Args({3000, 30})
    ->Args({10000, 30})
    ->Args({100000, 30})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_editing
