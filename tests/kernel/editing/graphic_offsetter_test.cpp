/*
 * Offsets small outlines with GraphicOffsetter and compares the points, span counts and masks with
 * values worked by hand. The offsetter works on the graphic it was given, so a test sets mask and
 * subdivision first, calls offset() and then reads the graphic and outputMask(). With a
 * subdivision mode set, selected curves are cut before they move, and the output mask counts the
 * new spans. A span running in +x moves to -y for a positive distance, which is outwards for an
 * outline that turns left at its corners.
 */
#include "kernel/editing/graphic_offsetter.h"
#include "kernel/geometry/bezier.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/span_curves.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graphic_offsetter_test {

using namespace krel;
using namespace krel::test;

Graphic square()
{
    return polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)}, true);
}

// One open segment: a curve from (0,0) to (10,0) bulging up, then a straight
// span on to (20,0) and another to (30,0).
Graphic curveThenLines()
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(20, 0));
    g.addPoint(point_d(30, 0));
    // The two vectors are relative to the end points, which puts the controls at (2, 6) and (8,
    // 6).
    Span c(0, 0, 1, g.points[0], vector_d(2, 6), vector_d(-2, 6), g.points[1]);
    Span l1(1, 1, 2, g.points[1], g.points[2]);
    Span l2(2, 2, 3, g.points[2], g.points[3]);
    g.createSegment(std::vector<Span> {c, l1, l2});
    g.recalculate();
    return g;
}

TEST(GraphicOffsetter, Defaults)
{
    Graphic g = square();
    GraphicOffsetter o(g);
    EXPECT_EQ(o.distance(), 0.0);
    EXPECT_EQ(o.subdivisions(), 2);
    EXPECT_EQ(o.subdivideMode(), GraphicOffsetter::NoSubdivision);
    EXPECT_FALSE(o.clone());
    EXPECT_TRUE(o.join());
}

TEST(GraphicOffsetter, ZeroDistanceChangesNothing)
{
    Graphic g = square();
    const std::vector<point_d> before = g.points;
    GraphicOffsetter o(g);
    const GraphicMask m = selection(SpanComponent, g, {{0, 3}});
    o.setMask(m);
    o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
    o.offset(0.0);
    EXPECT_EQ(g.points, before);
    EXPECT_EQ(o.outputMask(), m);
}

struct SquareCase {
    double distance;
    std::vector<point_d> expected;
};

class OffsetSquare : public ::testing::TestWithParam<SquareCase> {};

// The first corner lies on the lines y = 0 and x = 0; a distance of 1 moves these to y = -1 and x
// = -1, which meet at (-1, -1).
TEST_P(OffsetSquare, EveryCornerMovesToTheMeetingOfItsOffsetLines)
{
    Graphic g = square();
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 3}}));
    o.offset(GetParam().distance);
    g.recalculate();
    ASSERT_EQ(g.points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        expectNear(g.points[i], GetParam().expected[i]);
    // The spans follow their points.
    for (const Span& s : g.segments[0].spans) {
        expectNear(s.startPosition, g.points[s.startPoint]);
        expectNear(s.endPosition, g.points[s.endPoint]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Distances, OffsetSquare,
    ::testing::Values(SquareCase {1.0, {point_d(-1, -1), point_d(11, -1), point_d(11, 11), point_d(-1, 11)}},
                      SquareCase {-1.0, {point_d(1, 1), point_d(9, 1), point_d(9, 9), point_d(1, 9)}}));

TEST(GraphicOffsetter, StraightCubicMovesAsItsLine)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(4, 0));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], vector_d(1, 0), vector_d(-1, 0), g.points[1])});
    g.recalculate();
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 0}}));
    // The negative distance moves the span to +y, its controls along with its ends, and it stays a
    // curve.
    o.offset(-1.0);
    const Span& s = g.segments[0].spans[0];
    EXPECT_EQ(s.type, Span::Curve);
    expectNear(s.p0(), point_d(0, 1));
    expectNear(s.p1(), point_d(1, 1));
    expectNear(s.p2(), point_d(3, 1));
    expectNear(s.p3(), point_d(4, 1));
}

// An end of the open path belongs to one span and follows that span's normal, (0, -1) at the start
// and (1, 0) at the last point. The corner between them goes to where y = -1 meets x = 11.
TEST(GraphicOffsetter, OpenEndsMoveAlongTheirOwnSpan)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10)});
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 1}}));
    o.offset(1.0);
    expectNear(g.points[0], point_d(0, -1));
    expectNear(g.points[1], point_d(11, -1));
    expectNear(g.points[2], point_d(11, 10));
}

// Both offset lines are the same line here, so they have no single meeting point and the shared
// point moves along the common normal.
TEST(GraphicOffsetter, CollinearSpansMoveInParallel)
{
    Graphic g = polyline({point_d(0, 0), point_d(5, 0), point_d(10, 0)});
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 1}}));
    o.offset(2.0);
    expectNear(g.points[0], point_d(0, -2));
    expectNear(g.points[1], point_d(5, -2));
    expectNear(g.points[2], point_d(10, -2));
}

TEST(GraphicOffsetter, UnselectedSpansKeepTheirData)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(10, 10)});
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 0}}));
    o.offset(1.0);
    expectNear(g.points[0], point_d(0, -1));
    // Only the selected span counts at the shared point: it goes straight to (10, -1), not to (11,
    // -1) as with both selected.
    expectNear(g.points[1], point_d(10, -1));
    expectNear(g.points[2], point_d(10, 10));
    // The unselected span keeps its cached positions until recalculated.
    expectNear(g.segments[0].spans[1].startPosition, point_d(10, 0));
}

TEST(GraphicOffsetter, FixedSubdivisionCutsByRepeatedAddition)
{
    Graphic g = curveThenLines();
    const arcwise::Bezier original = bezierFromSpan(g.segments[0].spans[0]);
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 0}, {2, 2}}));
    o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
    o.setSubdivisions(10);
    const double d = 0.5;
    o.offset(d);
    // The steps of 0.1 are summed, and a cut has to lie more than 0.1 past the one before. 0.1
    // fails against 0; 0.2 passes; the sum 0.30000000000000004 just passes; 0.4, 0.6 and 0.8 fall
    // short. Five cuts make six pieces, so the curve fills 0 to 5 and the last line moves from
    // index 2 to 7.
    EXPECT_EQ(g.spanCount, 8u);
    EXPECT_EQ(blocksFor(o.outputMask(), g), (Blocks {{0, 5}, {7, 7}}));

    // Each piece starts at the original curve's point at its cut, moved by
    // d along the offset direction.
    const std::vector<double> cuts = {0.0, 0.2, 0.3, 0.5, 0.7, 0.9};
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const point_d p = original.compute(cuts[k]);
        const point_d t = original.derivative(cuts[k]);
        const double len = std::hypot(t.x, t.y);
        // (t.y, -t.x) is the tangent turned to the right: a tangent of (1, 0) gives (0, -1).
        expectNear(g.segments[0].spans[k].startPosition, point_d(p.x + d * t.y / len, p.y - d * t.x / len), 1e-6);
    }
}

TEST(GraphicOffsetter, FixedSubdivisionOfOneOrLessCutsNothing)
{
    for (int n : {1, 0, -3}) {
        Graphic g = curveThenLines();
        GraphicOffsetter o(g);
        o.setMask(selection(SpanComponent, g, {{0, 0}, {2, 2}}));
        o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
        o.setSubdivisions(n);
        o.offset(0.5);
        EXPECT_EQ(g.spanCount, 3u) << n;
        EXPECT_EQ(blocksFor(o.outputMask(), g), (Blocks {{0, 0}, {2, 2}})) << n;
    }
}

TEST(GraphicOffsetter, HugeSubdivisionCountStaysBounded)
{
    Graphic g = curveThenLines();
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 0}}));
    // This mode value has to act as a fixed count: leaving the curve whole would keep three spans.
    o.setSubdivideMode(GraphicOffsetter::SubdivideMode(7));
    o.setSubdivisions(2000000000);
    o.offset(0.5);
    // Cuts at least 0.1 apart between 0.02 and 0.98: at most ten pieces.
    EXPECT_GE(g.spanCount, 10u);
    EXPECT_LE(g.spanCount, 12u);
}

TEST(GraphicOffsetter, StraightEndSpanOnlyAtOuterCorners)
{
    // A straight cubic into a left turn: adaptive cuts at its middle, and the
    // outer offset splits off a straight thousandth before the corner.
    auto build = [] {
        Graphic g;
        g.addPoint(point_d(0, 0));
        g.addPoint(point_d(10, 0));
        g.addPoint(point_d(10, 10));
        // With the controls at a third of the chord the slope of x would be constant and give no
        // cut. At 2.5 it peaks in the middle, which gives the cut at 0.5.
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], vector_d(2.5, 0), vector_d(-2.5, 0), g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2])});
        g.recalculate();
        return g;
    };
    Graphic outer = build();
    GraphicOffsetter o(outer);
    o.setMask(selection(SpanComponent, outer, {{0, 1}}));
    o.setSubdivideMode(GraphicOffsetter::AdaptiveSubdivision);
    o.offset(1.0);
    outer.recalculate();
    // Two spans, one cut and one straight end; the straight end is span 2, just before the line.
    ASSERT_EQ(outer.spanCount, 4u);
    EXPECT_EQ(outer.segments[0].spans[2].type, Span::Line);
    EXPECT_EQ(blocksFor(o.outputMask(), outer), (Blocks {{0, 3}}));
    // The straight end and the next line meet at the offset corner.
    expectNear(outer.segments[0].spans[3].startPosition, point_d(11, -1));

    Graphic inner = build();
    GraphicOffsetter i(inner);
    i.setMask(selection(SpanComponent, inner, {{0, 1}}));
    i.setSubdivideMode(GraphicOffsetter::AdaptiveSubdivision);
    i.offset(-1.0);
    EXPECT_EQ(inner.spanCount, 3u);
    EXPECT_EQ(blocksFor(i.outputMask(), inner), (Blocks {{0, 2}}));
}

TEST(GraphicOffsetter, FilledMaskSubdividesEveryCurve)
{
    Graphic g = curveThenLines();
    GraphicMask m(SpanComponent);
    m.filled = true;
    m.maskForGraphicId(GraphicId(QUuid::createUuid())); // ignored while filled
    GraphicOffsetter o(g);
    o.setMask(m);
    o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
    o.setSubdivisions(2);
    o.offset(0.5);
    // The curve is halved and gets a straight end before the corner.
    EXPECT_EQ(g.spanCount, 5u);
}

TEST(GraphicOffsetter, UnknownGraphicStopsThePrePass)
{
    Graphic g = curveThenLines();
    GraphicMask m(SpanComponent);
    m.maskForGraphicId(GraphicId(QUuid::createUuid())).setIndex(0, true);
    m.maskForGraphic(g).setIndex(0, true);
    GraphicOffsetter o(g);
    o.setMask(m);
    o.setSubdivideMode(GraphicOffsetter::FixedSubdivision);
    o.setSubdivisions(4);
    o.offset(0.5);
    // The unknown id is entered first and ends the pass before the graphic's own entry is reached.
    // Four subdivisions there would have made 3 + 3 spans.
    EXPECT_EQ(g.spanCount, 3u);
}

TEST(GraphicOffsetter, NonFiniteDistanceDoesNotCrash)
{
    Graphic g = curveThenLines();
    GraphicOffsetter o(g);
    o.setMask(selection(SpanComponent, g, {{0, 2}}));
    o.setSubdivideMode(GraphicOffsetter::AdaptiveSubdivision);
    o.offset(std::nan(""));
    // Runs on the graphic as the NaN offset left it.
    o.offset(INFINITY);
    SUCCEED();
}

TEST(PointAngle, SignedAngleBetweenDirections)
{
    // The angle is taken at o, from the first direction to the second, and counter-clockwise is
    // positive. Opposite directions give +pi, and distance from o does not matter: (3, 1) is twice
    // as far as (2, 1).
    const point_d o(1, 1);
    EXPECT_NEAR(pointAngle(o, point_d(2, 1), point_d(1, 2)), M_PI / 2, 1e-12);
    EXPECT_NEAR(pointAngle(o, point_d(1, 2), point_d(2, 1)), -M_PI / 2, 1e-12);
    EXPECT_NEAR(pointAngle(o, point_d(2, 1), point_d(0, 1)), M_PI, 1e-12);
    EXPECT_EQ(pointAngle(o, point_d(2, 1), point_d(3, 1)), 0.0);
}

} // namespace graphic_offsetter_test
