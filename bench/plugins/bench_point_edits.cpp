// The point edits on large selections: the weld of 1k, 10k and 100k
// selected points (its cell grouping beside the plain all-pairs pass it
// must agree with), subdivide of 10k spans with count 3, and the insert
// point node cutting 10k selected spans. Each node is re-evaluated in a
// graph behind a static vector node, as the application replays it.

#include "bench/plugins/edit_chain.h"
#include "bench/studio/bench_application.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/subdivide_node.h"
#include "plugins/shapes/edits/weld_points_node.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/source_nodes.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace bench_point_edits {

using namespace krel;
using namespace krel::shapes;

// Free points scattered so that about one in thirty has a neighbour within
// the weld distance 0.5: the grouping meets few pairs, as in a drawing
// whose near-coincident ends are being cleaned up.
std::vector<point_d> scattered(int n)
{
    std::mt19937 random(7);
    const double side = std::sqrt(double(n)) * 5.0;
    std::uniform_real_distribution<double> coordinate(0.0, side);
    std::vector<point_d> points;
    points.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        points.emplace_back(coordinate(random), coordinate(random));
    return points;
}

// One open path of `spans` lines.
Graphic longPath(int spans)
{
    Graphic g;
    std::vector<Span> list;
    list.reserve(std::size_t(spans));
    for (int i = 0; i <= spans; ++i)
        g.addPoint(point_d(i * 3.0, (i % 2) * 2.0));
    for (std::uint32_t i = 0; i < std::uint32_t(spans); ++i)
        list.emplace_back(i, i, i + 1, g.points[i], g.points[i + 1]);
    g.createSegment(std::move(list));
    g.recalculate();
    return g;
}

void BM_WeldPoints(benchmark::State& state)
{
    const int n = int(state.range(0));
    Graphic input;
    input.addPoints(scattered(n));
    input.recalculate();
    krel::bench::EditChain edit(input, new WeldPointsNode(), PointComponent);
    double d = 0.5;
    for (auto _ : state) {
        // Two distances in turn, so every pass evaluates again.
        d = d == 0.5 ? 0.5000001 : 0.5;
        edit.node->setParameterValue(WeldPointsNode::DistanceParameter, d);
        test::runGraphPass(edit.cache.get());
    }
    const Graphic* out = edit.output();
    if (!out || out->points.size() >= std::size_t(n))
        state.SkipWithError("nothing was welded");
    else
        state.counters["points_left"] = double(out->points.size());
}
BENCHMARK(BM_WeldPoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::vector<WeldData> weldRecords(int n)
{
    std::vector<WeldData> records;
    std::uint32_t i = 0;
    for (const point_d& p : scattered(n)) {
        WeldData r;
        r.position = p;
        r.positionSum = p;
        r.pointIndex = i++;
        records.push_back(r);
    }
    return records;
}

// The grouping alone, by cells.
void BM_WeldGroupingByCells(benchmark::State& state)
{
    const std::vector<WeldData> records = weldRecords(int(state.range(0)));
    for (auto _ : state) {
        std::vector<WeldData> r = records;
        WeldPointsNode::group(r, 0.5);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_WeldGroupingByCells)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The grouping as a plain pass of every leader over every record: the
// reference the cells must agree with, for the ratio.
void BM_WeldGroupingAllPairs(benchmark::State& state)
{
    const std::vector<WeldData> records = weldRecords(int(state.range(0)));
    for (auto _ : state) {
        std::vector<WeldData> r = records;
        for (WeldData& a : r) {
            if (a.welded)
                continue;
            for (WeldData& b : r) {
                const double dx = b.position.x - a.position.x;
                const double dy = b.position.y - a.position.y;
                if (!b.welded && b.pointIndex != a.pointIndex && dx * dx + dy * dy < 0.25) {
                    a.absorbed.push_back(b.pointIndex);
                    a.positionSum.x += b.position.x;
                    a.positionSum.y += b.position.y;
                    b.welded = true;
                }
            }
        }
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_WeldGroupingAllPairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Subdivide(benchmark::State& state)
{
    const int spans = int(state.range(0));
    krel::bench::EditChain edit(longPath(spans), new SubdivideNode(), SpanComponent);
    int count = 3;
    for (auto _ : state) {
        // The count is 3 on every measured pass; the flip to 4 and back
        // between passes is what makes the node evaluate again.
        edit.node->setParameterValue(SubdivideNode::CountParameter, count);
        test::runGraphPass(edit.cache.get());
        state.PauseTiming();
        edit.node->setParameterValue(SubdivideNode::CountParameter, 4);
        state.ResumeTiming();
        count = 3;
    }
    const Graphic* out = edit.output();
    if (!out || out->spanCount != std::uint64_t(spans) * 4u)
        state.SkipWithError("the spans were not cut");
}
BENCHMARK(BM_Subdivide)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertPoint(benchmark::State& state)
{
    const int spans = int(state.range(0));
    krel::bench::EditChain edit(longPath(spans), new InsertPointNode(), SpanComponent);
    double v = 50.0;
    for (auto _ : state) {
        v = v == 50.0 ? 40.0 : 50.0;
        edit.node->setParameterValue(InsertPointNode::PercentageParameter, v);
        test::runGraphPass(edit.cache.get());
    }
    const Graphic* out = edit.output();
    if (!out || out->spanCount != std::uint64_t(spans) * 2u)
        state.SkipWithError("the spans were not cut");
}
BENCHMARK(BM_InsertPoint)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace bench_point_edits
