// The same booleans on the same shapes with lib2geom, built only when
// Debian's lib2geom-dev is installed, so one run gives both figures.

#ifdef KREL_HAVE_LIB2GEOM

#include "boolean_shapes.h"

#include "kernel/boolean/graphic_booleaner.h"

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace bench_booleans_lib2geom {

// Chains the cubics into one closed path. Only the first piece's p0 is read and each later piece
// starts where the one before it ended, so the outline must not be empty and its pieces must join
// end to end.
Geom::PathVector toPathVector(const bench_shapes::Outline& outline)
{
    auto point = [](const krel::point_d& p) { return Geom::Point(p.x, p.y); };
    Geom::Path path(point(outline.front().p0));
    for (const bench_shapes::Cubic& c : outline)
        path.appendNew<Geom::CubicBezier>(point(c.p1), point(c.p2), point(c.p3));
    // The outlines used here already end at their start point, so closing marks the path as closed
    // without adding a visible edge.
    path.close();
    return Geom::PathVector(path);
}

// The values travel through the benchmark arguments as integers: Arg(Intersection) arrives as 2 in
// state.range(0) and is matched against these names again.
enum Operation { Union, AMinusB, Intersection };

// Times one lib2geom operation, chosen by state.range(0); a value other than Union or AMinusB
// means intersection. The counter holds the curve count of the last pass.
void run(benchmark::State& state, const Geom::PathVector& a, const Geom::PathVector& b)
{
    std::size_t curves = 0;
    try {
        for (auto _ : state) {
            // Built anew in each pass, because the crossings are found while the graph is
            // constructed and that work belongs to the measured time.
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
        // Marks the row as failed with the exception's text; returning here keeps an incomplete
        // count out of the counters.
        state.SkipWithError(e.what());
        return;
    }
    state.counters["result curves"] = double(curves);
}

void BM_Lib2geomWavy1000(benchmark::State& state)
{
    // Static, because the benchmark library may call this function several times while it settles
    // the number of iterations; the outlines are then converted only once.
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

// Folds the circles into a running union: the result of one step is an operand of the next. The
// conversion to paths is done before the timed loop.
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
                // The first circle is copied as it is, since there is nothing yet to unite it
                // with. The 100 circles thus take 99 graphs, as long as no union comes out empty.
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

// The two libraries one operation each in turn, each timed on its own: on a
// machine busy with other work both see the same load, so the ratio of the
// medians holds where the separate figures above drift apart. Ratio below
// one: ours is faster.
enum PairedCase { PairedWavy200, PairedWavy1000, PairedStar200 };

// Takes the samples by value because nth_element reorders them. For an even count it returns the
// upper of the two middle values: {4, 1, 3, 2} gives index 2, which holds 3. No samples give 0.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// `warm`: one untimed pass of each first, so that a row of a single pass
// is timed warm.
void pairedRatio(benchmark::State& state, const bench_shapes::Outline& oa, const bench_shapes::Outline& ob,
                 Operation operation, bool warm = false)
{
    // Both libraries get their operands from the same two outlines, converted here so that the
    // conversion is in neither time.
    const krel::Graphic a = bench_shapes::toGraphic(oa);
    const krel::Graphic b = bench_shapes::toGraphic(ob);
    const Geom::PathVector ga = toPathVector(oa);
    const Geom::PathVector gb = toPathVector(ob);
    // Picks our mode for the same operation, so that both halves of a pass compute the same thing;
    // whatever is neither Union nor AMinusB becomes an intersection, as in the lib2geom half
    // below.
    const krel::GraphicBooleaner::BooleanMode mode = operation == Union ? krel::GraphicBooleaner::Union
        : operation == AMinusB                                        ? krel::GraphicBooleaner::SubtractAMinusB
                                                                      : krel::GraphicBooleaner::IntersectionRemove;
    std::vector<double> ours;
    std::vector<double> theirs;
    using Clock = std::chrono::steady_clock;
    try {
        // Runs before the first time stamp, so it adds no sample. The lib2geom half takes the
        // union whatever the operation is; the one caller that asks for a warm start passes Union.
        if (warm) {
            krel::Graphic result = a;
            krel::GraphicBooleaner op(&result, const_cast<krel::Graphic*>(&b), mode);
            Geom::PathIntersectionGraph graph(ga, gb);
            benchmark::DoNotOptimize(graph.getUnion().curveCount());
        }
        for (auto _ : state) {
            // Three stamps split a pass: t0 to t1 is our time, t1 to t2 is lib2geom's. A steady
            // clock keeps the differences free of changes to the system time.
            const Clock::time_point t0 = Clock::now();
            {
                // The result replaces the first operand, so a is copied in each pass and the copy
                // counts as our time. b is handed over without a copy, so equal work in each pass
                // relies on it staying unchanged.
                krel::Graphic result = a;
                krel::GraphicBooleaner op(&result, const_cast<krel::Graphic*>(&b), mode);
                benchmark::DoNotOptimize(result.points.data());
            }
            // Taken after the inner block has closed, so destroying our objects counts as our
            // time; t2 does the same for lib2geom's.
            const Clock::time_point t1 = Clock::now();
            {
                Geom::PathIntersectionGraph graph(ga, gb);
                Geom::PathVector result = operation == Union ? graph.getUnion()
                    : operation == AMinusB                   ? graph.getAminusB()
                                                             : graph.getIntersection();
                benchmark::DoNotOptimize(result.curveCount());
            }
            const Clock::time_point t2 = Clock::now();
            // Stored after the last stamp, so growing the vectors falls into neither sample. The
            // row's own time column still covers both libraries together; the separate figures are
            // in the counters.
            ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double mine = medianOf(ours);
    const double other = medianOf(theirs);
    state.counters["ours ms"] = mine;
    state.counters["lib2geom ms"] = other;
    // For example, 2 ms against 8 ms gives 0.25. Without a lib2geom time above zero the ratio is
    // reported as 0 instead of dividing by zero.
    state.counters["ratio"] = other > 0.0 ? mine / other : 0.0;
}

void BM_PairedRatio(benchmark::State& state)
{
    // The first argument is the pair of shapes, the second the operation: {PairedStar200, AMinusB}
    // arrives as 2 and 1. Reordering either enum changes the numbers shown in the row names.
    const auto which = PairedCase(state.range(0));
    bench_shapes::Outline oa;
    bench_shapes::Outline ob;
    if (which == PairedStar200) {
        oa = bench_shapes::star(0, 0, 200);
        ob = bench_shapes::star(150, 60, 200);
    } else {
        const std::size_t n = which == PairedWavy200 ? 200 : 1000;
        oa = bench_shapes::wavy(0, 0, n, 0.0);
        ob = bench_shapes::wavy(3, 2, n, M_PI / 2);
    }
    pairedRatio(state, oa, ob, Operation(state.range(1)));
}
BENCHMARK(BM_PairedRatio)
    ->ArgNames({"case", "op"})
    ->Args({PairedWavy200, Union})
    ->Args({PairedWavy200, Intersection})
    ->Args({PairedWavy1000, Union})
    ->Args({PairedWavy1000, Intersection})
    ->Args({PairedStar200, Union})
    ->Args({PairedStar200, AMinusB})
    ->Args({PairedStar200, Intersection})
    ->Unit(benchmark::kMillisecond);

// The union of two wavy outlines of `range(0)` cubics each (still 50
// crossings): the growth of the boolean's own steps, beside lib2geom's in
// the same run.
void BM_PairedWavyGrowth(benchmark::State& state)
{
    const std::size_t n = std::size_t(state.range(0));
    pairedRatio(state, bench_shapes::wavy(0, 0, n, 0.0), bench_shapes::wavy(3, 2, n, M_PI / 2), Union, true);
}
// The counts double from row to row, so a step with linear cost takes about twice as long in the
// next row and a quadratic one about four times.
BENCHMARK(BM_PairedWavyGrowth)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Compares the whole fold over the circles instead of a single operation: one sample is the time a
// library needs to unite them all, starting from an empty result.
void BM_PairedRatioUnion100Shapes(benchmark::State& state)
{
    std::vector<krel::Graphic> shapes;
    std::vector<Geom::PathVector> paths;
    for (const bench_shapes::Outline& o : bench_shapes::circleGrid()) {
        shapes.push_back(bench_shapes::toGraphic(o));
        paths.push_back(toPathVector(o));
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    using Clock = std::chrono::steady_clock;
    try {
        for (auto _ : state) {
            const Clock::time_point t0 = Clock::now();
            {
                krel::Graphic result;
                // The circles are reused by later passes without a copy, while the running result
                // starts empty in each pass.
                for (krel::Graphic& s : shapes)
                    krel::GraphicBooleaner op(&result, &s, krel::GraphicBooleaner::Union);
                benchmark::DoNotOptimize(result.points.data());
            }
            const Clock::time_point t1 = Clock::now();
            {
                Geom::PathVector result;
                for (const Geom::PathVector& s : paths) {
                    // Same start as in the unpaired union row, so both rows measure the same
                    // lib2geom work.
                    if (result.empty()) {
                        result = s;
                        continue;
                    }
                    Geom::PathIntersectionGraph graph(result, s);
                    result = graph.getUnion();
                }
                benchmark::DoNotOptimize(result.curveCount());
            }
            const Clock::time_point t2 = Clock::now();
            ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double mine = medianOf(ours);
    const double other = medianOf(theirs);
    state.counters["ours ms"] = mine;
    state.counters["lib2geom ms"] = other;
    state.counters["ratio"] = other > 0.0 ? mine / other : 0.0;
}
BENCHMARK(BM_PairedRatioUnion100Shapes)->Unit(benchmark::kMillisecond);

} // namespace bench_booleans_lib2geom

#endif
