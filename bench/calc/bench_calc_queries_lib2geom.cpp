// The point-on-path benchmark's peer: the same 10,000 cubic arcs as one
// lib2geom path, its arc-length parametrisation built and evaluated at the
// same 100 fractions of the length, with and without building the
// parametrisation. Built only with lib2geom installed.

#ifdef KREL_HAVE_LIB2GEOM

#include "bench/calc/bench_calc_paths.h"

#include <2geom/bezier-curve.h>
#include <2geom/path.h>
#include <2geom/sbasis-geometric.h>

#include <benchmark/benchmark.h>

namespace bench_calc_queries_lib2geom {

Geom::Path toPath(const std::vector<bench_calc_paths::Arc>& arcs)
{
    const auto point = [](const krel::point_d& p) { return Geom::Point(p.x, p.y); };
    Geom::Path path(point(arcs.front().p0));
    for (const bench_calc_paths::Arc& a : arcs)
        path.appendNew<Geom::CubicBezier>(point(a.p1), point(a.p2), point(a.p3));
    return path;
}

void BM_PointOnPathLib2geom(benchmark::State& state)
{
    const Geom::Path path = toPath(bench_calc_paths::waveArcs(bench_calc_paths::pathSpans()));
    const Geom::Piecewise<Geom::D2<Geom::SBasis>> pw = path.toPwSb();
    double sum = 0.0;
    for (auto _ : state) {
        const Geom::Piecewise<Geom::D2<Geom::SBasis>> uniform = Geom::arc_length_parametrization(pw, 3, 0.01);
        const double length = uniform.cuts.back();
        for (int i = 0; i < 100; ++i)
            sum += uniform.valueAt(length * (i + 0.5) / 100.0)[Geom::X];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["locations"] = 100;
}
BENCHMARK(BM_PointOnPathLib2geom)->Unit(benchmark::kMillisecond);

// The 100 look-ups alone on a parametrisation built once, beside the
// kernel's walk over lengths the graphic already holds.
void BM_PointOnPathLib2geomLookupsOnly(benchmark::State& state)
{
    const Geom::Path path = toPath(bench_calc_paths::waveArcs(bench_calc_paths::pathSpans()));
    const Geom::Piecewise<Geom::D2<Geom::SBasis>> uniform = Geom::arc_length_parametrization(path.toPwSb(), 3, 0.01);
    const double length = uniform.cuts.back();
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            sum += uniform.valueAt(length * (i + 0.5) / 100.0)[Geom::X];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["locations"] = 100;
}
BENCHMARK(BM_PointOnPathLib2geomLookupsOnly)->Unit(benchmark::kMillisecond);

} // namespace bench_calc_queries_lib2geom

#endif
