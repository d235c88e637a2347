/*
 * Measures how long two strokers take to outline the same long curve, and reports the vertices
 * produced. A wavy open chain of cubic spans becomes one segment, a path visits that segment
 * twice, and a fresh stroker with a shared set of stroke settings turns the path into an outline
 * in each iteration. ComplexStroker also runs with a thickness that varies by point, while Stroker
 * runs at constant width only.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/stroke/complex_stroker.h"
#include "kernel/stroke/stroker.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace bench_stroke {

using namespace krel;

// An open wavy chain of `count` cubic spans, with a "thickness" point
// variable that swells and shrinks along it when `variable` is set.
Graphic wavyGraphic(int count, bool variable)
{
    Graphic g;
    std::vector<Span> spans;
    point_d from(0, 0);
    g.addPoint(from);
    for (int i = 0; i < count; ++i) {
        const point_d to(10.0 * (i + 1), 8.0 * std::sin(0.37 * (i + 1)));
        const std::uint32_t end = g.addPoint(to);
        // Point 0 is added before the loop, so span i runs from point i to point i + 1, and 3
        // spans have 4 points. The handle arriving at a point is the exact opposite of the one
        // leaving it, which keeps the joints smooth.
        spans.emplace_back(std::uint32_t(i), std::uint32_t(i), end, from, vector_d(3.0, 4.0 * std::cos(0.37 * i)),
                           vector_d(-3.0, -4.0 * std::cos(0.37 * (i + 1))), to);
        from = to;
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.segments.back().recalculate();
    if (variable) {
        DoubleVariable* thickness = g.createVariable<double>("thickness", PointComponent, 1.0);
        // Sized once all points exist, one item per point; the values stay between 0.5 and 1.5.
        thickness->items.resize(g.points.size());
        for (std::size_t i = 0; i < thickness->items.size(); ++i)
            thickness->items[i] = 1.0 + 0.5 * std::sin(0.05 * double(i));
    }
    return g;
}

Path thereAndBack(Graphic& g)
{
    Path p(&g);
    p.addIndex(0, false, true);
    p.addIndex(0, true, false);
    return p;
}

Stroke benchStroke()
{
    Stroke s;
    s.setThickness(3.0);
    s.setDecorations(2u | (2u << 4) | (1u << 8)); // round caps, round outer, bevel inner
    return s;
}

void BM_ComplexStroker(benchmark::State& state)
{
    Graphic g = wavyGraphic(int(state.range(0)), state.range(1) != 0);
    const Path p = thereAndBack(g);
    std::size_t vertices = 0;
    for (auto _ : state) {
        ComplexStroker s;
        // Variables and stroke are in place before setPath(), and the vertices are read straight
        // after it.
        s.loadVariablesFromGraphic(&g);
        s.stroke = benchStroke();
        s.setPath(p, trans_affine());
        vertices = s.path.total_vertices();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
}
// Arguments: spans, variable width (0 constant, 1 "thickness" variable).
BENCHMARK(BM_ComplexStroker)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_Stroker(benchmark::State& state)
{
    // Constant width, so this row compares with the {10000, 0} row of ComplexStroker.
    Graphic g = wavyGraphic(int(state.range(0)), false);
    const Path p = thereAndBack(g);
    std::size_t vertices = 0;
    for (auto _ : state) {
        Stroker s;
        s.stroke = benchStroke();
        s.setPath(p, trans_affine());
        vertices = s.path.total_vertices();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_Stroker)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_stroke
