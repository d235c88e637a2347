// intersectionsWithBezierCurve over 1000 x 1000 scattered curve pairs (most
// pairs rejected by their rectangles), and over 1000 x 100 pairs of two
// families that cross everywhere (every pair searched in full; kept smaller
// so that the smoke run stays short).

#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace bench_curve_intersections {

// Curves per family. The crossing benchmark pairs Count curves with only CrossingCount others,
// which makes 100,000 pairs instead of 1,000,000.
constexpr int Count = 1000;
constexpr int CrossingCount = 100;

using Curves = std::vector<std::unique_ptr<krel::FBBezierCurve>>;

// Short curves strewn over a square. The control points lie within 40 units of the start in x and
// y, and so does the curve, which keeps its rectangle small and most pairs apart. A fixed seed
// keeps the shapes the same between runs.
Curves scattered(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    std::uniform_real_distribution<double> off(-40.0, 40.0);
    Curves curves;
    for (int i = 0; i < Count; ++i) {
        const krel::point_d p(pos(rng), pos(rng));
        curves.push_back(std::make_unique<krel::FBBezierCurve>(
            p, krel::point_d(p.x + off(rng), p.y + off(rng)), krel::point_d(p.x + off(rng), p.y + off(rng)),
            krel::point_d(p.x + off(rng), p.y + off(rng))));
    }
    return curves;
}

// Gentle waves across the whole square, horizontal or vertical.
Curves waves(bool vertical, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> bend(-30.0, 30.0);
    Curves curves;
    for (int i = 0; i < count; ++i) {
        // Spreads the curves from 100 up to just below 900: with a count of 100 the last lies at
        // 892. A bend of at most 30 keeps them inside the square, so each horizontal wave crosses
        // each vertical one.
        const double c = 100.0 + 800.0 * i / count;
        auto at = [vertical](double along, double across) {
            return vertical ? krel::point_d(across, along) : krel::point_d(along, across);
        };
        curves.push_back(std::make_unique<krel::FBBezierCurve>(at(0, c), at(300, c + bend(rng)), at(700, c + bend(rng)),
                                                               at(1000, c)));
    }
    return curves;
}

// Tests each curve of a against each of b and returns the number of intersections reported. The
// callback owns the object it receives, so it deletes it after counting.
size_t intersectAll(Curves& a, Curves& b)
{
    size_t found = 0;
    const krel::FBCurveIntersectionBlock collect = [&found](krel::FBBezierIntersection* i, bool*) {
        ++found;
        delete i;
    };
    for (auto& us : a)
        for (auto& them : b)
            us->intersectionsWithBezierCurve(them.get(), nullptr, collect);
    return found;
}

void BM_IntersectScattered(benchmark::State& state)
{
    Curves a = scattered(1);
    Curves b = scattered(2);
    size_t found = 0;
    for (auto _ : state)
        found = intersectAll(a, b);
    state.counters["intersections"] = double(found);
    // One pass handles 1000 x 1000 pairs, so the item rate reads as curve pairs per second, not
    // intersections.
    state.SetItemsProcessed(state.iterations() * Count * Count);
}
BENCHMARK(BM_IntersectScattered)->Unit(benchmark::kMillisecond);

void BM_IntersectCrossingFamilies(benchmark::State& state)
{
    // Different seeds give the two families different bends.
    Curves a = waves(false, Count, 3);
    Curves b = waves(true, CrossingCount, 4);
    size_t found = 0;
    for (auto _ : state)
        found = intersectAll(a, b);
    state.counters["intersections"] = double(found);
    state.SetItemsProcessed(state.iterations() * Count * CrossingCount);
}
BENCHMARK(BM_IntersectCrossingFamilies)->Unit(benchmark::kMillisecond);

} // namespace bench_curve_intersections
