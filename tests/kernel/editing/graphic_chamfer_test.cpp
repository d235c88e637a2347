/*
 * Cuts the corners of small polylines with GraphicChamfer and checks the points, spans and result
 * mask that come out. A test binds the chamfer to a graphic, sets its public settings, then calls
 * chamfer, which edits that graphic in place; settings therefore have to be made before the call.
 * The amount is a number or the name of a point variable, read as a fraction of the span by
 * default and as a length when amountMode is 1. Results are mostly read back as coordinates, which
 * keeps the checks independent of how new points are numbered.
 */
#include "kernel/editing/graphic_chamfer.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graphic_chamfer_test {

using namespace krel;
using namespace krel::test;

// Two straight spans of length 10 meeting at a right angle at point 1.
Graphic corner()
{
    return polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10)});
}

// Block ends are inclusive, and indices past the last point are dropped, so a size check on the
// returned list counts existing points and not stray mask entries.
std::vector<point_d> selectedPositions(const GraphicMask& m, const Graphic& g)
{
    std::vector<point_d> out;
    for (const auto& b : blocksFor(m, g))
        for (std::uint32_t i = b.first; i <= b.last && i < g.points.size(); ++i)
            out.push_back(g.points[i]);
    return out;
}

TEST(GraphicChamfer, AbsoluteAmountKeepingTheCorner)
{
    Graphic g = corner();
    GraphicChamfer c(g);
    // With mode 1 the amount is a length: 2.0 on a span of length 10 cuts at (8, 0).
    c.amountMode = 1;
    c.keepPoints = true;
    GraphicMask result;
    c.chamfer(selection(PointComponent, g, {{1, 1}}), 2.0, &result);
    ASSERT_EQ(g.points.size(), 5u);
    // Each of the two spans is split once, giving 4 spans, and the 3 old points gain 2.
    EXPECT_EQ(g.spanCount, 4u);
    // The corner stays; the two new points sit 2 units from it.
    const std::vector<point_d> sel = selectedPositions(result, g);
    ASSERT_EQ(sel.size(), 2u);
    expectNear(sel[0], point_d(8, 0));
    expectNear(sel[1], point_d(10, 2));
    EXPECT_EQ(result.component, PointComponent);
    EXPECT_EQ(result.maskMode, GraphicMask::CustomMask);
    // The comparison is exact: a kept corner must not move or be duplicated.
    EXPECT_EQ(std::count(g.points.begin(), g.points.end(), point_d(10, 0)), 1);
}

TEST(GraphicChamfer, DissolvedCornerBecomesOneStraightSpan)
{
    Graphic g = corner();
    GraphicChamfer c(g);
    c.amountMode = 1;
    GraphicMask result;
    c.chamfer(selection(PointComponent, g, {{1, 1}}), 2.0, &result);
    // Three points lose the corner and gain two cuts, 3 - 1 + 2 = 4; the spans are two shortened
    // ones and the join between them.
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(g.spanCount, 3u);
    EXPECT_EQ(std::count(g.points.begin(), g.points.end(), point_d(10, 0)), 0);
    const std::vector<point_d> sel = selectedPositions(result, g);
    ASSERT_EQ(sel.size(), 2u);
    expectNear(sel[0], point_d(8, 0));
    expectNear(sel[1], point_d(10, 2));
    // Spans hold their own end positions besides point indices, so these are checked separately
    // from the point list.
    const Span& mid = g.segments[0].spans[1];
    EXPECT_EQ(mid.type, Span::Line);
    expectNear(mid.startPosition, point_d(8, 0));
    expectNear(mid.endPosition, point_d(10, 2));
}

TEST(GraphicChamfer, RoundedAndArcShapes)
{
    Graphic r = corner();
    GraphicChamfer rc(r);
    rc.amountMode = 1;
    rc.mode = GraphicChamfer::Rounded;
    // The result mask is optional; null runs the chamfer for its effect on the graphic alone.
    rc.chamfer(selection(PointComponent, r, {{1, 1}}), 2.0, nullptr);
    const Span& j = r.segments[0].spans[1];
    EXPECT_EQ(j.type, Span::Curve);
    // Each control point goes 0.55191502449 of the cut length from its cut towards the corner: p1
    // is about (9.1038, 0) and p2 about (10, 0.8962).
    expectNear(j.p1(), point_d(8 + 2 * (1 - 0.44808497551), 0));
    expectNear(j.p2(), point_d(10, 2 - 2 * (1 - 0.44808497551)));

    Graphic a = corner();
    GraphicChamfer ac(a);
    ac.amountMode = 1;
    ac.mode = GraphicChamfer::Arc;
    GraphicMask result;
    ac.chamfer(selection(PointComponent, a, {{1, 1}}), 2.0, &result);
    // The fillet of radius 2 centred at (8, 2), cut in two halves.
    ASSERT_EQ(a.spanCount, 4u);
    const Span& h1 = a.segments[0].spans[1];
    const Span& h2 = a.segments[0].spans[2];
    EXPECT_EQ(h1.type, Span::Curve);
    EXPECT_EQ(h2.type, Span::Curve);
    // The halves meet at -45 degrees on the circle, about (9.4142, 0.5858).
    const point_d m(8 + 2 * std::cos(-M_PI / 4), 2 + 2 * std::sin(-M_PI / 4));
    expectNear(h1.endPosition, m);
    expectNear(a.points[h1.endPoint], m);
    expectNear(h2.endPosition, point_d(10, 2));
    // Three fits the two cuts plus the point where the halves meet.
    EXPECT_EQ(selectedPositions(result, a).size(), 3u);
}

TEST(GraphicChamfer, ArcOnCollinearPointsIsAStraightCubic)
{
    // With no bend there is no fillet circle. The cuts fall at x = 8 and x = 12, and the control
    // points at 0.33 and 0.66 of that gap, x = 9.32 and x = 10.64.
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(20, 0)});
    GraphicChamfer c(g);
    c.amountMode = 1;
    c.mode = GraphicChamfer::Arc;
    GraphicMask result;
    c.chamfer(selection(PointComponent, g, {{1, 1}}), 2.0, &result);
    const Span& j = g.segments[0].spans[1];
    EXPECT_EQ(j.type, Span::Curve);
    expectNear(j.p1(), point_d(8 + 0.33 * 4, 0));
    expectNear(j.p2(), point_d(8 + 0.66 * 4, 0));
    // Unlike the fillet at a real bend, this case selects no points in the result.
    EXPECT_TRUE(blocksFor(result, g).empty());
}

TEST(GraphicChamfer, NonPositiveAmountLeavesTheResultAlone)
{
    for (double amount : {0.0, -1.0}) {
        Graphic g = corner();
        GraphicChamfer c(g);
        // The mask starts with a component and a name that a chamfer would not give it, so a stray
        // write shows up.
        GraphicMask result(SegmentComponent);
        result.name = "untouched";
        c.chamfer(selection(PointComponent, g, {{1, 1}}), amount, &result);
        EXPECT_EQ(result.component, SegmentComponent);
        EXPECT_EQ(result.name, "untouched");
        EXPECT_EQ(g.points.size(), 3u);
    }
}

TEST(GraphicChamfer, SingleAmountLeavesNoVariableBehind)
{
    Graphic root = corner();
    // The child has its own points and its own mask entry, so the call has to work on, and clean
    // up after, both graphics.
    root.addChild(corner(), trans_affine());
    GraphicMask m(PointComponent);
    m.maskForGraphic(root).setIndex(1, true);
    m.maskForGraphic(root.children.front()).setIndex(1, true);
    GraphicChamfer c(root);
    c.chamfer(m, 0.2, nullptr);
    EXPECT_TRUE(root.variableInfo().empty());
    EXPECT_TRUE(root.children.front().variableInfo().empty());
    EXPECT_EQ(root.points.size(), 4u);
    EXPECT_EQ(root.children.front().points.size(), 4u);
}

TEST(GraphicChamfer, NamedVariableAmounts)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)});
    auto* v = g.createVariable<double>("amount", PointComponent, 0.0);
    // Items are indexed by point number. Points 0 and 3 keep the default 0, so of the four
    // selected points just point 1 has a positive amount.
    v->items[1] = 0.5;
    v->items[2] = -1.0; // not a corner
    GraphicChamfer c(g);
    c.keepPoints = true;
    GraphicMask result;
    c.chamfer(selection(PointComponent, g, {{0, 3}}), std::string("amount"), &result);
    EXPECT_EQ(g.points.size(), 6u);
    const std::vector<point_d> sel = selectedPositions(result, g);
    ASSERT_EQ(sel.size(), 2u);
    // A fraction of 0.5 on spans of length 10 cuts 5 units from (10, 0) on both sides.
    expectNear(sel[0], point_d(5, 0));
    expectNear(sel[1], point_d(10, 5));

    // A missing variable is created with default 0 and chamfers nothing.
    Graphic h = corner();
    GraphicChamfer ch(h);
    GraphicMask r2;
    ch.chamfer(selection(PointComponent, h, {{1, 1}}), std::string("missing"), &r2);
    EXPECT_TRUE(h.hasVariable<double>("missing", PointComponent));
    EXPECT_EQ(h.points.size(), 3u);

    // An empty name changes nothing and gives an empty point mask.
    GraphicMask r3(SpanComponent);
    // r3 starts as a span mask, so the component check proves that the call reset it.
    ch.chamfer(selection(PointComponent, h, {{1, 1}}), std::string(), &r3);
    EXPECT_EQ(r3.component, PointComponent);
    EXPECT_TRUE(r3.masks.empty());
}

// A selection naming points past the graphic's end (kept from a larger
// state of it), with amounts there: those are no corners.
TEST(GraphicChamfer, SelectedPointsPastTheEndAreNoCorners)
{
    for (const bool keep : {true, false}) {
        Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)});
        auto* v = g.createVariable<double>("amount", PointComponent, 0.0);
        // Twelve values give indices 6 and 11 a real amount; with amount 0 they would be skipped
        // anyway and the range check would go untested.
        v->items.assign(12, 0.5);
        GraphicChamfer c(g);
        c.keepPoints = keep;
        GraphicMask mask(PointComponent);
        mask.maskMode = GraphicMask::CustomMask;
        ComponentMask& m = mask.maskForGraphic(g);
        for (std::uint32_t i : {1u, 6u, 11u})
            m.setIndex(i, true);
        GraphicMask result;
        c.chamfer(mask, std::string("amount"), &result);
        // Only the corner at (10, 0) is cut.
        EXPECT_EQ(g.points.size(), keep ? 6u : 5u);
        // Both settings report the same two cuts; the point total is 4 + 2 = 6 with the corner
        // kept and 4 - 1 + 2 = 5 without it.
        EXPECT_EQ(selectedPositions(result, g).size(), 2u);
    }
}

// One relative amount applied at both ends of a span, with the cuts expected as fractions of that
// span's length.
struct BothEndsCase {
    double amount;
    double firstCut;  // along the span from its start
    double secondCut;
};

class ChamferBothEnds : public ::testing::TestWithParam<BothEndsCase> {};

TEST_P(ChamferBothEnds, RelativeCutsShareTheSpan)
{
    // The middle span (10,0)-(20,0) has both ends as corners.
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(20, 0), point_d(30, 0)});
    GraphicChamfer c(g);
    c.keepPoints = true;
    c.chamfer(selection(PointComponent, g, {{1, 2}}), GetParam().amount, nullptr);
    // Spans of the original middle: from (10,0) to the first cut, between
    // the cuts, and from the second cut to (20,0).
    const Segment& s = g.segments[0];
    // The outer spans are cut once and the middle one twice: 2 + 3 + 2 = 7. The assert guards the
    // indexing below.
    ASSERT_EQ(s.spans.size(), 7u);
    EXPECT_NEAR(s.spans[2].startPosition.x, 10.0, 1e-9);
    // At 0.7 both cuts land on x = 15, so span 3 has zero length but still exists.
    EXPECT_NEAR(s.spans[3].startPosition.x, 10.0 + 10.0 * GetParam().firstCut, 1e-9);
    EXPECT_NEAR(s.spans[4].startPosition.x, 10.0 + 10.0 * GetParam().secondCut, 1e-9);
    EXPECT_NEAR(s.spans[4].endPosition.x, 20.0, 1e-9);
}

// Two cuts of 0.7 would overlap, so both stop at the middle; two of 0.2 fit and stay at 0.2 and
// 0.8.
INSTANTIATE_TEST_SUITE_P(Amounts, ChamferBothEnds,
                         ::testing::Values(BothEndsCase {0.7, 0.5, 0.5}, BothEndsCase {0.2, 0.2, 0.8}));

TEST(GraphicChamfer, AbsoluteAmountBeyondTheSpanCutsAtItsFarEnd)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0)});
    GraphicChamfer c(g);
    c.amountMode = 1;
    c.keepPoints = true;
    // Point 1 ends an open line, so there is one span to cut. The length 12 exceeds its 10 and is
    // held at the far end, leaving a first span of zero length.
    c.chamfer(selection(PointComponent, g, {{1, 1}}), 12.0, nullptr);
    ASSERT_EQ(g.spanCount, 2u);
    expectNear(g.segments[0].spans[0].endPosition, point_d(0, 0));
}

TEST(GraphicChamfer, ClosedPolygonEveryCorner)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)}, true);
    GraphicChamfer c(g);
    c.amountMode = 1;
    GraphicMask result;
    // The selection is given as spans; the four sides stand for all four corners.
    c.chamfer(selection(SpanComponent, g, {{0, 3}}), 1.0, &result);
    EXPECT_EQ(g.points.size(), 8u);
    EXPECT_EQ(g.spanCount, 8u);
    EXPECT_EQ(selectedPositions(result, g).size(), 8u);
    // New points lie 1 unit from an old corner, so one coordinate is 1 or 9; a surviving corner
    // has just 0 and 10 and fails.
    for (const point_d& p : g.points)
        EXPECT_TRUE(p.x == 1 || p.x == 9 || p.y == 1 || p.y == 9) << p.x << "," << p.y;
    // The positions stored in the spans must agree with the points they index after all the
    // renumbering.
    for (const Span& sp : g.segments[0].spans) {
        expectNear(sp.startPosition, g.points[sp.startPoint]);
        expectNear(sp.endPosition, g.points[sp.endPoint]);
    }
}

} // namespace graphic_chamfer_test
