/*
 * Deletes parts of small graphics through GraphicDeleter::deleteComponent and checks what is left.
 * The mask's component picks the kind of thing removed, and its entries, keyed by graphic, list
 * the indices. Since a removal moves later indices down, the tests tell survivors apart by their
 * coordinates and check that spans still point into the shortened point list. Bounds are compared
 * too where a deletion has to shrink them.
 */
#include "kernel/editing/graphic_deleter.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

namespace graphic_deleter_test {

using namespace krel;
using namespace krel::test;

Graphic fivePoints()
{
    // The x coordinate equals the original index, so a survivor tells which point it was.
    return polyline({point_d(0, 0), point_d(1, 0), point_d(2, 0), point_d(3, 0), point_d(4, 0)});
}

// Catches spans left with indices from before a deletion. It checks the range alone, not that a
// span uses the right point.
void expectSpansUseValidPoints(const Graphic& g)
{
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans) {
            EXPECT_LT(sp.startPoint, g.points.size());
            EXPECT_LT(sp.endPoint, g.points.size());
        }
}

TEST(GraphicDeleter, PointsAreRemovedHighestFirst)
{
    Graphic g = fivePoints();
    GraphicDeleter::deleteComponent(g, selection(PointComponent, g, {{1, 1}, {3, 3}}));
    ASSERT_EQ(g.points.size(), 3u);
    // Had point 1 gone first, the second removal would have taken point 4.
    EXPECT_EQ(g.points[0].x, 0.0);
    // Old points 2 and 4 have moved down to indices 1 and 2.
    EXPECT_EQ(g.points[1].x, 2.0);
    EXPECT_EQ(g.points[2].x, 4.0);
    expectSpansUseValidPoints(g);
}

TEST(GraphicDeleter, PointIndicesBeyondTheCountAreIgnored)
{
    Graphic g = fivePoints();
    // The block runs to four billion but just point 4 exists, so 5 points become 4.
    GraphicDeleter::deleteComponent(g, selection(PointComponent, g, {{4, 4000000000u}}));
    EXPECT_EQ(g.points.size(), 4u);
    expectSpansUseValidPoints(g);
}

TEST(GraphicDeleter, SpanWithoutNeighboursTakesItsPoints)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 0)});
    addPolyline(g, {point_d(5, 5), point_d(6, 5), point_d(7, 5)});
    // Span 0 is the whole first polyline. No other span uses its two points, so they go with it
    // and 5 points become 3.
    GraphicDeleter::deleteComponent(g, selection(SpanComponent, g, {{0, 0}}));
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[0], point_d(5, 5));
    EXPECT_EQ(g.spanCount, 2u);
    expectSpansUseValidPoints(g);
}

TEST(GraphicDeleter, SegmentsAreDeleted)
{
    Graphic g;
    addPolyline(g, {point_d(0, 0), point_d(1, 0)});
    addPolyline(g, {point_d(5, 5), point_d(6, 5), point_d(7, 5)});
    GraphicDeleter::deleteComponent(g, selection(SegmentComponent, g, {{1, 1}}));
    EXPECT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.points.size(), 2u);
    // The right edge falls from 7 to 1 without the test asking for a rebuild.
    EXPECT_EQ(g.bounds.x2, 1.0);
}

TEST(GraphicDeleter, FilledPathMaskDeletesEveryPath)
{
    Graphic root;
    addPolyline(root, {point_d(0, 0), point_d(1, 0), point_d(1, 1)}, true);
    root.addChild(polyline({point_d(5, 5), point_d(6, 5), point_d(6, 6)}, true), trans_affine());
    GraphicMask m(PathComponent);
    // No index is listed: for paths the filled flag alone selects everything, in the child as
    // well.
    m.filled = true;
    GraphicDeleter::deleteComponent(root, m);
    EXPECT_TRUE(root.segments.empty());
    EXPECT_TRUE(root.children.front().segments.empty());

    // A filled point mask deletes only what it lists.
    Graphic g = fivePoints();
    GraphicMask pts(PointComponent);
    pts.filled = true;
    GraphicDeleter::deleteComponent(g, pts);
    EXPECT_EQ(g.points.size(), 5u);
}

TEST(GraphicDeleter, ChildrenAreRemovedLastFirstAndBoundsRebuilt)
{
    Graphic root;
    root.addChild(polyline({point_d(0, 0), point_d(1, 1)}), trans_affine());
    root.addChild(polyline({point_d(10, 10), point_d(11, 11)}), trans_affine());
    root.addChild(polyline({point_d(100, 100), point_d(101, 101)}), trans_affine());
    // Sets the bounds to their full extent first, so the check after the deletion cannot pass on
    // values that were never computed.
    root.rebuildBounds(true);
    EXPECT_EQ(root.bounds.x2, 101.0);
    // Removing child 0 first would move child 2 down to index 1, and index 2 would then miss it.
    GraphicDeleter::deleteComponent(root, selection(GraphicComponent, root, {{0, 0}, {2, 2}}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children.front().points[0], point_d(10, 10));
    EXPECT_EQ(root.bounds.x1, 10.0);
    EXPECT_EQ(root.bounds.x2, 11.0);
}

TEST(GraphicDeleter, UnknownGraphicFirst)
{
    // A fresh id matches no graphic here. Its entry is added before the real one so that the
    // failed lookup comes first.
    const GraphicId stranger(QUuid::createUuid());
    // Points: later entries still apply.
    Graphic g = fivePoints();
    GraphicMask pts(PointComponent);
    pts.maskForGraphicId(stranger).setIndex(0, true);
    pts.maskForGraphic(g).setIndex(2, true);
    GraphicDeleter::deleteComponent(g, pts);
    // Point 2 is still deleted after the unknown entry.
    EXPECT_EQ(g.points.size(), 4u);

    // Paths and graphics: nothing is deleted.
    Graphic root;
    root.addChild(polyline({point_d(0, 0), point_d(1, 1)}), trans_affine());
    GraphicMask kids(GraphicComponent);
    kids.maskForGraphicId(stranger).setIndex(0, true);
    kids.maskForGraphic(root).setIndex(0, true);
    GraphicDeleter::deleteComponent(root, kids);
    EXPECT_EQ(root.children.size(), 1u);

    Graphic closed = polyline({point_d(0, 0), point_d(1, 0), point_d(1, 1)}, true);
    GraphicMask paths(PathComponent);
    paths.maskForGraphicId(stranger).setIndex(0, true);
    paths.maskForGraphic(closed).setIndex(0, true);
    GraphicDeleter::deleteComponent(closed, paths);
    EXPECT_EQ(closed.segments.size(), 1u);
}

TEST(GraphicDeleter, OtherKindsTouchNothing)
{
    Graphic g = fivePoints();
    GraphicMask m = selection(PointComponent, g, {{0, 4}});
    // The indices 0 to 4 are valid points, so a deleter that ignored the component would empty the
    // graphic.
    m.component = LayerComponent;
    GraphicDeleter::deleteComponent(g, m);
    EXPECT_EQ(g.points.size(), 5u);
}

} // namespace graphic_deleter_test
