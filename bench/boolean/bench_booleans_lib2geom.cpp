// The same booleans on the same shapes with lib2geom, built only when
// Debian's lib2geom-dev is installed, so one run gives both figures.

#ifdef KREL_HAVE_LIB2GEOM

#include "boolean_shapes.h"

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>

#include <benchmark/benchmark.h>

#include <exception>

namespace bench_booleans_lib2geom {

Geom::PathVector toPathVector(const bench_shapes::Outline& outline)
{
    auto point = [](const krel::point_d& p) { return Geom::Point(p.x, p.y); };
    Geom::Path path(point(outline.front().p0));
    for (const bench_shapes::Cubic& c : outline)
        path.appendNew<Geom::CubicBezier>(point(c.p1), point(c.p2), point(c.p3));
    path.close();
    return Geom::PathVector(path);
}

enum Operation { Union, AMinusB, Intersection };

void run(benchmark::State& state, const Geom::PathVector& a, const Geom::PathVector& b)
{
    std::size_t curves = 0;
    try {
        for (auto _ : state) {
            Geom::PathIntersectionGraph graph(a, b);
            Geom::PathVector result;
            switch (state.range(0)) {
            case Union:
                result = graph.getUnion();
                break;
            case AMinusB:
                result = graph.getAminusB();
                break;
            default:
                result = graph.getIntersection();
                break;
            }
            curves = result.curveCount();
            benchmark::DoNotOptimize(curves);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["result curves"] = double(curves);
}

void BM_Lib2geomWavy1000(benchmark::State& state)
{
    static const Geom::PathVector a = toPathVector(bench_shapes::wavy(0, 0, 1000, 0.0));
    static const Geom::PathVector b = toPathVector(bench_shapes::wavy(3, 2, 1000, M_PI / 2));
    run(state, a, b);
}
BENCHMARK(BM_Lib2geomWavy1000)->ArgName("op")->Arg(Union)->Arg(Intersection)->Unit(benchmark::kMillisecond);

void BM_Lib2geomWavy200(benchmark::State& state)
{
    static const Geom::PathVector a = toPathVector(bench_shapes::wavy(0, 0, 200, 0.0));
    static const Geom::PathVector b = toPathVector(bench_shapes::wavy(3, 2, 200, M_PI / 2));
    run(state, a, b);
}
BENCHMARK(BM_Lib2geomWavy200)->ArgName("op")->Arg(Union)->Arg(Intersection)->Unit(benchmark::kMillisecond);

void BM_Lib2geomStar200(benchmark::State& state)
{
    static const Geom::PathVector a = toPathVector(bench_shapes::star(0, 0, 200));
    static const Geom::PathVector b = toPathVector(bench_shapes::star(150, 60, 200));
    run(state, a, b);
}
BENCHMARK(BM_Lib2geomStar200)
    ->ArgName("op")
    ->Arg(Union)
    ->Arg(AMinusB)
    ->Arg(Intersection)
    ->Unit(benchmark::kMillisecond);

void BM_Lib2geomUnion100Shapes(benchmark::State& state)
{
    std::vector<Geom::PathVector> shapes;
    for (const bench_shapes::Outline& o : bench_shapes::circleGrid())
        shapes.push_back(toPathVector(o));
    std::size_t curves = 0;
    try {
        for (auto _ : state) {
            Geom::PathVector result;
            for (const Geom::PathVector& s : shapes) {
                if (result.empty()) {
                    result = s;
                    continue;
                }
                Geom::PathIntersectionGraph graph(result, s);
                result = graph.getUnion();
            }
            curves = result.curveCount();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["result curves"] = double(curves);
}
BENCHMARK(BM_Lib2geomUnion100Shapes)->Unit(benchmark::kMillisecond);

} // namespace bench_booleans_lib2geom

#endif
