// Whole-graphic steps that once went point by point or input by input now
// take the graphic in one pass. These tests keep the plain forms in their
// own code and check on seeded graphics (open, closed and broken segments,
// spans naming missing points, children and variables) that the one-pass
// forms leave exactly what the plain ones left.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include "tests/kernel/graphic/graphic_equality.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace krel {
namespace graphic_growth_reference_test {

// Segments of 1 to 8 spans over shared and own points, some closed, some
// with a span that does not start where the one before ended, a few naming
// points past the list; a few points no span names.
Graphic seeded(std::mt19937& rng, int segments, bool brokenIndices = true)
{
    Graphic g;
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_int_distribution<int> spans(1, 8);
    std::uniform_int_distribution<int> percent(0, 99);
    const int pointCount = 4 * segments + 3;
    for (int i = 0; i < pointCount; ++i)
        g.addPoint(point_d(coordinate(rng), coordinate(rng)));
    std::uniform_int_distribution<std::uint32_t> anyPoint(0, std::uint32_t(pointCount - 1));
    for (int s = 0; s < segments; ++s) {
        const int n = spans(rng);
        const bool closed = percent(rng) < 30;
        std::vector<std::uint32_t> chain;
        for (int k = 0; k <= n; ++k)
            chain.push_back(anyPoint(rng));
        if (closed)
            chain.back() = chain.front();
        std::vector<Span> list;
        for (int k = 0; k < n; ++k) {
            std::uint32_t a = chain[std::size_t(k)];
            std::uint32_t b = chain[std::size_t(k) + 1];
            if (brokenIndices && percent(rng) < 5)
                a = anyPoint(rng);
            if (brokenIndices && percent(rng) < 3)
                b = std::uint32_t(pointCount) + 7u;
            const point_d pa = a < g.points.size() ? g.points[a] : point_d(0.0, 0.0);
            const point_d pb = b < g.points.size() ? g.points[b] : point_d(1.0, 1.0);
            list.emplace_back(std::uint32_t(k), a, b, pa, pb);
        }
        g.createSegment(std::move(list));
    }
    g.recalculate();
    return g;
}

// ---------------------------------------------------------------------------
// Points to spans

// Every span of every segment that starts or ends at a selected point.
void referencePointsToSpans(const GraphicMask& source, Graphic& root, GraphicMask& dest, bool reset)
{
    for (MaskComponentGraphicIterator<PointComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
        ComponentMask& entry = dest.maskForGraphic(*it.graphic);
        if (reset)
            entry.clear();
        for (; it.componentValid; it.nextComponent())
            for (const Segment& s : it.graphic->segments)
                for (const Span& sp : s.spansWithPoint(it.index))
                    entry.setIndex(sp.index + s.startIndex(), true);
    }
}

void expectSameMask(const GraphicMask& a, const GraphicMask& b)
{
    EXPECT_EQ(a.component, b.component);
    ASSERT_EQ(a.masks.size(), b.masks.size());
    for (std::size_t i = 0; i < a.masks.size(); ++i) {
        EXPECT_TRUE(a.masks[i] == b.masks[i]) << "entry " << i;
        EXPECT_EQ(a.masks[i].lowerBound, b.masks[i].lowerBound) << "entry " << i;
        EXPECT_EQ(a.masks[i].upperBound, b.masks[i].upperBound) << "entry " << i;
    }
}

TEST(PointsToSpans, MatchesThePointByPointSearch)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        Graphic g = seeded(rng, 1 + round % 12);
        g.addChild(seeded(rng, 3), trans_affine());
        GraphicMask points(PointComponent);
        points.maskMode = GraphicMask::CustomMask;
        std::uniform_int_distribution<int> percent(0, 99);
        for (Graphic* target : {&g, &g.children.front()}) {
            ComponentMask& e = points.maskForGraphic(*target);
            // Past the point count too: those indices select nothing.
            for (std::uint32_t i = 0; i < target->points.size() + 4; ++i)
                if (percent(rng) < 25)
                    e.setIndex(i, true);
        }

        GraphicMask expected(SpanComponent);
        expected.maskMode = points.maskMode;
        referencePointsToSpans(points, g, expected, false);
        expectSameMask(points.converted(g, SpanComponent), expected);

        // In place, over entries whose bounds the old selection left wide.
        GraphicMask inPlace = points;
        GraphicMask before = points;
        for (ComponentMask& e : inPlace.masks)
            e.upperBound = e.upperBound + 50u;
        before.masks = inPlace.masks;
        before.component = SpanComponent;
        referencePointsToSpans(points, g, before, true);
        inPlace.convert(g, SpanComponent);
        expectSameMask(inPlace, before);

        // Everything, also in graphics met later.
        GraphicMask filled(PointComponent);
        filled.fill(&g, true);
        filled.filled = true;
        filled.maskMode = GraphicMask::AllMask;
        GraphicMask expectedFilled(SpanComponent);
        expectedFilled.filled = true;
        expectedFilled.maskMode = filled.maskMode;
        referencePointsToSpans(filled, g, expectedFilled, false);
        expectSameMask(filled.converted(g, SpanComponent), expectedFilled);
    }
}

// ---------------------------------------------------------------------------
// Merging many graphics

enum class Extra { None, PointVariable, PathVariable, Child };

// A seeded graphic, with a variable or a child when asked; children share
// one id, so that a later input's child merges into an earlier one's.
Graphic mergeInput(std::mt19937& rng, Extra extra, const QUuid& childId, bool broken)
{
    Graphic g = seeded(rng, 1 + int(rng() % 6), broken);
    if (extra == Extra::PointVariable) {
        auto* v = g.variable<double>("width", PointComponent, 1.0);
        v->resize(g.points.size());
        for (std::size_t i = 0; i < v->items.size(); ++i)
            v->items[i] = double(i) + 0.5;
    } else if (extra == Extra::PathVariable) {
        auto* v = g.variable<double>("weight", PathComponent, 2.0);
        v->resize(g.paths.size());
        for (std::size_t i = 0; i < v->items.size(); ++i)
            v->items[i] = double(i) * 3.0;
    } else if (extra == Extra::Child) {
        Graphic child = seeded(rng, 2, broken);
        child.id = GraphicId(childId);
        g.addChild(child, trans_affine(1.0, 0.0, 0.0, 1.0, 5.0, -3.0));
    }
    return g;
}

TEST(MergeGraphics, MatchesMergingOneByOne)
{
    std::mt19937 rng(99);
    const QUuid childId = QUuid::createUuid();
    for (int round = 0; round < 40; ++round) {
        const bool broken = round % 2 == 1;
        std::vector<Graphic> inputs;
        const int count = 2 + round % 9;
        for (int i = 0; i < count; ++i)
            inputs.push_back(mergeInput(rng, Extra(rng() % 4 == 0 ? 1 + rng() % 3 : 0), childId, broken));
        // The first input is the start; it holds variables in some rounds,
        // a path variable in others.
        Graphic start = mergeInput(rng, round % 3 == 0 ? Extra::PointVariable : Extra::None, childId, broken);
        if (round % 5 == 0)
            start.variable<double>("weight", PathComponent, 2.0);
        // Some rounds begin from numbers the start never had made.
        if (round % 4 == 1)
            start.spanCount += 3;

        Graphic oneByOne(start);
        std::vector<const Graphic*> list;
        for (const Graphic& g : inputs) {
            oneByOne.mergeGraphic(g, trans_affine());
            list.push_back(&g);
        }
        list.insert(list.begin() + 1, nullptr);
        Graphic atOnce(start);
        atOnce.mergeGraphics(list);
        SCOPED_TRACE(round);
        test::expectSameGraphicBytes(atOnce, oneByOne);
        test::expectSameGraphic(atOnce, oneByOne);
    }
}

TEST(MergeGraphics, TakesAGraphicOfItsOwnHierarchy)
{
    std::mt19937 rng(5);
    Graphic start = seeded(rng, 3, false);
    start.addChild(seeded(rng, 2, false), trans_affine());
    Graphic oneByOne(start);
    oneByOne.mergeGraphic(oneByOne.children.front(), trans_affine());
    oneByOne.mergeGraphic(oneByOne, trans_affine());
    Graphic atOnce(start);
    atOnce.mergeGraphics({&atOnce.children.front(), &atOnce});
    test::expectSameGraphicBytes(atOnce, oneByOne);
}

// ---------------------------------------------------------------------------
// Dropping the points no span uses

void referenceRemoveUnusedPoints(Graphic& g)
{
    std::vector<bool> used(g.points.size(), false);
    auto mark = [&](std::uint32_t i) {
        if (i < used.size())
            used[i] = true;
    };
    for (const Segment& s : g.segments) {
        if (s.spans.empty())
            continue;
        mark(s.first().startPoint);
        for (const Span& sp : s.spans)
            mark(sp.endPoint);
    }
    for (std::size_t i = used.size(); i-- > 0;)
        if (!used[i])
            g.removePoint(std::uint32_t(i), false, nullptr);
}

TEST(RemoveUnusedPoints, MatchesRemovingPointByPoint)
{
    std::mt19937 rng(2024);
    int onePass = 0;
    for (int round = 0; round < 80; ++round) {
        const bool broken = round % 3 == 0;
        Graphic g = seeded(rng, 1 + round % 10, broken);
        // Points past every span's reach, between and at the end.
        for (int i = 0; i < round % 7; ++i)
            g.addPoint(point_d(double(i), 1000.0));
        if (round % 4 == 0 && !g.segments.empty())
            g.segments.front().highestPoint = NoIndex;
        bool startsAtUnused = false;
        {
            std::vector<bool> used(g.points.size(), false);
            for (const Segment& s : g.segments) {
                if (s.spans.empty())
                    continue;
                if (s.first().startPoint < used.size())
                    used[s.first().startPoint] = true;
                for (const Span& sp : s.spans)
                    if (sp.endPoint < used.size())
                        used[sp.endPoint] = true;
            }
            for (const Segment& s : g.segments)
                for (const Span& sp : s.spans)
                    startsAtUnused = startsAtUnused || (sp.startPoint < used.size() && !used[sp.startPoint]);
        }
        onePass += startsAtUnused ? 0 : 1;
        Graphic expected(g);
        referenceRemoveUnusedPoints(expected);
        g.removeUnusedPoints();
        SCOPED_TRACE(round);
        test::expectSameGraphicBytes(g, expected);
        test::expectSameGraphic(g, expected, false);
    }
    // Most rounds go the one-pass way.
    EXPECT_GT(onePass, 40);
}

// ---------------------------------------------------------------------------
// Joining points that lie on each other

// The pairs closer than 0.1 on both axes, each replaced in every segment
// one after another.
void referenceRemoveDuplicatePoints(Graphic& g)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t i = 0; i < g.points.size(); ++i)
        for (std::uint32_t j = i + 1; j < g.points.size(); ++j)
            if (std::fabs(g.points[i].x - g.points[j].x) < 0.1 && std::fabs(g.points[i].y - g.points[j].y) < 0.1)
                pairs.emplace_back(i, j);
    for (const auto& pr : pairs)
        for (Segment& s : g.segments)
            s.replacePoint(pr.second, pr.first);
}

// Spans between points of a coarse lattice, so that many points lie on
// others, in chains of three and more; with `apart` no span joins two
// points of one place, so no span shrinks to nothing.
Graphic latticeDrawing(std::mt19937& rng, int segments, bool apart)
{
    Graphic g;
    std::uniform_int_distribution<int> cell(0, 4);
    std::uniform_real_distribution<double> jitter(-0.03, 0.03);
    for (int s = 0; s < segments; ++s) {
        const int n = 1 + int(rng() % 5);
        const bool closed = n > 1 && rng() % 3 == 0;
        std::vector<std::uint32_t> chain;
        point_d previous(-1000.0, -1000.0);
        for (int k = 0; k <= n; ++k) {
            if (closed && k == n) {
                chain.push_back(chain.front());
                break;
            }
            point_d p(double(cell(rng)), double(cell(rng)));
            // Apart: a span never joins a place to itself.
            while (apart && p.x == previous.x && p.y == previous.y)
                p = point_d(double(cell(rng)), double(cell(rng)));
            // Now and then a point an earlier segment drew, as segments
            // split at a point share it.
            if (!g.points.empty() && rng() % 4 == 0) {
                const auto shared = std::uint32_t(rng() % g.points.size());
                const point_d& q = g.points[shared];
                if (!apart || !(std::fabs(q.x - previous.x) < 0.5 && std::fabs(q.y - previous.y) < 0.5)) {
                    previous = point_d(std::round(q.x), std::round(q.y));
                    chain.push_back(shared);
                    continue;
                }
            }
            previous = p;
            chain.push_back(g.addPoint(point_d(p.x + jitter(rng), p.y + jitter(rng))));
        }
        std::vector<Span> list;
        for (int k = 0; k + 1 < int(chain.size()); ++k)
            list.emplace_back(std::uint32_t(k), chain[std::size_t(k)], chain[std::size_t(k) + 1],
                              g.points[chain[std::size_t(k)]], g.points[chain[std::size_t(k) + 1]]);
        // Now and then a span that starts and ends at one point already.
        if (!apart && list.size() > 1 && rng() % 4 == 0)
            list[rng() % list.size()].endPoint = list.front().startPoint;
        g.createSegment(std::move(list));
    }
    g.recalculate();
    return g;
}

TEST(RemoveDuplicatePoints, MatchesReplacingPairByPair)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 120; ++round) {
        const bool apart = round % 3 != 0;
        Graphic g = latticeDrawing(rng, 1 + round % 12, apart);
        Graphic expected(g);
        referenceRemoveDuplicatePoints(expected);
        g.removeDuplicatePoints();
        SCOPED_TRACE(round);
        test::expectSameGraphicBytes(g, expected);
        test::expectSameGraphic(g, expected, false);
    }
}

// Points in tight clusters (many on one spot, some exactly), in chains
// where each point lies on the next but not on the one after, spread
// apart, and a few that are no numbers or infinite, numbered in the order
// made or shuffled, so that which pair comes first decides what is left.
std::vector<point_d> crowdedPoints(std::mt19937& rng, int count)
{
    std::uniform_real_distribution<double> coordinate(-40.0, 40.0);
    std::uniform_real_distribution<double> jitter(-0.045, 0.045);
    std::vector<point_d> out;
    while (int(out.size()) < count) {
        const int kind = int(rng() % 10);
        const point_d at(coordinate(rng), coordinate(rng));
        if (kind < 3) {
            const int n = 2 + int(rng() % 12);
            for (int k = 0; k < n; ++k)
                out.push_back(rng() % 3 == 0 ? at : point_d(at.x + jitter(rng), at.y + jitter(rng)));
        } else if (kind < 6) {
            // 0.06 apart: each lies on its neighbours only.
            const int n = 3 + int(rng() % 20);
            const double angle = double(rng() % 360) * M_PI / 180.0;
            for (int k = 0; k < n; ++k)
                out.push_back(point_d(at.x + 0.06 * k * std::cos(angle) * (rng() % 2 ? 1.0 : 0.99),
                                      at.y + 0.06 * k * std::sin(angle) * 0.5));
        } else if (kind < 9) {
            out.push_back(at);
        } else {
            const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
            out.push_back(rng() % 2 ? point_d(odd[rng() % 3], at.y) : point_d(at.x, odd[rng() % 3]));
        }
    }
    out.resize(std::size_t(count));
    // Half the time in the order they were made, so that runs along the
    // numbering pass through clusters and chains.
    if (rng() % 2 == 0)
        std::shuffle(out.begin(), out.end(), rng);
    return out;
}

// Long and short segments over crowded points: runs along the numbering
// (so neighbouring spans often join points lying on each other and
// shrink), runs in random order, some closed; with `broken`, spans naming
// points past the list and spans whose numbers disagree with their places.
Graphic crowdedDrawing(std::mt19937& rng, int pointCount, int segmentCount, bool broken)
{
    Graphic g;
    for (const point_d& p : crowdedPoints(rng, pointCount))
        g.addPoint(p);
    const auto n = std::uint32_t(g.points.size());
    for (int s = 0; s < segmentCount; ++s) {
        const int length = rng() % 4 == 0 ? 1 + int(rng() % 4) : 20 + int(rng() % 300);
        std::vector<std::uint32_t> chain;
        std::uint32_t at = std::uint32_t(rng() % n);
        const bool ordered = rng() % 2 == 0;
        for (int k = 0; k <= length; ++k) {
            chain.push_back(at);
            at = ordered ? (at + 1 + std::uint32_t(rng() % 2)) % n : std::uint32_t(rng() % n);
        }
        if (length > 1 && rng() % 3 == 0)
            chain.back() = chain.front();
        std::vector<Span> list;
        for (int k = 0; k < length; ++k) {
            std::uint32_t a = chain[std::size_t(k)];
            std::uint32_t b = chain[std::size_t(k) + 1];
            if (broken && rng() % 50 == 0)
                b = n + 3u;
            const point_d pa = a < n ? g.points[a] : point_d(0.0, 0.0);
            const point_d pb = b < n ? g.points[b] : point_d(1.0, 1.0);
            list.emplace_back(std::uint32_t(k), a, b, pa, pb);
        }
        g.createSegment(std::move(list));
        if (broken && rng() % 4 == 0 && g.segments.back().spans.size() > 2) {
            Segment& last = g.segments.back();
            last.spans[rng() % last.spans.size()].index = std::uint32_t(rng() % last.spans.size());
        }
    }
    return g;
}

TEST(RemoveDuplicatePoints, MatchesReplacingPairByPairOnCrowdedOutlines)
{
    std::mt19937 rng(7);
    const auto spanTotal = [](const Graphic& g) {
        std::size_t n = 0;
        for (const Segment& s : g.segments)
            n += s.spans.size();
        return n;
    };
    int shrunk = 0;
    for (int round = 0; round < 60; ++round) {
        const bool broken = round % 4 == 3;
        Graphic g = crowdedDrawing(rng, 60 + int(rng() % 500), 1 + round % 6, broken);
        const std::size_t before = spanTotal(g);
        Graphic expected(g);
        referenceRemoveDuplicatePoints(expected);
        g.removeDuplicatePoints();
        SCOPED_TRACE(round);
        // Points that are no numbers compare unequal field by field: the
        // records show every field.
        test::expectSameGraphicBytes(g, expected);
        shrunk += spanTotal(g) < before ? 1 : 0;
    }
    // Most rounds lose spans that shrank to nothing on the way.
    EXPECT_GT(shrunk, 30);
}

// One closed outline through every point of a few dense spots, in
// shuffled order: most pairs join points a long run apart.
TEST(RemoveDuplicatePoints, MatchesReplacingPairByPairOnOneOutlineThroughDenseSpots)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 8; ++round) {
        Graphic g;
        std::uniform_real_distribution<double> jitter(-0.08, 0.08);
        const int spots = 1 + round;
        for (int i = 0; i < 400; ++i) {
            const int spot = int(rng() % std::uint32_t(spots));
            g.addPoint(point_d(double(spot) * 0.15 + jitter(rng), jitter(rng)));
        }
        std::vector<std::uint32_t> order(g.points.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<Span> list;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::uint32_t a = order[k];
            const std::uint32_t b = order[(k + 1) % order.size()];
            list.emplace_back(std::uint32_t(k), a, b, g.points[a], g.points[b]);
        }
        g.createSegment(std::move(list));
        Graphic expected(g);
        referenceRemoveDuplicatePoints(expected);
        g.removeDuplicatePoints();
        SCOPED_TRACE(round);
        test::expectSameGraphicBytes(g, expected);
        test::expectSameGraphic(g, expected, false);
    }
}

// ---------------------------------------------------------------------------
// Lattices

// The rows, then every column piece, each split at once.
void referenceLattice(Graphic& g, const point_d& o, double w, double h, std::uint32_t c, std::uint32_t r)
{
    GraphicBuilder builder(&g);
    builder.startGraphic();
    const double dy = h / r;
    for (std::uint32_t i = 0; i <= r; ++i) {
        builder.moveTo(point_d(o.x, o.y + i * dy));
        builder.lineTo(point_d(o.x + w, o.y + i * dy), c);
    }
    builder.closeSegment();
    const std::size_t last = g.points.size();
    for (std::uint32_t j = 0; j <= c; ++j) {
        std::uint64_t index = j;
        for (std::uint32_t i = 0; i < r; ++i) {
            builder.moveToIndex(std::uint32_t(std::min<std::uint64_t>(index, 0xffffffffu)));
            index += c + 1;
            builder.lineToIndex(index < last ? std::uint32_t(index) : 0u, 1);
        }
    }
    // Whatever the builder is left holding goes in as the drawing ends.
    builder.endGraphic();
    g.optimizeSegments();
    g.recalculate();
}

void lattice(Graphic& g, const point_d& o, double w, double h, std::uint32_t c, std::uint32_t r)
{
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.drawLattice(o, w, h, c, r);
    builder.endGraphic();
    g.optimizeSegments();
    g.recalculate();
}

struct LatticeCase {
    double x, y, w, h;
    std::uint32_t columns, rows;
};

class Lattices : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(Lattices, MatchTheRowsCutAtEveryCrossing)
{
    const LatticeCase p = GetParam();
    Graphic expected;
    referenceLattice(expected, point_d(p.x, p.y), p.w, p.h, p.columns, p.rows);
    Graphic drawn;
    drawn.id = expected.id;
    lattice(drawn, point_d(p.x, p.y), p.w, p.h, p.columns, p.rows);
    test::expectSameGraphicBytes(drawn, expected);
    EXPECT_EQ(drawn.points.size(), expected.points.size());
    EXPECT_EQ(drawn.segments.size(), expected.segments.size());
}

std::vector<LatticeCase> latticeCases()
{
    std::vector<LatticeCase> out;
    for (std::uint32_t c = 0; c <= 6; ++c)
        for (std::uint32_t r = 1; r <= 6; ++r)
            out.push_back({0.0, 0.0, 250.0, 75.0, c, r});
    // Long and tall ones, off the origin, drawn leftwards and upwards.
    out.push_back({-3.5, 7.25, 1000.0, 10.0, 40, 3});
    out.push_back({10.0, -20.0, 30.0, 900.0, 3, 40});
    out.push_back({5.0, 5.0, -120.0, -60.0, 12, 7});
    // No width: the rows draw nothing. No height: the rows lie on each
    // other. Cells narrower than the builder's tolerance, a width of
    // not-a-number and one of infinity.
    out.push_back({0.0, 0.0, 0.0, 50.0, 4, 3});
    out.push_back({0.0, 0.0, 50.0, 0.0, 4, 3});
    out.push_back({0.0, 0.0, 1e-9, 50.0, 4, 3});
    out.push_back({0.0, 0.0, 50.0, 1e-9, 4, 3});
    out.push_back({0.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 50.0, 3, 2});
    out.push_back({0.0, 0.0, std::numeric_limits<double>::infinity(), 50.0, 3, 2});
    return out;
}

INSTANTIATE_TEST_SUITE_P(GraphicBuilder, Lattices, ::testing::ValuesIn(latticeCases()));

} // namespace graphic_growth_reference_test
} // namespace krel
