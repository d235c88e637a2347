// Boolean operations on whole graphics: two overlapping curved outlines of
// 1000 cubic spans each, two curved stars of 200 cubic spans each, and a
// running union over 100 overlapping circles (the way the boolean node folds
// its inputs); plus the self-intersection of a looping curve.

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using krel::Graphic;
using krel::GraphicBooleaner;
using krel::point_d;
using krel::Span;
using krel::vector_d;

// A closed outline of cubic spans through points at the given polar radii;
// each control point lies a third of the way to the neighbour along the
// circle's tangent, so the edges bulge smoothly.
Graphic polarOutline(double cx, double cy, const std::vector<double>& radii)
{
    Graphic g;
    const std::size_t n = radii.size();
    const double step = 2.0 * M_PI / double(n);
    std::vector<point_d> p(n);
    std::vector<vector_d> tangent(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = step * double(i);
        p[i] = point_d(cx + radii[i] * std::cos(a), cy + radii[i] * std::sin(a));
        const double h = radii[i] * step / 3.0;
        tangent[i] = vector_d(-std::sin(a) * h, std::cos(a) * h);
        g.addPoint(p[i]);
    }
    std::vector<Span> spans;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        spans.push_back(Span(unsigned(i), unsigned(i), unsigned(j), p[i], tangent[i],
                             vector_d(-tangent[j].x, -tangent[j].y), p[j]));
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// A wavy circle: the radius ripples 25 times around. Two of them a quarter
// ripple out of phase cross 50 times.
Graphic wavy(double cx, double cy, std::size_t n, double phase)
{
    std::vector<double> radii(n);
    for (std::size_t i = 0; i < n; ++i)
        radii[i] = 400.0 + 12.0 * std::sin(double(i) * 2.0 * M_PI * 25.0 / double(n) + phase);
    return polarOutline(cx, cy, radii);
}

Graphic star(double cx, double cy, std::size_t spans)
{
    std::vector<double> radii(spans);
    for (std::size_t i = 0; i < spans; ++i)
        radii[i] = i % 2 ? 260.0 : 400.0;
    return polarOutline(cx, cy, radii);
}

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
    static const Graphic a = wavy(0, 0, 1000, 0.0);
    static const Graphic b = wavy(3, 2, 1000, M_PI / 2);
    runBoolean(state, a, b, GraphicBooleaner::BooleanMode(state.range(0)));
}
BENCHMARK(BM_Wavy1000)
    ->ArgName("mode")
    ->Arg(GraphicBooleaner::Union)
    ->Arg(GraphicBooleaner::IntersectionRemove)
    ->Unit(benchmark::kMillisecond);

void BM_Star200(benchmark::State& state)
{
    static const Graphic a = star(0, 0, 200);
    static const Graphic b = star(150, 60, 200);
    runBoolean(state, a, b, GraphicBooleaner::BooleanMode(state.range(0)));
}
BENCHMARK(BM_Star200)
    ->ArgName("mode")
    ->Arg(GraphicBooleaner::Union)
    ->Arg(GraphicBooleaner::SubtractAMinusB)
    ->Arg(GraphicBooleaner::IntersectionRemove)
    ->Unit(benchmark::kMillisecond);

// 100 circles on a 10 x 10 grid, each overlapping its neighbours, united one
// after the other into a running result.
void BM_Union100Shapes(benchmark::State& state)
{
    std::vector<Graphic> shapes;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            shapes.push_back(polarOutline(x * 30.0, y * 30.0 + (x % 2) * 7.0, std::vector<double>(8, 20.0)));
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
    const Graphic rose = polarOutline(0, 0, radii);
    std::size_t crossings = 0;
    for (auto _ : state) {
        Graphic g = rose;
        krel::GraphicSelfIntersector op(&g);
        crossings = op.crossings.size();
    }
    state.counters["crossings"] = double(crossings);
}
BENCHMARK(BM_SelfIntersectRose)->Unit(benchmark::kMillisecond);

} // namespace
