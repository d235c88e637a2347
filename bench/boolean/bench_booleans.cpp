// Boolean operations on whole graphics: two overlapping wavy outlines of
// 1000 cubic spans each, two curved stars of 200 cubic spans each, and a
// running union over 100 overlapping circles (the way the boolean node folds
// its inputs); plus the self-intersection of a looping curve.

#include "boolean_shapes.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_booleans {

using krel::Graphic;
using krel::GraphicBooleaner;

void runBoolean(benchmark::State& state, const Graphic& a, const Graphic& b, GraphicBooleaner::BooleanMode mode)
{
    std::size_t crossings = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        Graphic result = a;
        GraphicBooleaner op(&result, const_cast<Graphic*>(&b), mode);
        crossings = op.intersections.size();
        points = result.points.size();
        benchmark::DoNotOptimize(result.points.data());
    }
    state.counters["crossings"] = double(crossings);
    state.counters["result points"] = double(points);
}

void BM_Wavy1000(benchmark::State& state)
{
    static const Graphic a = bench_shapes::toGraphic(bench_shapes::wavy(0, 0, 1000, 0.0));
    static const Graphic b = bench_shapes::toGraphic(bench_shapes::wavy(3, 2, 1000, M_PI / 2));
    runBoolean(state, a, b, GraphicBooleaner::BooleanMode(state.range(0)));
}
BENCHMARK(BM_Wavy1000)
    ->ArgName("mode")
    ->Arg(GraphicBooleaner::Union)
    ->Arg(GraphicBooleaner::IntersectionRemove)
    ->Unit(benchmark::kMillisecond);

// The same outlines with 200 spans each (25 ripples, so still 50 crossings).
void BM_Wavy200(benchmark::State& state)
{
    static const Graphic a = bench_shapes::toGraphic(bench_shapes::wavy(0, 0, 200, 0.0));
    static const Graphic b = bench_shapes::toGraphic(bench_shapes::wavy(3, 2, 200, M_PI / 2));
    runBoolean(state, a, b, GraphicBooleaner::BooleanMode(state.range(0)));
}
BENCHMARK(BM_Wavy200)
    ->ArgName("mode")
    ->Arg(GraphicBooleaner::Union)
    ->Arg(GraphicBooleaner::IntersectionRemove)
    ->Unit(benchmark::kMillisecond);

void BM_Star200(benchmark::State& state)
{
    static const Graphic a = bench_shapes::toGraphic(bench_shapes::star(0, 0, 200));
    static const Graphic b = bench_shapes::toGraphic(bench_shapes::star(150, 60, 200));
    runBoolean(state, a, b, GraphicBooleaner::BooleanMode(state.range(0)));
}
BENCHMARK(BM_Star200)
    ->ArgName("mode")
    ->Arg(GraphicBooleaner::Union)
    ->Arg(GraphicBooleaner::SubtractAMinusB)
    ->Arg(GraphicBooleaner::IntersectionRemove)
    ->Unit(benchmark::kMillisecond);

// The 100 circles united one after the other into a running result.
void BM_Union100Shapes(benchmark::State& state)
{
    std::vector<Graphic> shapes;
    for (const bench_shapes::Outline& o : bench_shapes::circleGrid())
        shapes.push_back(bench_shapes::toGraphic(o));
    std::size_t points = 0;
    for (auto _ : state) {
        Graphic result;
        for (Graphic& s : shapes)
            GraphicBooleaner op(&result, &s, GraphicBooleaner::Union);
        points = result.points.size();
        benchmark::DoNotOptimize(result.points.data());
    }
    state.counters["result points"] = double(points);
}
BENCHMARK(BM_Union100Shapes)->Unit(benchmark::kMillisecond);

// A curve winding around itself: a rose of 400 cubic spans.
void BM_SelfIntersectRose(benchmark::State& state)
{
    std::vector<double> radii(400);
    for (std::size_t i = 0; i < radii.size(); ++i)
        radii[i] = 300.0 * std::cos(7.0 * double(i) * 2.0 * M_PI / double(radii.size())) + 20.0;
    const Graphic rose = bench_shapes::toGraphic(bench_shapes::polarOutline(0, 0, radii));
    std::size_t crossings = 0;
    for (auto _ : state) {
        Graphic g = rose;
        krel::GraphicSelfIntersector op(&g);
        crossings = op.crossings.size();
    }
    state.counters["crossings"] = double(crossings);
}
BENCHMARK(BM_SelfIntersectRose)->Unit(benchmark::kMillisecond);

// A regular star polygon {n/k} with k = (n - 1) / 2, drawn as one closed
// outline of straight spans: each span crosses 2 (k - 1) others, n (k - 1)
// crossings in all (about 1,000, 3,400, 9,500, 38,000 and 153,000 for the rows
// below): a growth row for cutting, splitting the outline at every new
// point and merging the pairs of points each crossing leaves.
Graphic starPolygon(int n)
{
    const int k = (n - 1) / 2;
    Graphic g;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * double(i) * double(k) / double(n);
        g.addPoint(krel::point_d(300.0 * std::cos(a), 300.0 * std::sin(a)));
    }
    std::vector<krel::Span> spans;
    for (int i = 0; i < n; ++i) {
        const unsigned a = unsigned(i);
        const unsigned b = unsigned((i + 1) % n);
        spans.emplace_back(a, a, b, g.points[a], g.points[b]);
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

void BM_SelfIntersectStar(benchmark::State& state)
{
    const Graphic star = starPolygon(int(state.range(0)));
    std::size_t crossings = 0;
    for (auto _ : state) {
        Graphic g = star;
        krel::GraphicSelfIntersector op(&g);
        crossings = op.crossings.size() / 2;
    }
    state.counters["crossings"] = double(crossings);
}
// Points of the star (prime, so it is one outline).
BENCHMARK(BM_SelfIntersectStar)->Arg(47)->Arg(83)->Arg(139)->Arg(277)->Arg(555)->Unit(benchmark::kMillisecond);

} // namespace bench_booleans
