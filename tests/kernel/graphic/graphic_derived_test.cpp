/*
 * Checks what a Graphic derives from its points and segments: paths with their orientation,
 * compound paths, hole and junction flags, bounds and normals. It also covers transforming a
 * graphic and merging one into another, where point numbers, positions, variables and children
 * must stay consistent. Most cases build points first, create spans that copy their positions, and
 * call recalculate() before reading derived data. Child graphics have their own transform, so
 * expected values depend on which graphic's coordinates a result is given in.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

namespace graphic_derived_test {

using namespace krel;

// A square from (x, y) with side d, as one closed segment; clockwise (y up)
// unless `ccw`.
void addSquare(Graphic& g, double x, double y, double d, bool ccw = false)
{
    // Corner numbers start after the points already present, so several squares can be added to
    // one graphic.
    const unsigned base = unsigned(g.points.size());
    std::vector<point_d> corners {point_d(x, y), point_d(x, y + d), point_d(x + d, y + d), point_d(x + d, y)};
    if (ccw)
        std::reverse(corners.begin(), corners.end());
    for (const point_d& p : corners)
        g.addPoint(p);
    std::vector<Span> spans;
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned a = base + i;
        // The remainder leads the last span back to the first corner, which closes the segment:
        // for base 4 the spans are 4-5, 5-6, 6-7 and 7-4.
        const unsigned b = base + (i + 1) % 4;
        spans.push_back(Span(i, a, b, g.points[a], g.points[b]));
    }
    g.createSegment(spans);
}

TEST(GraphicDerived, SquareOrientations)
{
    Graphic g;
    addSquare(g, 0, 0, 10);
    g.recalculate();
    // One closed segment yields two paths, the same outline walked in either direction, which is
    // why their orientations differ.
    ASSERT_EQ(g.paths.size(), 2u);
    EXPECT_NE(g.paths[0].orientation, g.paths[1].orientation);
    EXPECT_TRUE(g.hasClosedPaths());
    // The walk whose sum is positive is the closed one; the other bounds the
    // outside and goes into the exterior and to the front of the fill paths.
    const Path& open = g.paths[0].orientation ? g.paths[1] : g.paths[0];
    ASSERT_EQ(g.compoundPaths.size(), 2u);
    EXPECT_EQ(g.compoundPaths[0].segments, open.segments);
    EXPECT_TRUE(g.compoundPaths[1].orientation);
    EXPECT_EQ(g.exteriorPath().segments, open.segments);
    EXPECT_EQ(g.paths[1].index, 1);
    EXPECT_DOUBLE_EQ(g.paths[0].length, 40.0);
    EXPECT_EQ(g.flags & (HasHoles | HasJunctions), 0u);

    Graphic h;
    addSquare(h, 0, 0, 10, true);
    h.recalculate();
    ASSERT_EQ(h.paths.size(), 2u);
    // Reversing the corners swaps which of the two walks comes first with a positive sum.
    EXPECT_NE(h.paths[0].orientation, g.paths[0].orientation);
}

TEST(GraphicDerived, NestedSquaresMakeAHole)
{
    Graphic g;
    addSquare(g, 0, 0, 10);
    // Covers 3 to 7 on both axes, well inside the outer square. Both squares are drawn clockwise,
    // so the hole has to be found from one lying inside the other, not from opposite drawing
    // directions.
    addSquare(g, 3, 3, 4);
    g.recalculate();
    EXPECT_TRUE(g.flags & HasHoles);
    // Two open walks, then the outer square carrying both contours.
    ASSERT_EQ(g.compoundPaths.size(), 3u);
    const Path& outer = g.compoundPaths[2];
    EXPECT_TRUE(outer.orientation);
    EXPECT_EQ(outer.segments.size(), 2u);
    EXPECT_TRUE(outer.contains(0));
    EXPECT_TRUE(outer.contains(1));
}

TEST(GraphicDerived, SquaresSharingAnEdgeAreNotMerged)
{
    Graphic g;
    for (int i = 0; i < 6; ++i)
        g.addPoint(point_d((i % 3) * 10, (i / 3) * 10));
    // Makes each edge a segment of its own, so that three segments meet at points 1 and 4 and
    // paths have to choose a way on there.
    auto seg = [&](unsigned a, unsigned b) {
        g.createSegment(std::vector<Span> {Span(0, a, b, g.points[a], g.points[b])});
    };
    seg(0, 1);
    seg(1, 2);
    seg(2, 5);
    seg(5, 4);
    seg(4, 3);
    seg(3, 0);
    seg(1, 4); // the shared edge
    g.recalculate();
    EXPECT_TRUE(g.flags & HasJunctions);
    EXPECT_FALSE(g.flags & HasHoles);
    std::size_t closed = 0;
    // Counts the closed outlines: each square must remain one, without being combined as an outer
    // contour and its hole.
    for (const Path& p : g.compoundPaths)
        closed += p.orientation ? 1 : 0;
    EXPECT_EQ(closed, 2u);
}

TEST(GraphicDerived, RecalculateAfterRemovingAllSegments)
{
    Graphic g = test::polyline(3);
    // The points stay behind. Paths, compound paths and the span count from before must still be
    // cleared when there is no segment left to walk.
    g.segments.clear();
    g.recalculate();
    EXPECT_EQ(g.spanCount, 0u);
    EXPECT_TRUE(g.paths.empty());
    EXPECT_TRUE(g.compoundPaths.empty());
}

TEST(GraphicDerived, TransformNearIdentityChangesNothing)
{
    Graphic g = test::polyline(2);
    Graphic& c = g.addChild(test::polyline(1), trans_affine());
    trans_affine m;
    // Not exactly the identity, but close enough that transform() must leave the points of the
    // graphic and of its child as they were.
    m.tx = 1e-15;
    g.transform(m);
    EXPECT_EQ(g.points[1], point_d(10, 0));
    EXPECT_EQ(c.points[1], point_d(10, 0));
    EXPECT_EQ(g.points[1], point_d(10, 0));
}

TEST(GraphicDerived, TransformMovesGeometryAndHandles)
{
    Graphic g = test::polyline(2);
    g.segments[0].spans[0].convertToType(Span::Curve);
    // Kept for comparison: the control is an offset from its point, so a translation must not
    // change it although the point itself moves.
    const vector_d control = g.segments[0].spans[0].controlOut;
    Graphic& c = g.addChild(test::polyline(1), trans_affine::scaling(3));
    g.setTemporaryHandle(1, point_d(2, 3));
    g.transform(trans_affine::translation(10, 0));
    EXPECT_EQ(g.points[0], point_d(10, 0));
    EXPECT_EQ(g.segments[0].spans[0].startPosition, point_d(10, 0));
    EXPECT_EQ(g.segments[0].spans[0].controlOut, control);
    EXPECT_EQ(g.temporaryHandle(1), point_d(2, 3));
    // The child's points are moved directly while its own transform stays a scaling by 3; changing
    // both would apply the move twice.
    EXPECT_EQ(c.points[0], point_d(10, 0));
    EXPECT_EQ(c.m_transform, trans_affine::scaling(3));
    g.transform(trans_affine::scaling(2));
    // The handle behaves as an offset too: translating left it at (2, 3), while scaling by 2
    // doubles it to (4, 6).
    EXPECT_EQ(g.temporaryHandle(1), point_d(4, 6));
}

TEST(GraphicDerived, RebuildNormalsOfAHorizontalLine)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1])});
    g.rebuildNormals();
    auto* n = g.variableIfExists<vector_d>("normal", PointComponent);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->items.size(), 2u);
    // For a line running in the direction (1, 0) the normal is (0, -1), and both end points get it
    // although each touches just one span.
    EXPECT_EQ(n->items[0], vector_d(0, -1));
    EXPECT_EQ(n->items[1], vector_d(0, -1));
}

TEST(GraphicDerived, BoundsOfChildren)
{
    Graphic root = test::polyline(1); // (0,0)-(10,0)
    Graphic child = test::polyline(1);
    Graphic& c = root.addChild(child, trans_affine::translation(0, 5));
    c.addChild(test::polyline(1), trans_affine::translation(0, 20));
    // Given in the root's coordinates: the child's line lies at y = 5 and the grandchild's at 5 +
    // 20 = 25. The root's own line at y = 0 is left out.
    EXPECT_EQ(root.childrenBounds(), bounds_d(0, 5, 10, 25));
    root.rebuildBounds(true);
    // In the child's own coordinates, hence 0 to 20 without its shift by 5. The root's bounds
    // below add its own line and so start at y = 0.
    EXPECT_EQ(c.bounds, bounds_d(0, 0, 10, 20));
    EXPECT_EQ(root.bounds, bounds_d(0, 0, 10, 25));
    // With no children there is nothing to enclose, and the result is an invalid box instead of
    // one at the origin.
    EXPECT_FALSE(Graphic().childrenBounds().isValid());
}

TEST(GraphicDerived, MergeGraphicOffsetsIndices)
{
    Graphic a;
    for (int i = 0; i < 5; ++i)
        a.addPoint(point_d(i, 0));
    for (int i = 0; i < 4; ++i)
        a.createSegment(std::vector<Span> {Span(0, i, i + 1, a.points[i], a.points[i + 1])});
    a.recalculate();
    auto* av = a.variable<double>("w", PointComponent, 1.0);
    a.variable<int>("onlyHere", SegmentComponent, 0);

    Graphic b;
    for (int i = 0; i < 3; ++i)
        b.addPoint(point_d(0, i));
    b.createSegment(std::vector<Span> {Span(0, 0, 1, b.points[0], b.points[1])});
    b.createSegment(std::vector<Span> {Span(0, 1, 2, b.points[1], b.points[2])});
    b.recalculate();
    auto* bv = b.variable<double>("w", PointComponent, 7.0);
    bv->items = {7, 8, 9};
    b.variable<double>("dropped", PointComponent, 0.0);
    b.flags = 0x4;

    // The receiver has 5 points and 4 segments, so incoming point p becomes 5 + p and segment s
    // becomes 4 + s. The last incoming span 1-2 turns into 6-7.
    a.mergeGraphic(b, trans_affine::translation(100, 0));
    ASSERT_EQ(a.points.size(), 8u);
    EXPECT_EQ(a.points[5], point_d(100, 0));
    ASSERT_EQ(a.segments.size(), 6u);
    EXPECT_EQ(a.segments[4].index, 4u);
    EXPECT_EQ(a.segments[4].first().startPoint, 5u);
    EXPECT_EQ(a.segments[5].first().endPoint, 7u);
    // The span's stored position has to move with its point: (0, 1) shifted by 100 gives (100, 1).
    EXPECT_EQ(a.segments[5].first().startPosition, point_d(100, 1));
    EXPECT_EQ(a.spanCount, 6u);
    EXPECT_TRUE(a.flags & 0x4);
    // The variable "w" exists on both sides, so incoming values follow the receiver's five: items
    // 5 to 7 hold 7, 8, 9. The pointer obtained before merging must still be usable here.
    ASSERT_EQ(av->items.size(), 8u);
    EXPECT_EQ(av->items[4], 1.0);
    EXPECT_EQ(av->items[5], 7.0);
    EXPECT_EQ(av->items[7], 9.0);
    // A variable that the receiver lacks is not created by merging.
    EXPECT_EQ(a.baseVariable("dropped", PointComponent), nullptr);
    EXPECT_EQ(a.selfBounds, bounds_d(0, 0, 100, 2));
}

TEST(GraphicDerived, MergeGraphicChildrenAndSelf)
{
    Graphic a;
    a.m_transform = trans_affine::scaling(2);
    Graphic b;
    b.addChild(test::polyline(1), trans_affine::translation(1, 0));
    a.mergeGraphic(b, trans_affine::translation(0, 3));
    ASSERT_EQ(a.children.size(), 1u);
    const Graphic& c = a.children.front();
    EXPECT_EQ(c.parent, &a);
    EXPECT_EQ(c.childIndex, 0u);
    // Own transform, then the merging graphic's, then m.
    EXPECT_EQ(c.m_transform.map(point_d(0, 0)), point_d(2, 3));

    Graphic self = test::polyline(2);
    // Source and target are the same object, so the lists being read are also the ones growing.
    // The contents must double exactly once, from 3 points to 6.
    self.mergeGraphic(self, trans_affine());
    EXPECT_EQ(self.points.size(), 6u);
    EXPECT_EQ(self.segments.size(), 2u);
}

} // namespace graphic_derived_test
