/*
 * Checks the pen-like drawing builder against small graphics whose points, spans and closures can
 * be worked out by hand. Each test gives a builder a pointer to an empty graphic, puts the pen
 * down with a move or draws a whole shape, and then reads the result from both: pen state and the
 * unfinished segment from the builder, finished points and segments from the graphic. Segments
 * collect in the builder until a call ends them, so most tests call `endGraphic` before they look
 * at segments, counts or flags. Those that look earlier do so to pin down when a segment is handed
 * over or split.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graphic_builder_test {

using namespace krel;

// Length of a control handle as a share of the radius, for one quarter of a circle or ellipse.
// With radius 10 the control lies about 5.519 from the end it belongs to.
constexpr double Handle = 0.55191502449;

double pointDistance(const point_d& a, const point_d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// With no move made, `lastIndex` is `NoIndex`, so each drawing call must return `NoIndex` and
// leave the point list empty.
TEST(GraphicBuilder, StartsClosedWithDefaults)
{
    Graphic g;
    GraphicBuilder b(&g);
    EXPECT_EQ(b.graphic, &g);
    EXPECT_DOUBLE_EQ(b.tolerance, 1e-6);
    EXPECT_EQ(b.lastIndex, NoIndex);
    EXPECT_EQ(b.lineTo(point_d(1, 1)), NoIndex);
    EXPECT_EQ(b.lineToIndex(0), NoIndex);
    EXPECT_EQ(b.curveTo(point_d(0, 0), point_d(1, 1), point_d(2, 2)), NoIndex);
    EXPECT_TRUE(g.points.empty());
}

TEST(GraphicBuilder, LineToMergesWithinTolerance)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    // 1e-7 is under the tolerance of 1e-6, so the call answers with the point already there, 0,
    // and makes no span. The 1e-5 further down is over it and makes point 1.
    EXPECT_EQ(b.lineTo(1e-7, 0), 0u);
    EXPECT_EQ(g.points.size(), 1u);
    EXPECT_TRUE(b.currentSegment.spans.empty());
    EXPECT_EQ(b.lineTo(1e-5, 0), 1u);
    EXPECT_EQ(g.points.size(), 2u);
    ASSERT_EQ(b.currentSegment.spans.size(), 1u);
    EXPECT_EQ(b.currentSegment.spans[0].startPoint, 0u);
    EXPECT_EQ(b.currentSegment.spans[0].endPoint, 1u);
}

TEST(GraphicBuilder, LineToSubdivides)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    // Four steps of length 1 add points 1 to 4, and the index returned is that of the last one.
    EXPECT_EQ(b.lineTo(point_d(4, 0), 4), 4u);
    b.endGraphic();
    ASSERT_EQ(g.points.size(), 5u);
    for (unsigned i = 1; i <= 4; ++i)
        EXPECT_NEAR(g.points[i].x, double(i), 1e-12);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.segments[0].spans.size(), 4u);
    EXPECT_EQ(g.spanCount, 4u);
}

TEST(GraphicBuilder, SquareRectangleClosesOnItsFirstPoint)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawRect(0, 0, 10, 5);
    EXPECT_NE(b.lastIndex, NoIndex); // the closing line leaves the pen open
    b.endGraphic();
    // Four points, not five: the closing line ends on point 0 instead of adding a second point at
    // the same place.
    ASSERT_EQ(g.points.size(), 4u);
    ASSERT_EQ(g.segments.size(), 1u);
    const Segment& s = g.segments[0];
    ASSERT_EQ(s.spans.size(), 4u);
    EXPECT_EQ(s.last().endPoint, 0u);
    EXPECT_TRUE(s.closed());
    EXPECT_TRUE(g.hasClosedPaths());
    EXPECT_EQ(b.builtPath.segments.size(), 1u);
}

TEST(GraphicBuilder, RoundedRectangleClampsTheRadius)
{
    Graphic g;
    GraphicBuilder b(&g);
    // The radius of 100 is cut to half the shorter side, 20 / 2 = 10.
    b.drawRect(0, 0, 50, 20, 1, 100);
    // Here the outline ends with a corner curve onto its first point, and a curve to an existing
    // point lifts the pen. The square rectangle ends with a line, which does not.
    EXPECT_EQ(b.lastIndex, NoIndex);
    b.endGraphic();
    ASSERT_EQ(g.segments.size(), 1u);
    const Segment& s = g.segments[0];
    // With R = 10 the vertical edges have no length: their ends merge, so
    // two lines and four corners remain.
    ASSERT_EQ(s.spans.size(), 6u);
    EXPECT_TRUE(s.closed());
    // First point (R, 0); the first corner runs from (50 - R, 0) to (50, R).
    EXPECT_EQ(g.points[0], point_d(10, 0));
    const Span& corner = s.spans[1];
    EXPECT_EQ(corner.type, Span::Curve);
    EXPECT_EQ(corner.startPosition, point_d(40, 0));
    EXPECT_EQ(corner.endPosition, point_d(50, 10));
    EXPECT_NEAR(corner.p1().x, 40 + Handle * 10, 1e-12);
    EXPECT_NEAR(corner.p1().y, 0, 1e-12);
    EXPECT_NEAR(corner.p2().x, 50, 1e-12);
    EXPECT_NEAR(corner.p2().y, 10 - Handle * 10, 1e-12);
    EXPECT_EQ(s.last().endPoint, 0u);
}

TEST(GraphicBuilder, EllipseHandles)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawEllipse(point_d(0, 0), 20, 10);
    EXPECT_EQ(b.lastIndex, NoIndex);
    b.endGraphic();
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(g.points[0], point_d(0, -10));
    ASSERT_EQ(g.segments.size(), 1u);
    const Segment& s = g.segments[0];
    ASSERT_EQ(s.spans.size(), 4u);
    EXPECT_TRUE(s.closed());
    EXPECT_NEAR(s.spans[0].p1().x, Handle * 20, 1e-12);
    EXPECT_NEAR(s.spans[0].p1().y, -10, 1e-12);
    EXPECT_EQ(s.spans[0].endPosition, point_d(20, 0));

    Graphic h;
    GraphicBuilder wide(&h);
    // This form takes a box, so 40 by 20 gives radii 20 and 10 and a top point at x = 20. Half of
    // the last argument, 0.1, is added to the handle share, which puts the first control at about
    // 20 + 0.652 * 20 = 33.04.
    wide.drawEllipse(0, 0, 40, 20, 1, 0.2);
    wide.endGraphic();
    EXPECT_NEAR(h.segments[0].spans[0].p1().x - 20, (Handle + 0.1) * 20, 1e-12);
}

TEST(GraphicBuilder, SecondShapeClosesOnItsOwnStart)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawRect(0, 0, 10, 10);
    b.drawRect(20, 0, 10, 10);
    b.drawRect(40, 0, 10, 10, 1, 2);
    b.drawEllipse(point_d(70, 5), 5, 5);
    b.endGraphic();
    ASSERT_EQ(g.segments.size(), 4u);
    // Plain rectangles use four points each and the rounded one eight, so the shapes start at 0,
    // 4, 4 + 4 = 8 and 8 + 8 = 16. A shape that closed on point 0 of the graphic would fail here.
    const std::uint32_t starts[] = {0, 4, 8, 16};
    for (unsigned i = 0; i < 4; ++i) {
        const Segment& s = g.segments[i];
        EXPECT_TRUE(s.closed()) << i;
        EXPECT_EQ(s.firstPointIndex(), starts[i]) << i;
        EXPECT_EQ(s.lastPointIndex(), starts[i]) << i;
    }
    // The shapes share no points, so no junction may be flagged.
    EXPECT_EQ(g.flags & HasJunctions, 0u);
}

TEST(GraphicBuilder, CurveToSubdividesAndKeepsTheEnd)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    // Two inner points come before the end in the list, so the end has index 3. A caller must go
    // on from the returned index, not from one worked out before the cut.
    const std::uint32_t end = b.curveTo(point_d(0, 10), point_d(10, 10), point_d(10, 0), 3);
    b.endGraphic();
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(end, 3u);
    EXPECT_EQ(g.points[end], point_d(10, 0));
    ASSERT_EQ(g.segments[0].spans.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(g.segments[0].spans[i].startPoint, i);
        EXPECT_EQ(g.segments[0].spans[i].endPoint, i + 1);
    }
}

TEST(GraphicBuilder, CurveToAnExistingPointEndsTheSegment)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    b.lineTo(10, 0);
    // The `0u` picks the overload that takes a point index. The segment is in the graphic as soon
    // as the call returns, and a new move is needed before drawing can go on.
    EXPECT_EQ(b.curveTo(point_d(10, 10), point_d(0, 10), 0u), 0u);
    EXPECT_EQ(b.lastIndex, NoIndex);
    EXPECT_EQ(b.lineTo(5, 5), NoIndex);
    EXPECT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
}

TEST(GraphicBuilder, LineToIndexSubdividesAndSplitsAtTheTarget)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    b.lineTo(10, 0);
    b.lineTo(20, 0);
    b.endSegment();
    b.moveTo(10, 10);
    // Two steps from (10, 10) to point 1 at (10, 0) add one point halfway, number 4, and reuse
    // point 1 as the end.
    EXPECT_EQ(b.lineToIndex(1, 2), 1u);
    b.endGraphic();
    // The first line is split at the point the second one reached.
    ASSERT_EQ(g.segments.size(), 3u);
    EXPECT_EQ(g.points.size(), 5u);
    EXPECT_EQ(g.points[4], point_d(10, 5));
    // Both halves of the cut line and the new line have an end at point 1.
    EXPECT_EQ(g.segmentsWithEndPoint(1, true).size(), 3u);
}

TEST(GraphicBuilder, MoveToIndex)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    b.lineTo(10, 0);
    b.lineTo(20, 0);
    b.endSegment();
    // Only points 0 to 2 exist; a failed move leaves the pen up.
    EXPECT_EQ(b.moveToIndex(7), NoIndex);
    EXPECT_EQ(b.lastIndex, NoIndex);
    EXPECT_EQ(b.moveToIndex(1), 1u);
    EXPECT_EQ(g.activePointIndex(), 1u);
    EXPECT_EQ(b.position, point_d(10, 0));
    // The move itself splits the line at point 1, before anything is drawn from there.
    EXPECT_EQ(g.segments.size(), 2u);
    b.lineTo(10, 10);
    b.endGraphic();
    EXPECT_EQ(g.segments.size(), 3u);
    EXPECT_EQ(g.flags & HasJunctions, HasJunctions);
}

TEST(GraphicBuilder, ArcThroughTwoPoints)
{
    Graphic g;
    GraphicBuilder b(&g);
    // The ends are 20 apart, twice the radius, so the centre must be the origin.
    b.drawArc(point_d(-10, 0), point_d(10, 0), 10, 1, false);
    b.endGraphic();
    // Count 1 still draws three arc spans, on the circle of radius 10.
    ASSERT_EQ(g.segments.size(), 1u);
    ASSERT_EQ(g.segments[0].spans.size(), 3u);
    for (const point_d& p : g.points)
        EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 1e-9);
    EXPECT_NEAR(g.points.front().x, -10, 1e-9);
    EXPECT_NEAR(g.points.back().x, 10, 1e-9);
    for (const Span& sp : g.segments[0].spans) {
        EXPECT_EQ(sp.type, Span::Curve);
        EXPECT_NEAR(pointDistance(sp.pointAtPercent(0.5), point_d(0, 0)), 10.0, 1e-3);
    }

    Graphic flat;
    GraphicBuilder f(&flat);
    // With a radius this small against a distance of 9, the three spans come out as straight
    // lines.
    f.drawArc(point_d(0, 0), point_d(9, 0), 5e-5, 1, false);
    f.endGraphic();
    ASSERT_EQ(flat.segments.size(), 1u);
    ASSERT_EQ(flat.segments[0].spans.size(), 3u);
    for (const Span& sp : flat.segments[0].spans)
        EXPECT_EQ(sp.type, Span::Line);
}

TEST(GraphicBuilder, SpiralEndsExactlyAndStaysSmooth)
{
    Graphic g;
    GraphicBuilder b(&g);
    const double pi = std::acos(-1.0);
    // The radius grows from 10 at angle 0 to 40 at 3 pi, so the end is at 40 * cos(3 pi) = -40 on
    // the x axis.
    b.drawSpiral(point_d(0, 0), 10, 0, 40, 3 * pi, 6, false);
    b.endGraphic();
    ASSERT_EQ(g.segments[0].spans.size(), 6u);
    const Span& last = g.segments[0].spans.back();
    EXPECT_NEAR(last.endPosition.x, -40, 1e-9);
    EXPECT_NEAR(last.endPosition.y, 0, 1e-9);
    // At every joint the incoming and outgoing controls are collinear.
    const auto& spans = g.segments[0].spans;
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
        const vector_d in = spans[i].controlIn;
        const vector_d out = spans[i + 1].controlOut;
        // The cross product of two vectors is zero when they lie on one line, so a kink at a joint
        // would show up here.
        EXPECT_NEAR(in.x * out.y - in.y * out.x, 0.0, 1e-9) << i;
    }

    Graphic lines;
    GraphicBuilder l(&lines);
    l.drawSpiral(point_d(0, 0), 0, 0, 10, pi, 4, true);
    l.endGraphic();
    ASSERT_EQ(lines.points.size(), 5u);
    // Point 2 is halfway: radius 5 at angle pi / 2, which is (0, 5).
    EXPECT_NEAR(lines.points[2].x, 0, 1e-12);
    EXPECT_NEAR(lines.points[2].y, 5, 1e-12);
}

TEST(GraphicBuilder, SpiralToCountsItsSteps)
{
    Graphic g;
    GraphicBuilder b(&g);
    const double pi = std::acos(-1.0);
    b.moveTo(10, 0);
    // pi / 0.5 is about 6.28, and the part step left over needs a span too, hence 7.
    EXPECT_EQ(b.spiralTo(point_d(0, 0), 10, 0, 20, pi, 0.5, true, false), 7u);
    EXPECT_EQ(b.currentSegment.spans.size(), 7u);
    EXPECT_EQ(b.spiralTo(point_d(0, 0), 20, pi, 20, 2 * pi, 0, true, true), 1u);
    // A step that is zero or not a number cannot make it spin for ever.
    EXPECT_EQ(b.spiralTo(point_d(0, 0), 20, 0, 20, 0, 0.0, true, false), 1u);
    EXPECT_EQ(b.spiralTo(point_d(0, 0), 20, 0, 20, 1, std::nan(""), true, false), 1u);
}

TEST(GraphicBuilder, AggPathBecomesClosedSegments)
{
    VertexPath path;
    path.move_to(0, 0);
    path.line_to(10, 0);
    path.line_to(10, 10);
    path.move_to(20, 0);
    path.curve4(30, 0, 30, 10, 20, 10);
    path.end_poly(agg::path_flags_close);
    Graphic g;
    GraphicBuilder b(&g);
    b.drawAggPath(path);
    b.endGraphic();
    ASSERT_EQ(g.segments.size(), 2u);
    // The path gives two lines and no closing command here; the third span is the line added back
    // to point 0.
    EXPECT_EQ(g.segments[0].spans.size(), 3u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_EQ(g.segments[0].firstPointIndex(), 0u);
    ASSERT_EQ(g.segments[1].spans.size(), 2u);
    EXPECT_TRUE(g.segments[1].closed());
    EXPECT_EQ(g.segments[1].spans[0].type, Span::Curve);
    EXPECT_EQ(g.segments[1].spans[0].p1(), point_d(30, 0));
    EXPECT_EQ(g.segments[1].spans[1].type, Span::Line);
}

} // namespace graphic_builder_test
