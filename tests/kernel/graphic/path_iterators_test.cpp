/*
 * Tests the walkers over paths, graphic hierarchies and single spans. The path and hierarchy
 * iterators are stepped with next() for as long as they are valid, while SpanSegmenter hands out
 * points at distances the caller sets between calls. The tests compare the exact order visited,
 * because direction, repeats and drawing order are what users of these walkers depend on.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/path_iterators.h"

#include <gtest/gtest.h>

namespace path_iterators_test {

using namespace krel;

TEST(PathSpanIterator, RepeatsOnlyWhenAllowed)
{
    Graphic g = test::polyline(2);
    Path p(&g);
    // The same segment is entered twice, forwards and then reversed, as in a walk there and back
    // along an open line.
    p.addIndex(0, false);
    p.addIndex(0, true);
    std::vector<std::pair<unsigned, bool>> seen;
    for (PathSpanIterator it(p, false); it.valid; it.next())
        seen.emplace_back(it.span().startPoint, it.reversed);
    // Without repeats the second entry is skipped although its direction differs, so a segment
    // counts as seen whichever way it was walked.
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned, bool>> {{0, false}, {1, false}}));
    seen.clear();
    for (PathSpanIterator it(p, true); it.valid; it.next())
        seen.emplace_back(it.span().startPoint, it.reversed);
    // Backwards the spans come last to first, as stored.
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned, bool>> {{0, false}, {1, false}, {1, true}, {0, true}}));
    Path empty(&g);
    EXPECT_FALSE(PathSpanIterator(empty).valid);
}

TEST(PathPointIterator, ClosedWalkYieldsEveryPointOnce)
{
    Graphic g = test::polyline(3, true); // A->B->C->A
    Path p(&g);
    p.addIndex(0);
    std::vector<unsigned> pts;
    for (PathPointIterator it(p); it.valid; it.next())
        pts.push_back(it.pointIndex);
    EXPECT_EQ(pts, (std::vector<unsigned> {0, 1, 2}));

    Path back(&g);
    back.addIndex(0, true);
    pts.clear();
    for (PathPointIterator it(back); it.valid; it.next())
        pts.push_back(it.pointIndex);
    // Walked backwards the loop still starts at point 0 and goes A, C, B, because the last span,
    // C->A, is taken first from its end.
    EXPECT_EQ(pts, (std::vector<unsigned> {0, 2, 1}));

    // An open walk leaves out its final point.
    Graphic o = test::polyline(2);
    Path op(&o);
    op.addIndex(0);
    pts.clear();
    for (PathPointIterator it(op); it.valid; it.next())
        pts.push_back(it.pointIndex);
    EXPECT_EQ(pts, (std::vector<unsigned> {0, 1}));
}

TEST(GraphicHierarchyIterator, OrderAndTransforms)
{
    Graphic root;
    root.addPoint(point_d(0, 0));
    // The scale on the root shows whether the root's own transform is included in the entries of
    // its children.
    root.m_transform = trans_affine::scaling(2);
    Graphic& a = root.addChild(Graphic(), trans_affine::translation(1, 0));
    a.name = "a";
    Graphic& b = root.addChild(Graphic(), trans_affine());
    b.name = "b";
    b.renderOrder = RenderOrder::BelowChildren;
    b.addChild(Graphic(), trans_affine()).name = "b0";
    std::vector<std::string> names;
    std::vector<int> depths;
    for (GraphicHierarchyIterator it(root); it.valid(); it.next()) {
        names.push_back(it.graphic()->name);
        depths.push_back(it.depth());
    }
    // Children last to first; render order 1 before its children; the root
    // (render order 0) after all of them.
    EXPECT_EQ(names, (std::vector<std::string> {"b", "b0", "a", ""}));
    EXPECT_EQ(depths, (std::vector<int> {1, 2, 1, 0}));
    GraphicHierarchyIterator it(root);
    // Entry 2 is "a". Its origin is first moved to (1, 0) and then doubled by the root, giving (2,
    // 0); the other order would give (1, 0).
    EXPECT_EQ(it.entries[2].transform.map(point_d(0, 0)), point_d(2, 0));
    Graphic empty;
    // A root with neither points nor children has no entries, although the empty children above do
    // get theirs.
    EXPECT_TRUE(GraphicHierarchyIterator(empty).entries.empty());
    root.renderOrder = RenderOrder(5); // no entry of its own
    // The three descendants are still listed when the root's own entry drops out.
    EXPECT_EQ(GraphicHierarchyIterator(root).entries.size(), 3u);
}

TEST(SpanSegmenter, StepsAlongALine)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 0));
    SpanSegmenter seg(line, 0, 16);
    EXPECT_TRUE(seg.hasNextPoint());
    double t = -1;
    // The call returns the point at the current position and then moves on by the given step, so
    // the first point is the start of the span and the distance is 4 afterwards.
    EXPECT_EQ(seg.nextPoint(4, &t), point_d(0, 0));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(seg.currentDistance(), 4.0);
    // This replaces the step of 4 chosen above and counts from the last point returned, at 0. The
    // 0.2 is raised to 1, so the next point is (1, 0).
    seg.setNextDistance(0.2); // never less than 1
    EXPECT_EQ(seg.nextPoint(1), point_d(1, 0));
    seg.setNextDistance(20);
    EXPECT_FALSE(seg.hasNextPoint());
    // The last point was at 1, so a step of 20 leads to 21. That is 11 past the end of the 10-long
    // span, and this excess is what remaining() reports.
    EXPECT_DOUBLE_EQ(seg.remaining(), 11.0);
}

TEST(SpanSegmenter, PastTheEndOfACurve)
{
    Span c(0, 0, 1, point_d(0, 0), vector_d(0, 5), vector_d(0, 5), point_d(10, 0));
    SpanSegmenter seg(c, 0, 16);
    // Sixteen intervals need seventeen table entries, one for each boundary including both ends.
    ASSERT_EQ(seg.table.size(), 17u);
    double t = 0;
    const point_d mid = seg.nextPoint(0, &t);
    EXPECT_EQ(mid, point_d(0, 0));
    seg.setNextDistance(1000);
    // Asking for a point far beyond the end doesn't fail or extrapolate: it gives the end point
    // with t = 1, and the interval stops at 16, the last index of the table.
    const point_d end = seg.nextPoint(1, &t);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(end, point_d(10, 0));
    EXPECT_EQ(seg.interval, 16u);
}

} // namespace path_iterators_test
