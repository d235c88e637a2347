// The offsetter's subdivision pass gathers its cuts and makes them in one
// pass. It must leave exactly the graphic and the output mask that cutting
// each span at once, one cut after the other, leaves: the reference below
// is that pass as it cut span by span, followed by the offset itself.

#include "kernel/editing/graphic_offsetter.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include "graphic_fixtures.h"
#include "kernel/graphic/graphic_equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace graphic_offsetter_cuts_test {

using namespace krel;
using namespace krel::test;

// ---------------------------------------------------------------------------
// The pass cutting span by span, each cut made in the graphic at once.

point_d sub(const point_d& a, const point_d& b) { return point_d(a.x - b.x, a.y - b.y); }
point_d mul(const point_d& a, double k) { return point_d(a.x * k, a.y * k); }

// Adds the zeros of a one-coordinate Bezier polynomial given by its coefficients: three for a
// quadratic, two for a line, and no result for other sizes. For {3, -5, 3}, k is 16 and r is 4,
// which gives 0.75 and 0.25.
void rootRule(const std::vector<double>& v, std::vector<double>& out)
{
    // Both ends of the range are kept. NaN, from the root of a negative number, fails the
    // comparisons and is dropped.
    auto keep = [&out](double t) {
        if (t >= 0.0 && t <= 1.0)
            out.push_back(t);
    };
    if (v.size() == 3) {
        const double a = v[0], b = v[1], c = v[2];
        const double k = a - 2.0 * b + c;
        if (k != 0.0) {
            const double r = std::sqrt(b * b - a * c);
            keep(-(b - a - r) / k);
            keep(-(b - a + r) / k);
        } else if (b != c) {
            // With k at zero the quadratic term is gone and one zero is left: {3, -1, -5} gives 3
            // / 8.
            keep((2.0 * b - c) / (2.0 * (b - c)));
        }
    } else if (v.size() == 2) {
        if (v[0] != v[1])
            keep(v[0] / (v[0] - v[1]));
    }
}

// The first round of differences gives the slopes of x and y, whose zeros are the extrema, and the
// second the change of slope. The third leaves one value per coordinate, from which rootRule()
// takes nothing. Equal values may remain in the sorted list; the spacing test in the pass skips
// them.
std::vector<double> extremaCuts(const Span& s)
{
    std::vector<point_d> level = {s.p0(), s.p1(), s.p2(), s.p3()};
    std::vector<double> t;
    for (double factor = 3.0; level.size() > 1; factor -= 1.0) {
        std::vector<point_d> next;
        for (std::size_t j = 0; j + 1 < level.size(); ++j)
            next.push_back(mul(sub(level[j + 1], level[j]), factor));
        std::vector<double> xs, ys;
        for (const point_d& p : next) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        rootRule(xs, t);
        rootRule(ys, t);
        level.swap(next);
    }
    std::sort(t.begin(), t.end());
    return t;
}

// Small counts only: the list the pass cuts at.
std::vector<double> fixedCuts(int m)
{
    std::vector<double> t;
    if (m <= 1)
        return t;
    const double step = 1.0 / m;
    double v = step;
    for (int i = 1; i < m; ++i) {
        t.push_back(v);
        // Summed instead of computed as i * step, because the two can differ in the last bit and
        // the results are compared exactly. For m = 10 the eighth value is 0.7999999999999999, not
        // 0.8.
        v += step;
    }
    return t;
}

// Tells whether the offset goes to the outer side of the corner at p, reached from a and left
// towards b. The corner (7.5, 0), (10, 0), (10, 10) turns left: with d = 1 the two normal segments
// do not meet and the answer is true, with d = -1 they cross and it is false.
bool needsStraightEnd(const point_d& a, const point_d& p, const point_d& b, double d)
{
    auto twiceArea = [](const point_d& u, const point_d& v, const point_d& w) {
        return v.x * (u.y - w.y) + u.x * (w.y - v.y) + w.x * (v.y - u.y);
    };
    // A straight run through p has no outer side. This also covers a control point lying on the
    // corner, which gives no direction.
    if (std::fabs(twiceArea(a, p, b)) < 1e-8)
        return false;
    const point_d w1 = sub(p, a);
    const point_d w2 = sub(b, p);
    point_d n1(-w1.y, w1.x);
    point_d n2(-w2.y, w2.x);
    const double l1 = std::hypot(w1.x, w1.y);
    const double l2 = std::hypot(w2.x, w2.y);
    if (l1 != 0.0)
        n1 = mul(n1, 1.0 / l1);
    if (l2 != 0.0)
        n2 = mul(n2, 1.0 / l2);
    const double cross = w1.x * w2.y - w1.y * w2.x;
    const bool leftTurn = cross >= 0.0 || std::isnan(cross);
    auto side = [](const point_d& u, const point_d& v, const point_d& w) {
        return (v.y - u.y) * (w.x - v.x) - (v.x - u.x) * (w.y - v.y);
    };
    auto cls = [](double x) { return x >= 0.0 || std::isnan(x); };
    // The segments lie on the two normals, taken relative to p, and reach from 0.5 to d. With d
    // negative both run through the origin, which is where they cross.
    const point_d a1 = mul(n1, 0.5), b1 = mul(n1, d), a2 = mul(n2, 0.5), b2 = mul(n2, d);
    bool meet = false;
    if (cls(side(a1, b1, a2)) != cls(side(a1, b1, b2)))
        meet = (side(a2, b2, a1) < 0.0) != (side(a2, b2, b1) < 0.0);
    return leftTurn != meet;
}

// The subdivision pre-pass of a top-level graphic, each cut splitting its
// span in the graphic at once; returns the output mask.
GraphicMask subdivideOneAtATime(Graphic& g, const GraphicMask& input, bool adaptive, int subdivisions, double d)
{
    GraphicMask output = input;
    GraphicMask visited(SpanComponent);
    // A filled mask is spelled out in a mask of its own, so the output stays filled.
    if (input.filled)
        visited.fillIfEmpty(&g, true);
    else
        visited = input;
    for (const ComponentMask& entry : visited.masks) {
        if (entry.blocks.empty() || entry.graphicId != g.graphicId())
            continue;
        ComponentMask& out = output.maskForGraphic(g);
        const std::uint64_t count = g.spanCount;
        // Copies taken before the first cut, so the neighbour tests below see the spans as they
        // were while the graphic changes.
        std::vector<Span> collected;
        for (const ComponentMask::MaskBlock& b : entry.blocks) {
            // Relies on blocks in rising order: the later ones then lie past the end too. With no
            // spans at all, this leaves before count - 1 can wrap.
            if (b.first >= count)
                break;
            const std::uint64_t last = std::min<std::uint64_t>(b.last, count - 1);
            for (std::uint64_t i = b.first; i <= last; ++i)
                collected.push_back(g.spanAtIndex(std::uint32_t(i)));
        }
        const std::size_t n = collected.size();
        // Goes from the last span to the first, because a cut raises the indices after it: the
        // global indices of the spans still to come stay valid, in the graphic and in the mask.
        for (std::size_t k = n; k-- > 0;) {
            const Span& B = collected[k];
            // Neighbours are taken in the selection, which wraps around, so that the last and
            // first span of a closed outline see each other. The point comparisons further down
            // drop pairs that do not share a corner.
            const Span& C = collected[(k + 1) % n];
            const Span& P = collected[(k + n - 1) % n];
            if (B.type != Span::Curve)
                continue;
            Segment& seg = g.segmentForSpanIndex(B.globalIndex);
            if (&seg == &g.emptySegment)
                continue;
            const std::vector<double> cuts = adaptive ? extremaCuts(B) : fixedCuts(subdivisions);
            std::uint32_t endSpan = 0;
            if (C.index != NoIndex && C.startPoint == B.endPoint) {
                const point_d b = C.type == Span::Curve ? C.p1() : C.endPosition;
                if (needsStraightEnd(B.p2(), B.endPosition, b, d)) {
                    // Comes before the other cuts, which then divide only the first 0.999 of the
                    // curve: a cut at 0.5 falls at 0.4995 of the whole. Another order would give
                    // other coordinates.
                    seg.splitSpanAtPercent(B.globalIndex, 0.999);
                    seg.spanAtIndex(B.globalIndex + 1).convertToType(Span::Line);
                    endSpan = 1;
                }
            }
            double prev = 0.0;
            std::uint32_t cutCount = 0;
            for (double t : cuts) {
                // Negated as a whole so that a NaN is skipped. As prev starts at 0, the first cut
                // must lie beyond 0.1, and at most nine cuts fit below 0.98.
                if (!(t > 0.02 && t < 0.98 && t - prev > 0.1))
                    continue;
                // The span at B.globalIndex + cutCount is the rest after the previous cut, so t is
                // rescaled to it. Cuts at 0.25, 0.5 and 0.75 are made at 0.25, 1/3 and 1/2 of what
                // is left.
                seg.splitSpanAtPercent(B.globalIndex + cutCount, prev > 0.0 ? 1.0 - (1.0 - t) / (1.0 - prev) : t);
                ++cutCount;
                prev = t;
            }
            if (P.index != NoIndex && P.endPoint == B.startPoint) {
                const point_d a = P.type == Span::Curve ? P.p2() : P.startPosition;
                if (needsStraightEnd(a, B.startPosition, B.p1(), d)) {
                    // Splits the piece before the first cut, which still has index B.globalIndex,
                    // so the straight start is a thousandth of that piece and not of the whole
                    // curve.
                    seg.splitSpanAtPercent(B.globalIndex, 0.001);
                    seg.spanAtIndex(B.globalIndex).convertToType(Span::Line);
                    ++cutCount;
                }
            }
            // The new pieces join the selection of the span they came from: with one cut and one
            // straight end, a block {0, 1} becomes {0, 3}.
            out.insert(B.globalIndex, cutCount + endSpan);
        }
        g.recalculate();
    }
    return output;
}

// The whole offset with the pass above: the offset itself then runs on the
// cut graphic with the cut mask, without subdividing again.
GraphicMask offsetOneAtATime(Graphic& g, const GraphicMask& input, bool adaptive, int subdivisions, double d)
{
    // Has to return before the pass, which would cut the curves even for a distance of zero.
    if (d == 0.0)
        return input;
    const GraphicMask cutMask = subdivideOneAtATime(g, input, adaptive, subdivisions, d);
    GraphicOffsetter o(g);
    o.setMask(cutMask);
    o.offset(d);
    return o.outputMask();
}

GraphicMask offsetInOnePass(Graphic& g, const GraphicMask& input, bool adaptive, int subdivisions, double d)
{
    GraphicOffsetter o(g);
    o.setMask(input);
    o.setSubdivideMode(adaptive ? GraphicOffsetter::AdaptiveSubdivision : GraphicOffsetter::FixedSubdivision);
    o.setSubdivisions(subdivisions);
    o.offset(d);
    return o.outputMask();
}

void expectSameMask(const GraphicMask& a, const GraphicMask& b)
{
    EXPECT_EQ(a.component, b.component);
    EXPECT_EQ(a.maskMode, b.maskMode);
    EXPECT_EQ(a.filled, b.filled);
    ASSERT_EQ(a.masks.size(), b.masks.size());
    for (std::size_t i = 0; i < a.masks.size(); ++i) {
        EXPECT_EQ(a.masks[i].graphicId, b.masks[i].graphicId);
        EXPECT_EQ(a.masks[i].lowerBound, b.masks[i].lowerBound);
        EXPECT_EQ(a.masks[i].upperBound, b.masks[i].upperBound);
        EXPECT_EQ(a.masks[i].fillState, b.masks[i].fillState);
        EXPECT_EQ(a.masks[i].blocks, b.masks[i].blocks);
    }
}

// ---------------------------------------------------------------------------
// Random outlines.

struct Shape {
    int segments = 1;
    int spans = 8;
    bool scattered = false; // points numbered in a shuffled order
    bool wiggly = false;     // curves with turning controls (several extrema)
    bool degenerate = false; // repeated points, straight and zero controls
};

// Numbers the points run by run, then places them and builds the spans through relabel, so
// shuffling changes the point numbers but not how the runs are linked. One draw more or less from
// the generator shifts the ones that follow.
Graphic randomGraphic(std::mt19937& rng, const Shape& shape)
{
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    std::uniform_real_distribution<double> control(-150.0, 150.0);
    Graphic g;
    std::vector<std::vector<std::uint32_t>> runs;
    std::uint32_t total = 0;
    for (int s = 0; s < shape.segments; ++s) {
        const bool closed = rng() % 2 == 0;
        // A closed run has n points and n spans, at least two; an open one has n + 1 points for n
        // spans.
        const int n = 1 + int(rng() % std::uint32_t(shape.spans)) + (closed ? 1 : 0);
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
    if (shape.scattered)
        std::shuffle(relabel.begin(), relabel.end(), rng);
    for (std::uint32_t i = 0; i < total; ++i) {
        if (shape.degenerate && i > 0 && rng() % 4 == 0)
            g.addPoint(g.points.back());
        else
            g.addPoint(point_d(coord(rng), coord(rng)));
    }
    for (const std::vector<std::uint32_t>& run : runs) {
        std::vector<Span> spans;
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            const std::uint32_t a = relabel[run[i]];
            const std::uint32_t b = relabel[run[i + 1]];
            const point_d p = g.points[a];
            const point_d q = g.points[b];
            const std::uint32_t kind = rng() % 6;
            if (kind == 0) {
                spans.push_back(Span(std::uint32_t(i), a, b, p, q));
            } else if (shape.degenerate && kind == 1) {
                // Controls on the chord, or none at all.
                const double k = (rng() % 2) ? 0.0 : 1.0 / 3.0;
                // The two vectors are relative to p and q. A third of the chord puts the controls
                // on the straight line, zero puts them on the end points.
                spans.push_back(Span(std::uint32_t(i), a, b, p, vector_d((q.x - p.x) * k, (q.y - p.y) * k),
                                     vector_d((p.x - q.x) * k, (p.y - q.y) * k), q));
            } else {
                const double reach = shape.wiggly ? 3.0 : 1.0;
                spans.push_back(Span(std::uint32_t(i), a, b, p, vector_d(control(rng) * reach, control(rng) * reach),
                                     vector_d(control(rng) * reach, control(rng) * reach), q));
            }
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

GraphicMask randomSelection(std::mt19937& rng, const Graphic& g)
{
    const std::uint32_t count = std::uint32_t(g.spanCount);
    if (rng() % 5 == 0) {
        GraphicMask m(SpanComponent);
        m.filled = true;
        return m;
    }
    Blocks blocks;
    for (std::uint32_t i = 0; i < count;) {
        const std::uint32_t run = 1 + std::uint32_t(rng() % 4);
        if (rng() % 3 != 0)
            blocks.push_back({i, std::min(count - 1, i + run - 1)});
        // Steps one past the block, so at least one span lies between two blocks: from i = 0 with
        // run 2 the block is {0, 1} and the next may start at 3.
        i += run + 1;
    }
    if (rng() % 4 == 0 && count > 0)
        blocks = {{0, count - 1}};
    return selection(SpanComponent, g, blocks);
}

void expectSameOffset(const Graphic& start, const GraphicMask& mask, bool adaptive, int subdivisions, double d)
{
    Graphic reference = start;
    Graphic batched = start;
    const GraphicMask referenceMask = offsetOneAtATime(reference, mask, adaptive, subdivisions, d);
    const GraphicMask batchedMask = offsetInOnePass(batched, mask, adaptive, subdivisions, d);
    // Compared before recalculating as well, because that would refresh the cached positions and
    // could hide a difference in them.
    expectSameGraphicBytes(batched, reference);
    expectSameMask(batchedMask, referenceMask);
    // Recalculated, as callers do after the offset.
    reference.recalculate();
    batched.recalculate();
    expectSameGraphicBytes(batched, reference);
}

TEST(GraphicOffsetterCuts, MatchCuttingOneAtATimeOnASeededCorpus)
{
    std::mt19937 rng(20261215);
    const Shape shapes[] = {
        {1, 8, false, false, false},  // one outline, points in order
        {4, 6, false, false, false},  // several segments, open and closed
        {3, 8, true, false, false},   // points numbered out of order
        {2, 10, false, true, false},  // curves with several extrema
        {3, 6, true, true, true},     // repeated points, straight controls
        {1, 1, false, false, true},   // one span
    };
    const double distances[] = {2.0, -2.0, 35.0, -0.25};
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE(round);
        // The six shapes take turns, so each gets 26 or 27 of the 160 rounds. All cases come from
        // one generator, so a single round can only be repeated by running the ones before it.
        const Shape& shape = shapes[std::size_t(round) % (sizeof shapes / sizeof shapes[0])];
        const Graphic start = randomGraphic(rng, shape);
        const GraphicMask mask = randomSelection(rng, start);
        const bool adaptive = rng() % 2 == 0;
        const int subdivisions = int(rng() % 7);
        const double d = distances[rng() % 4];
        expectSameOffset(start, mask, adaptive, subdivisions, d);
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(GraphicOffsetterCuts, LargeOutlinesMatchCuttingOneAtATime)
{
    // Long outlines with a cut or a straight end at almost every span.
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // The four rounds pair both numberings with both kinds of curve; even rounds cut at
        // extrema, odd ones at a fixed count.
        const Graphic start = randomGraphic(rng, Shape {2, 400, round % 2 == 1, round >= 2, false});
        GraphicMask all(SpanComponent);
        all.filled = true;
        expectSameOffset(start, all, round % 2 == 0, 4, 3.0);
    }
}

TEST(GraphicOffsetterCuts, EdgeCasesMatchCuttingOneAtATime)
{
    GraphicMask filled(SpanComponent);
    filled.filled = true;

    // Nothing to cut.
    expectSameOffset(Graphic(), filled, true, 3, 1.0);
    // Straight spans only.
    expectSameOffset(polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10)}, true), filled, false, 4, 1.0);

    // A selection reaching past the last span.
    std::mt19937 rng(3);
    const Graphic g = randomGraphic(rng, Shape {2, 5, false, false, false});
    expectSameOffset(g, selection(SpanComponent, g, {{1, 2}, {4, 1000}}), false, 3, -1.5);

    // Selections reaching the top of the index range, where the mask's
    // indices stop growing, and touching blocks.
    expectSameOffset(g, selection(SpanComponent, g, {{0, 1}, {3, 0xFFFFFFF0u}}), true, 3, 1.0);
    expectSameOffset(g, selection(SpanComponent, g, {{0, 0xFFFFFFFFu}}), false, 4, 1.0);
    // The selection gives the entry its outer ends, 0 and 5; then the list is replaced by hand so
    // that three blocks follow each other without a gap.
    GraphicMask touching = selection(SpanComponent, g, {{0, 1}, {4, 5}});
    touching.maskForGraphic(g).blocks = {{0, 1}, {2, 3}, {4, 5}};
    expectSameOffset(g, touching, false, 4, 1.0);

    // An empty segment between two outlines.
    Graphic withEmpty = randomGraphic(rng, Shape {1, 5, false, false, false});
    withEmpty.createSegment(std::vector<Span>());
    Graphic more = randomGraphic(rng, Shape {1, 5, false, false, false});
    withEmpty.mergeGraphic(more, trans_affine());
    expectSameOffset(withEmpty, filled, true, 2, 2.0);

    // A curve collapsed to one point.
    Graphic collapsed;
    collapsed.addPoint(point_d(1, 1));
    collapsed.addPoint(point_d(1, 1));
    collapsed.addPoint(point_d(5, 1));
    collapsed.createSegment(std::vector<Span> {
        Span(0, 0, 1, collapsed.points[0], vector_d(0, 0), vector_d(0, 0), collapsed.points[1]),
        Span(1, 1, 2, collapsed.points[1], vector_d(1, 3), vector_d(-1, 3), collapsed.points[2]),
        Span(2, 2, 0, collapsed.points[2], vector_d(1, 1), vector_d(1, 1), collapsed.points[0])});
    collapsed.recalculate();
    // The extrema rule finds nothing in the first span, whose control points are all (1, 1): the
    // differences are zero, so k is 0 and b equals c. A fixed count still cuts it, 5 giving four
    // cuts.
    expectSameOffset(collapsed, filled, true, 3, 1.0);
    expectSameOffset(collapsed, filled, false, 5, -1.0);
}

} // namespace graphic_offsetter_cuts_test
