// The self-intersector gathers its crossings and cuts every span at all of
// its crossings in one pass. It must leave exactly the graphic (and the
// crossing list) that cutting one crossing at a time leaves: the reference
// below is the intersection as it cut and renumbered crossing by crossing.

#include "boolean_fixtures.h"

#include "kernel/boolean/boolean_support.h"
#include "kernel/boolean/graphic_self_intersector.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include "kernel/graphic/graphic_equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace graphic_self_intersector_cuts_test {

using namespace krel;
using namespace krel::test;
using Crossing = GraphicSelfIntersector::SpanCrossing;

std::uint64_t bits(double v)
{
    std::uint64_t out = 0;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

void cutOneAtATime(Graphic& g, std::vector<Crossing>& crossings);

// The intersection with each crossing cut at once and the graphic
// renumbered after it; returns the crossings as left.
std::vector<Crossing> intersectOneAtATime(Graphic& g)
{
    GraphicSelfIntersector op(nullptr);
    op.graphic = &g;
    g.reindexSpans();
    const bounds_d& b = g.selfBounds;
    const point_d origin = b.isValid() ? point_d(0.5 * (b.x1 + b.x2), 0.5 * (b.y1 + b.y2)) : point_d(0.0, 0.0);
    const double extent = b.isValid() ? std::max(b.x2 - b.x1, b.y2 - b.y1) : 0.0;
    const double scale = extent > 0.0 && std::isfinite(extent) ? 100.0 / extent : 1.0;
    std::int32_t number = 0;
    for (const Segment& s : g.segments) {
        for (const Span& span : s.spans) {
            op.curves.push_back(boolean_support::exactCurveFromSpan(span, origin, scale));
            op.curves.back().setSpanIndex(number++);
        }
    }
    op.findIntersections();
    op.graphic = nullptr;
    cutOneAtATime(g, op.crossings);
    return op.crossings;
}

// The cutting and splitting step, each crossing cut at once and the graphic
// renumbered after it.
void cutOneAtATime(Graphic& g, std::vector<Crossing>& crossings)
{
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& c) {
        if (a.spanIndex != c.spanIndex)
            return a.spanIndex > c.spanIndex;
        return boolean_support::descendingKey(a.parameter) > boolean_support::descendingKey(c.parameter);
    });
    std::vector<std::uint32_t> inserted;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const Crossing c = crossings[i];
        if (!(boolean_support::kLowestInsert < c.parameter && c.parameter < boolean_support::kHighestInsert))
            continue;
        Segment& segment = g.segmentForSpanIndex(c.spanIndex);
        if (&segment == &g.emptySegment)
            continue;
        const std::uint32_t point = segment.insertPoint(segment.spanAtIndex(c.spanIndex), c.parameter);
        if (point == NoIndex)
            continue;
        for (std::uint32_t& earlier : inserted)
            if (earlier >= point)
                ++earlier;
        inserted.push_back(point);
        g.reindexSpans();
        for (std::size_t k = i + 1; k < crossings.size(); ++k)
            if (crossings[k].spanIndex == c.spanIndex && crossings[k].parameter <= c.parameter)
                crossings[k].parameter /= c.parameter;
    }
    g.recalculate();

    std::vector<bool> isInserted(g.points.size(), false);
    for (std::uint32_t point : inserted)
        if (point < isInserted.size())
            isInserted[point] = true;
    for (Segment& segment : g.segments) {
        if (segment.spans.empty() || !segment.closed())
            continue;
        std::size_t first = segment.spans.size();
        for (std::size_t k = 0; k < segment.spans.size(); ++k) {
            if (segment.spans[k].startPoint < isInserted.size() && isInserted[segment.spans[k].startPoint]) {
                first = k;
                break;
            }
        }
        if (first == segment.spans.size())
            continue;
        if (first != 0)
            segment.rotateSpans(std::uint32_t(first));
        const std::uint32_t start = segment.firstPointIndex();
        if (start >= g.points.size())
            continue;
        const std::uint32_t copy = g.addPoint(g.points[start]);
        segment.spans.back().endPoint = copy;
    }
    g.recalculate();
    for (std::uint32_t point : inserted)
        g.splitSegmentsAtPoint(point);
    // The merged points go one by one, the highest first; points no span
    // used before the merge stay.
    auto used = [&g] {
        std::vector<bool> out(g.points.size(), false);
        for (const Segment& s : g.segments)
            for (const Span& sp : s.spans) {
                out[sp.startPoint] = true;
                out[sp.endPoint] = true;
            }
        return out;
    };
    const std::vector<bool> before = used();
    g.removeDuplicatePoints();
    const std::vector<bool> after = used();
    for (std::size_t i = before.size(); i-- > 0;)
        if (before[i] && !after[i])
            g.removePoint(std::uint32_t(i), false, nullptr);
    g.recalculate();
}

void expectSameIntersection(const Graphic& start)
{
    Graphic reference = start;
    Graphic batched = start;
    const std::vector<Crossing> referenceCrossings = intersectOneAtATime(reference);
    GraphicSelfIntersector op(&batched);
    expectSameGraphicBytes(batched, reference);
    ASSERT_EQ(op.crossings.size(), referenceCrossings.size());
    for (std::size_t i = 0; i < referenceCrossings.size(); ++i) {
        EXPECT_EQ(op.crossings[i].spanIndex, referenceCrossings[i].spanIndex) << i;
        EXPECT_EQ(bits(op.crossings[i].parameter), bits(referenceCrossings[i].parameter)) << i;
    }
}

// ---------------------------------------------------------------------------
// Random shapes with many crossings.

enum class Kind { Polygon, Polylines, Curves, Star, Grid };

// Random points joined in order: closed polygons or open polylines, with
// straight or curved spans; with `scattered` the points are numbered in a
// shuffled order, so cuts go to the end of the point list as well as
// between neighbours.
Graphic randomShape(std::mt19937& rng, Kind kind, int size, bool scattered)
{
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    Graphic g;
    if (kind == Kind::Star) {
        // {n/k}: every span crosses 2 (k - 1) others, some three at a point.
        const int n = size | 1;
        const int k = 2 + int(rng() % std::uint32_t(std::max(1, n / 2 - 1)));
        std::vector<point_d> corners;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * double(i) * double(k) / double(n);
            corners.push_back(point_d(100.0 * std::cos(a), 100.0 * std::sin(a)));
        }
        addPolygon(g, corners);
        g.recalculate();
        return g;
    }
    if (kind == Kind::Grid) {
        // Lines across a grid, some lying on each other, some ending on
        // others, some through the grid's crossings.
        for (int i = 0; i < size; ++i) {
            const double at = double(int(rng() % 7)) * 10.0;
            const double from = double(int(rng() % 3)) * 10.0 - 10.0;
            const double to = 60.0 + double(int(rng() % 3)) * 10.0;
            if (rng() % 2)
                addPolyline(g, {point_d(from, at), point_d(to, at)});
            else
                addPolyline(g, {point_d(at, from), point_d(at, to)});
            if (rng() % 4 == 0)
                addPolyline(g, {point_d(from, from), point_d(to, to)});
        }
        g.recalculate();
        return g;
    }
    const int segments = kind == Kind::Polylines ? 1 + int(rng() % 4) : 1 + int(rng() % 2);
    std::vector<std::vector<std::uint32_t>> runs;
    std::uint32_t total = 0;
    for (int s = 0; s < segments; ++s) {
        const bool closed = kind == Kind::Polylines ? rng() % 3 == 0 : rng() % 4 != 0;
        const int n = 2 + int(rng() % std::uint32_t(size));
        std::vector<std::uint32_t> run;
        for (int i = 0; i < (closed ? n : n + 1); ++i)
            run.push_back(total++);
        if (closed)
            run.push_back(run.front());
        runs.push_back(run);
    }
    std::vector<std::uint32_t> relabel(total);
    for (std::uint32_t i = 0; i < total; ++i)
        relabel[i] = i;
    if (scattered)
        std::shuffle(relabel.begin(), relabel.end(), rng);
    for (std::uint32_t i = 0; i < total; ++i)
        g.addPoint(point_d(coord(rng), coord(rng)));
    for (const std::vector<std::uint32_t>& run : runs) {
        std::vector<Span> spans;
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            const std::uint32_t a = relabel[run[i]];
            const std::uint32_t b = relabel[run[i + 1]];
            if (kind != Kind::Curves || rng() % 4 == 0)
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], g.points[b]));
            else
                spans.push_back(Span(std::uint32_t(i), a, b, g.points[a], vector_d(coord(rng), coord(rng)),
                                     vector_d(coord(rng), coord(rng)), g.points[b]));
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

TEST(GraphicSelfIntersectorCuts, MatchCuttingOneAtATimeOnASeededCorpus)
{
    std::mt19937 rng(20261215);
    const Kind kinds[] = {Kind::Polygon, Kind::Polylines, Kind::Curves, Kind::Star, Kind::Grid};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Kind kind = kinds[std::size_t(round) % 5];
        const int size = 3 + int(rng() % 14);
        expectSameIntersection(randomShape(rng, kind, size, round % 3 == 2));
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(GraphicSelfIntersectorCuts, ManyCrossingsOnEachSpanMatchCuttingOneAtATime)
{
    std::mt19937 rng(11);
    // A star of 41 points (about 800 crossings, forty on each span) and a
    // curved scribble crossing itself all over.
    expectSameIntersection(randomShape(rng, Kind::Star, 41, false));
    expectSameIntersection(randomShape(rng, Kind::Curves, 40, true));
}

TEST(GraphicSelfIntersectorCuts, DegenerateShapesMatchCuttingOneAtATime)
{
    std::vector<Graphic> cases;
    cases.emplace_back(); // empty
    {
        Graphic g; // one span
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        cases.push_back(g);
    }
    {
        Graphic g; // zero-length spans beside a crossing
        addPolygon(g, {point_d(0, 0), point_d(0, 0), point_d(10, 10), point_d(10, 0), point_d(10, 0), point_d(0, 10)});
        cases.push_back(g);
    }
    {
        Graphic g; // collinear spans lying on each other
        addPolyline(g, {point_d(0, 0), point_d(10, 0)});
        addPolyline(g, {point_d(5, 0), point_d(15, 0)});
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        addPolyline(g, {point_d(2, -5), point_d(2, 5), point_d(8, -5), point_d(8, 5)});
        cases.push_back(g);
    }
    {
        Graphic g; // a segment without spans among crossing ones
        addPolyline(g, {point_d(0, 0), point_d(10, 10)});
        g.createSegment(std::vector<Span>());
        addPolyline(g, {point_d(0, 10), point_d(10, 0)});
        cases.push_back(g);
    }
    for (Graphic& g : cases) {
        g.recalculate();
        expectSameIntersection(g);
    }
}

// Cuts the crossings given by both ways and compares.
void expectSameCuts(const Graphic& start, const std::vector<Crossing>& crossings)
{
    Graphic reference = start;
    std::vector<Crossing> referenceCrossings = crossings;
    cutOneAtATime(reference, referenceCrossings);

    Graphic batched = start;
    GraphicSelfIntersector op(nullptr);
    op.graphic = &batched;
    op.crossings = crossings;
    op.doIntersect();
    op.graphic = nullptr;

    expectSameGraphicBytes(batched, reference);
    ASSERT_EQ(op.crossings.size(), referenceCrossings.size());
    for (std::size_t i = 0; i < referenceCrossings.size(); ++i) {
        EXPECT_EQ(op.crossings[i].spanIndex, referenceCrossings[i].spanIndex) << i;
        EXPECT_EQ(bits(op.crossings[i].parameter), bits(referenceCrossings[i].parameter)) << i;
    }
}

TEST(GraphicSelfIntersectorCuts, GivenCrossingsCutAsBefore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(5);
    const Graphic start = randomShape(rng, Kind::Polylines, 6, true);
    const std::uint32_t last = std::uint32_t(start.spanCount) - 1;
    const std::vector<std::vector<Crossing>> tables = {
        {},
        // Repeated parameters land on the point the first one made.
        {{0, 0.5}, {0, 0.5}, {1, 0.25}, {1, 0.25}, {1, 0.75}},
        // Ends, outside values and a missing span cut nothing.
        {{0, 0.0}, {0, 1.0}, {1, nan}, {1, -0.5}, {2, 1.5}, {last + 5, 0.5}, {last, 0.5}},
        // Many on one span, given in no order.
        {{last, 0.9}, {0, 0.1}, {last, 0.2}, {last, 0.55}, {0, 0.8}, {last, 0.35}, {last, 0.7}},
    };
    for (std::size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        expectSameCuts(start, tables[t]);
    }
}

TEST(GraphicSelfIntersectorCuts, StaleNumberingCutsAsBefore)
{
    // Cutting after the numbering was changed by hand: each cut finds its
    // span under the numbering the cuts before it left.
    std::mt19937 rng(5);
    Graphic start = randomShape(rng, Kind::Polylines, 6, false);
    start.segments.front().setStartIndex(start.segments.front().startIndex() + 1);
    expectSameCuts(start, {{2, 0.5}, {1, 0.5}, {0, 0.25}, {0, 0.75}, {1, 0.3}});
}

} // namespace graphic_self_intersector_cuts_test
