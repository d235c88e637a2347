/*
 * Runs hit tests, containment tests, clean-up edits, path positions, bounds and point lookup on
 * small hand-built graphics. Each test makes its own graphics, either with the polyline fixture,
 * whose points lie 10 apart on the x axis, or with a GraphicBuilder that writes into a graphic
 * through a pointer. With the builder, endGraphic comes before the result is queried. Many inputs
 * sit just inside and just outside a tolerance, so a changed comparison or unit shows up as a
 * failed expectation.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphics_utilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graphics_utilities_test {

using namespace krel;
using GU = GraphicsUtilities;

// Builds an axis-aligned square with sides of length d and one corner at (x, y). The result holds
// one closed segment and at least two paths, which is why tests can index both paths[0] and
// paths[1].
Graphic square(double x, double y, double d)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawRect(x, y, d, d);
    b.endGraphic();
    return g;
}

// A closed square 0..10 with an open tail from its corner (10, 10) to (20, 20).
Graphic loopWithTail()
{
    Graphic g;
    GraphicBuilder b(&g);
    b.drawRect(0, 0, 10, 10);
    // Ending the segment here keeps the square and the tail apart, so the graphic has two segments
    // and an edit can drop one without touching the other.
    b.endSegment();
    // Moving to an existing point by index lets the tail share the square's corner. The graphic
    // then has five points, four for the square and one for the tail's far end.
    b.moveToIndex(2);
    b.lineTo(20, 20);
    b.endGraphic();
    return g;
}

TEST(GraphicsUtilities, HitTestPointsUsesAClosedSquare)
{
    const Graphic g = test::polyline(2);
    std::uint32_t index = NoIndex;
    // The point is 2 away from (10, 0) on both axes, about 2.83 in a straight line, yet it hits
    // with tolerance 2. The test is therefore made per axis, and its limit is inclusive.
    EXPECT_TRUE(GU::hitTestPoints(&g, 2.0, point_d(12, 2), &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(GU::hitTestPoints(&g, 2.0, point_d(12.001, 0), &index));
    // A null graphic is accepted and counts as a miss.
    EXPECT_FALSE(GU::hitTestPoints(nullptr, 2.0, point_d(0, 0), &index));
}

TEST(GraphicsUtilities, HitTestSpanIsStrict)
{
    const Graphic g = test::polyline(2); // (0,0)-(10,0)-(20,0)
    std::uint32_t span = NoIndex;
    std::uint32_t segment = NoIndex;
    point_d closest(0, 0);
    double t = -1;
    // The point lies exactly 2 from the line and misses, while 1.99 hits below. Unlike the point
    // test, the limit itself is excluded here.
    EXPECT_FALSE(GU::hitTestSpan(&g, 2.0, point_d(15, 2), &span, &segment, &closest, &t));
    // The outputs hold the last span examined.
    EXPECT_EQ(span, 1u);
    // On a miss the segment index stays untouched although the span index has been written, so
    // callers must rely on the return value and not on the outputs.
    EXPECT_EQ(segment, NoIndex);
    EXPECT_NEAR(closest.x, 15, 1e-2);
    EXPECT_TRUE(GU::hitTestSpan(&g, 2.0, point_d(15, 1.99), &span, &segment, &closest, &t));
    EXPECT_EQ(span, 1u);
    EXPECT_EQ(segment, 0u);
    // x = 15 is halfway along span 1, which runs from 10 to 20, hence t = 0.5.
    EXPECT_NEAR(t, 0.5, 1e-2);

    std::uint32_t seg2 = NoIndex;
    std::uint32_t span2 = NoIndex;
    // The segment index comes before the span index here, the reverse of hitTestSpan. The two have
    // the same type, so the compiler won't notice a swap. The closest point and t may be null.
    EXPECT_TRUE(GU::hitTestSegment(&g, 2.0, point_d(5, 1), &seg2, &span2, nullptr, nullptr));
    EXPECT_EQ(seg2, 0u);
    EXPECT_EQ(span2, 0u);
}

TEST(GraphicsUtilities, HitTestPathFindsTheClosedPath)
{
    Graphic g = square(0, 0, 10);
    Graphic other = square(20, 0, 10);
    // After the merge one graphic holds the paths of both squares, at x 0..10 and 20..30, with a
    // gap between them.
    g.mergeGraphic(other, trans_affine());
    std::uint32_t path = NoIndex;
    // (25, 5) is inside the second square. The index returned isn't fixed by the test; instead the
    // path it names is checked for its orientation flag and for bounds around the point.
    ASSERT_TRUE(GU::hitTestPath(&g, 0, point_d(25, 5), &path, false));
    EXPECT_TRUE(g.paths[path].orientation);
    EXPECT_TRUE(g.paths[path].bounds.contains(point_d(25, 5)));
    // Even a tolerance of 100 doesn't make an outside point hit: (15, 5) is in the gap between the
    // squares, and (-1, 5) is left of the first one, tried with the last flag set.
    EXPECT_FALSE(GU::hitTestPath(&g, 100, point_d(15, 5), &path, false));
    EXPECT_FALSE(GU::hitTestPath(&g, 100, point_d(-1, 5), &path, true));
}

TEST(GraphicsUtilities, ContainsPointFillsClosedOutlinesOnly)
{
    const Graphic sq = square(0, 0, 10);
    EXPECT_TRUE(GU::graphicContainsPoint(&sq, point_d(5, 5), 2, false));
    EXPECT_TRUE(GU::graphicContainsPoint(&sq, point_d(11, 5), 2, false)); // near an edge
    // The tolerance of 2 widens the square: (11, 5) is 1 from the edge x = 10 and counts, (13, 5)
    // is 3 away and doesn't.
    EXPECT_FALSE(GU::graphicContainsPoint(&sq, point_d(13, 5), 2, false));

    // An open "U": inside its hull only when filling is forced.
    Graphic u;
    GraphicBuilder b(&u);
    b.moveTo(0, 10);
    b.lineTo(0, 0);
    b.lineTo(10, 0);
    b.lineTo(10, 10);
    b.endGraphic();
    // (5, 5) is 5 away from all three sides of the U, so nearness can't decide it and the result
    // depends on the fill flag alone. (5, 1) below is 1 from the bottom side and hits without
    // filling.
    EXPECT_FALSE(GU::graphicContainsPoint(&u, point_d(5, 5), 2, false));
    EXPECT_TRUE(GU::graphicContainsPoint(&u, point_d(5, 5), 2, true));
    EXPECT_TRUE(GU::graphicContainsPoint(&u, point_d(5, 1), 2, false));
}

TEST(GraphicsUtilities, LegacyContainmentUsesTenUnits)
{
    Graphic line;
    GraphicBuilder b(&line);
    b.moveTo(0, 0);
    b.lineTo(100, 0);
    b.lineTo(100, 100);
    b.endGraphic();
    // The distances 9 and 11 to the open outline lie on either side of the ten-unit limit. No
    // tolerance is passed, because this variant has it built in.
    EXPECT_TRUE(GU::graphicContainsPointLegacy(&line, point_d(50, 9)));
    EXPECT_FALSE(GU::graphicContainsPointLegacy(&line, point_d(50, 11)));
    const Graphic sq = square(0, 0, 10);
    EXPECT_TRUE(GU::graphicContainsPointLegacy(&sq, point_d(5, 5)));
    // The ten-unit margin doesn't apply to a closed outline: this point is 1 outside the square
    // and still misses.
    EXPECT_FALSE(GU::graphicContainsPointLegacy(&sq, point_d(11, 5)));
}

TEST(GraphicsUtilities, HorizontalEdgeAtTheScanlineIsNotCounted)
{
    const Graphic sq = square(0, 0, 10);
    // On the bottom edge's line, left of the square: only the vertical
    // edges could count, and both start at that y, so nothing does.
    EXPECT_FALSE(GU::graphicContainsPoint(&sq, point_d(-5, 0), 0.5, true));
    // This point lies on the top edge itself, at distance 0, so it is contained.
    EXPECT_TRUE(GU::graphicContainsPoint(&sq, point_d(5, 10), 0.5, true));
}

TEST(GraphicsUtilities, HierarchyContainmentMapsIntoEachChild)
{
    Graphic root;
    root.renderOrder = RenderOrder::BelowChildren;
    Graphic child = square(0, 0, 10);
    child.renderOrder = RenderOrder::BelowChildren;
    // The child is placed 100 to the right, so (105, 5) in the root is (5, 5) in the child, while
    // (5, 5) in the root maps to (-95, 5) and misses.
    root.addChild(child, trans_affine::translation(100, 0));
    root.rebuildBounds(true);
    GraphicId id;
    ASSERT_TRUE(GU::graphicHierarchyContainsPoint(&root, point_d(105, 5), &id, 0.5, false));
    // The expected id is read from the child stored in the root, since the local variable is a
    // different object from the stored one.
    EXPECT_EQ(id, root.children.front().graphicId());
    EXPECT_FALSE(GU::graphicHierarchyContainsPoint(&root, point_d(5, 5), &id, 0.5, false));
}

TEST(GraphicsUtilities, ContainmentOfParts)
{
    // An L: the square 0..20 minus the quadrant x > 10, y > 10.
    Graphic l;
    GraphicBuilder b(&l);
    b.moveTo(0, 0);
    b.lineTo(20, 0);
    b.lineTo(20, 10);
    b.lineTo(10, 10);
    b.lineTo(10, 20);
    b.lineTo(0, 20);
    // Going back to point 0 by index closes the outline on the existing point, which makes it a
    // fillable shape.
    b.lineToIndex(0);
    b.endGraphic();
    // Corners (2, 2) and (8, 18) are inside; (18, 18) is not, and not tested.
    EXPECT_TRUE(GU::graphicContainsBounds(&l, bounds_d(2, 2, 8, 18)));
    // The corner (18, 18) falls in the cut-out quadrant, so the box isn't contained even though
    // (2, 2) is inside.
    EXPECT_FALSE(GU::graphicContainsBounds(&l, bounds_d(2, 2, 18, 18)));
    // Default-constructed bounds have no extent to test and are reported as not contained.
    EXPECT_FALSE(GU::graphicContainsBounds(&l, bounds_d()));

    const Graphic inner = square(2, 2, 5);
    EXPECT_TRUE(GU::graphicContainsSpan(&l, inner.segments[0].spans[0]));
    EXPECT_TRUE(GU::graphicContainsSegment(&l, inner.segments[0]));
    EXPECT_TRUE(GU::graphicContainsPath(&l, inner.paths[0]));
    // This square covers 12..17 on both axes and so lies wholly in the cut-out quadrant.
    const Graphic outside = square(12, 12, 5);
    EXPECT_FALSE(GU::graphicContainsSegment(&l, outside.segments[0]));
    EXPECT_FALSE(GU::graphicContainsPath(&l, outside.paths[0]));
}

TEST(GraphicsUtilities, NormalForPoint)
{
    const Graphic g = test::polyline(1); // (0,0) -> (10,0)
    // For a span heading along +x the normal is (0, -1), at the start point as well as at the end
    // point, where no further span follows.
    const vector_d start = GU::normalForPt(&g, 0);
    EXPECT_DOUBLE_EQ(start.x, 0);
    EXPECT_DOUBLE_EQ(start.y, -1);
    const vector_d end = GU::normalForPt(&g, 1);
    EXPECT_DOUBLE_EQ(end.x, 0);
    EXPECT_DOUBLE_EQ(end.y, -1);
    // An index past the last point gives the zero vector, so a caller that divides by the length
    // must check for it.
    const vector_d none = GU::normalForPt(&g, 9);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(GraphicsUtilities, RemoveStumps)
{
    // An open chain has free ends and no loop, so the whole of it counts as a stump.
    Graphic open = test::polyline(3);
    GU::removeStumps(open);
    EXPECT_TRUE(open.segments.empty());

    Graphic loop = square(0, 0, 10);
    GU::removeStumps(loop);
    EXPECT_EQ(loop.segments.size(), 1u);

    Graphic tailed = loopWithTail();
    ASSERT_EQ(tailed.segments.size(), 2u);
    GU::removeStumps(tailed);
    ASSERT_EQ(tailed.segments.size(), 1u);
    // The tail is the part that reaches x = 20, so a span ending beyond 10 would mean that the
    // wrong segment was kept.
    for (const Segment& s : tailed.segments)
        for (const Span& sp : s.spans)
            EXPECT_LE(sp.endPosition.x, 10.0);
    EXPECT_TRUE(tailed.hasClosedPaths());
}

TEST(GraphicsUtilities, RemoveNonInteriorLines)
{
    Graphic g = loopWithTail();
    GU::removeNonInteriorLines(g);
    // The tail's far end goes along with its segment: five points become the square's four.
    EXPECT_EQ(g.points.size(), 4u);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
}

TEST(GraphicsUtilities, PositionsAlongAPath)
{
    // An open line of length 20 is walked there and back: path length 40.
    const Graphic g = test::polyline(2);
    ASSERT_EQ(g.paths.size(), 1u);
    const Path& p = g.paths[0];
    ASSERT_DOUBLE_EQ(p.length, 40.0);
    Span span;
    // 0.375 of 40 is 15, halfway along span 1, which covers 10..20.
    EXPECT_NEAR(GU::locationOnPath(p, 0.375, &span), 0.5, 1e-6);
    EXPECT_EQ(span.startPoint, 1u);
    // On the way back the parameter is counted from the span's own start.
    EXPECT_NEAR(GU::locationOnPath(p, 0.875, &span), 0.5, 1e-6);
    EXPECT_NEAR(GU::locationOnPath(p, 0.8, &span), 0.8, 1e-6);
    EXPECT_EQ(span.startPoint, 0u);
    // A fraction beyond 1 has no location and returns -1, which can't be mistaken for a span
    // parameter.
    EXPECT_EQ(GU::locationOnPath(p, 1.5, &span), -1.0);

    // The outputs start non-zero so that the checks prove they are reset for an out-of-range
    // fraction.
    point_d at(1, 1);
    vector_d v(1, 1);
    GU::pointOnPath(p, 1.5, &at, &v);
    EXPECT_EQ(at, point_d(0, 0));
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
}

TEST(GraphicsUtilities, PointsAlongAnOpenSegmentStartAtItsStart)
{
    // Three spans from (0, 0) to (30, 0), walked there and back: a fraction
    // counts along the segment from where the path starts.
    const Graphic g = test::polyline(3);
    ASSERT_EQ(g.paths.size(), 1u);
    const Path& p = g.paths[0];
    ASSERT_EQ(p.segments.size(), 2u);
    // The expected points hold only if the first entry runs forwards; a reversed one would put
    // fraction 0 at x = 30.
    ASSERT_FALSE(p.segments[0].reversed);
    // Fractions are of the one-way length 30 here, so 0.1 gives x = 3 and 1.0 gives the far end.
    // locationOnPath differs: it spreads its fraction over the whole walk there and back.
    const struct {
        double fraction;
        point_d expected;
    } cases[] = {{0.0, point_d(0, 0)}, {0.1, point_d(3, 0)}, {0.5, point_d(15, 0)}, {0.9, point_d(27, 0)},
                 {1.0, point_d(30, 0)}};
    for (const auto& c : cases) {
        point_d at(-1, -1);
        vector_d v(0, 0);
        GU::pointOnPath(p, c.fraction, &at, &v);
        EXPECT_NEAR(at.x, c.expected.x, 1e-6) << c.fraction;
        EXPECT_NEAR(at.y, c.expected.y, 1e-6) << c.fraction;
        // The direction of travel along +x turned a quarter: towards +y.
        EXPECT_GT(v.y, 0.0) << c.fraction;
    }
}

TEST(GraphicsUtilities, PreciseBounds)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.moveTo(0, 0);
    b.curveTo(point_d(0, 10), point_d(10, 10), point_d(10, 0));
    b.endGraphic();
    // A pure translation can't change the shape of the box, so the result must equal the graphic's
    // own bounds moved by the same amount.
    const bounds_d moved = GU::preciseBounds(&g, trans_affine::translation(5, 1));
    EXPECT_EQ(moved, trans_affine::translation(5, 1).mapBounds(g.bounds));

    // acos(-1) is pi, so this is a quarter turn. The curve peaks at t = 0.5 with y = 0.75 * 10 =
    // 7.5, whereas a box around the control points would reach -10.
    const bounds_d turned = GU::preciseBounds(&g, trans_affine::rotation(std::acos(-1.0) / 2));
    // The quarter points reach x = -7.5 under the rotation (y becomes -x).
    EXPECT_NEAR(turned.x1, -7.5, 1e-9);
    EXPECT_NEAR(turned.x2, 0.0, 1e-9);
    EXPECT_NEAR(turned.y1, 0.0, 1e-9);
    EXPECT_NEAR(turned.y2, 10.0, 1e-9);
}

TEST(GraphicsUtilities, FindOrInsert)
{
    Graphic g = test::polyline(1);
    // An offset of 0.05 on each axis still finds point 1 and adds nothing. An offset of 0.1 from
    // point 0 is already too far, so a new point is appended as index 2.
    EXPECT_EQ(GU::findOrInsert(g, point_d(10.05, -0.05)), 1u);
    EXPECT_EQ(g.points.size(), 2u);
    EXPECT_EQ(GU::findOrInsert(g, point_d(0.1, 0)), 2u);
    EXPECT_EQ(g.points.size(), 3u);
}

TEST(GraphicsUtilities, ClosestPoint)
{
    Graphic g;
    // A graphic without points also yields 0, so the result alone doesn't tell whether such a
    // point exists.
    EXPECT_EQ(GU::closestPoint(g, point_d(1, 1)), 0u);
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(2, 2));
    g.addPoint(point_d(2, 2));
    // Points 1 and 2 coincide, and the lower index is returned.
    EXPECT_EQ(GU::closestPoint(g, point_d(1.9, 2)), 1u);
    EXPECT_EQ(GU::closestPoint(g, point_d(1, 1)), 0u); // tie: the earlier
}

TEST(GraphicsUtilities, ClosestPointOrCreate)
{
    Graphic g = test::polyline(1);
    std::uint32_t index = NoIndex;
    // Squared distance 0.25 < 0.5.
    EXPECT_TRUE(GU::closestPointOrCreate(g, point_d(10.5, 0), 0.5, &index));
    EXPECT_EQ(index, 1u);
    // Far from both points but on the span: it is split there.
    EXPECT_TRUE(GU::closestPointOrCreate(g, point_d(4, 0.2), 0.5, &index));
    EXPECT_EQ(g.points.size(), 3u);
    // (4, 0.2) is 0.2 from the span, or 0.04 squared, but more than 16 squared from either end.
    // The new point lands on the span near x = 4, not at the given position, and one span becomes
    // two.
    EXPECT_NEAR(g.points[index].x, 4, 1e-3);
    EXPECT_EQ(g.spanCount, 2u);
    // (5, 5) is 5 from the line, 25 squared, so nothing is close enough to reuse or to split.
    EXPECT_FALSE(GU::closestPointOrCreate(g, point_d(5, 5), 0.5, &index));
}

TEST(GraphicsUtilities, PathPoints)
{
    const Graphic sq = square(0, 0, 10);
    const std::vector<point_d> pts = GU::pathToPoints(sq.paths[0]);
    // The four corners are followed by the first one again, because the list describes a closed
    // walk.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.front(), pts.back());
    EXPECT_TRUE(GU::pathPointComparison(pts, sq.paths[0]));
    // The comparison ignores order and the repeated closing point: these four corners are shuffled
    // and listed once.
    EXPECT_TRUE(GU::pathPointComparison({point_d(10, 10), point_d(0, 0), point_d(10, 0), point_d(0, 10)},
                                        sq.paths[1]));
    EXPECT_FALSE(GU::pathPointComparison({point_d(0, 0)}, sq.paths[0]));
    // A path with no graphic and no entries matches an empty list.
    EXPECT_TRUE(GU::pathPointComparison({}, Path(nullptr)));
}

} // namespace graphics_utilities_test
