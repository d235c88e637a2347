/*
 * Checks how GraphicMask selections are walked, converted between component kinds, grown and
 * shrunk. The helpers build chains and a triangle, store a selection as blocks of indices with
 * both ends included, and read the blocks back after the operation. A mask files its blocks under
 * a graphic's id, so a mask must be built from the same graphic, or stored child, that is later
 * used to look it up. Child selections are filed under the parent, with the child's position as
 * the index.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include <gtest/gtest.h>

namespace mask_conversion_test {

using namespace krel;
using Block = ComponentMask::MaskBlock;
using Blocks = std::vector<Block>;

// Points 0..n-1 on the x axis joined by one open segment 0-1, 1-2, ...
void addChain(Graphic& g, unsigned n)
{
    // The points already present shift the new indices, so a second chain on the same graphic gets
    // its own points. The same number serves as y: after chain(3), the next chain starts at point
    // 3 and lies on y = 3.
    const unsigned base = unsigned(g.points.size());
    for (unsigned i = 0; i < n; ++i)
        g.addPoint(point_d(double(i), double(base)));
    std::vector<Span> spans;
    // n points give n - 1 spans. Writing the test as i + 1 < n avoids the unsigned wrap of n - 1
    // when n is 0. The span number restarts at 0 in each chain, while the point indices carry the
    // offset.
    for (unsigned i = 0; i + 1 < n; ++i)
        spans.emplace_back(i, base + i, base + i + 1, g.points[base + i], g.points[base + i + 1]);
    g.createSegment(spans);
    g.recalculate();
}

Graphic chain(unsigned n)
{
    Graphic g;
    addChain(g, n);
    return g;
}

// One closed segment: the last span returns to point 0, so there are three spans on three points,
// not four.
Graphic triangle()
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(10, 10));
    g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]), Span(1, 1, 2, g.points[1], g.points[2]),
                                       Span(2, 2, 0, g.points[2], g.points[0])});
    g.recalculate();
    return g;
}

GraphicMask maskOf(Component c, const Graphic& g, Blocks blocks)
{
    GraphicMask m(c);
    m.maskMode = GraphicMask::CustomMask;
    // The reference points at the entry inside m, created here if there is none, so the ranges set
    // below change the mask that is returned.
    ComponentMask& e = m.maskForGraphic(g);
    for (const Block& b : blocks)
        e.setRange(b.first, b.last, true);
    return m;
}

// Gives an empty list both for a graphic without an entry and for an entry without blocks. Tests
// that need to know that no entry exists look at masks directly.
Blocks blocksOf(GraphicMask& m, const Graphic& g)
{
    ComponentMask e;
    if (!m.hasMaskForGraphicId(g.graphicId(), &e))
        return {};
    return e.blocks;
}

TEST(MaskComponentGraphicIterator, VisitsSelectedIndicesBelowTheCount)
{
    Graphic g = chain(7);
    // A chain of 7 has points 0..6, so {6, 20} is cut down to index 6 and {30, 40} yields nothing.
    GraphicMask m = maskOf(PointComponent, g, {{1, 2}, {4, 4}, {6, 20}, {30, 40}});
    std::vector<unsigned> seen;
    int graphics = 0;
    // Two nested walks: the outer steps through graphics and the inner through the selected
    // components of the current graphic, so each has its own validity flag.
    for (MaskComponentGraphicIterator<PointComponent> it(m, g); it.graphicValid; it.nextGraphic()) {
        ++graphics;
        EXPECT_EQ(it.graphic, &g);
        for (; it.componentValid; it.nextComponent()) {
            seen.push_back(it.index);
            // Point i of a chain lies at x = i, so this proves that component() and index refer to
            // the same element.
            EXPECT_EQ(it.component().x, double(it.index));
        }
    }
    EXPECT_EQ(graphics, 1);
    EXPECT_EQ(seen, (std::vector<unsigned> {1, 2, 4, 6}));

    // Spans are numbered graphic-wide.
    GraphicMask spans = maskOf(SpanComponent, g, {{2, 3}});
    std::vector<unsigned> starts;
    for (MaskComponentGraphicIterator<SpanComponent> it(spans, g); it.graphicValid; it.nextGraphic())
        for (; it.componentValid; it.nextComponent())
            starts.push_back(it.component().startPoint);
    EXPECT_EQ(starts, (std::vector<unsigned> {2, 3}));
}

TEST(MaskComponentGraphicIterator, WrongKindUnknownGraphicAndFilledMasks)
{
    Graphic g = chain(3);
    // The mask holds spans but the iterator is asked for points. The kinds must match, otherwise
    // not even the graphic becomes valid.
    GraphicMask spans = maskOf(SpanComponent, g, {{0, 0}});
    EXPECT_FALSE((MaskComponentGraphicIterator<PointComponent>(spans, g).graphicValid));

    // The first entry names a graphic outside the hierarchy: nothing at all.
    GraphicMask lost(PointComponent);
    lost.maskForGraphicId(GraphicId(QUuid::createUuid())).setIndex(0, true);
    // This entry would be usable by itself, but the walk has already stopped at the unknown id
    // before it.
    lost.maskForGraphic(g).setIndex(1, true);
    EXPECT_FALSE((MaskComponentGraphicIterator<PointComponent>(lost, g).graphicValid));

    // Empty entries are skipped; a filled mask walks everything.
    GraphicMask all(PointComponent);
    // Asking for the entry creates it with no blocks, which selects nothing until the filled flag
    // is set.
    all.maskForGraphic(g);
    EXPECT_FALSE((MaskComponentGraphicIterator<PointComponent>(all, g).graphicValid));
    all.filled = true;
    unsigned n = 0;
    for (MaskComponentGraphicIterator<PointComponent> it(all, g); it.graphicValid; it.nextGraphic())
        for (; it.componentValid; it.nextComponent())
            ++n;
    EXPECT_EQ(n, 3u);

    // A block starting beyond the count ends the graphic.
    GraphicMask beyond = maskOf(PointComponent, g, {{5, 9}});
    MaskComponentGraphicIterator<PointComponent> it(beyond, g);
    // The graphic counts as visited although it has no component to offer, so code must check
    // componentValid before calling component().
    EXPECT_TRUE(it.graphicValid);
    EXPECT_FALSE(it.componentValid);
}

TEST(MaskConversion, SameKindAndEmptyMasks)
{
    Graphic g = chain(4);
    GraphicMask m = maskOf(SpanComponent, g, {{1, 1}});
    m.name = "keep";
    const GraphicMask same = m.converted(g, SpanComponent);
    EXPECT_EQ(same, m);
    EXPECT_EQ(same.name, "keep");

    GraphicMask empty(SpanComponent);
    // Mode and filled flag must survive a conversion even when there are no entries to convert.
    empty.maskMode = GraphicMask::AllMask;
    empty.filled = true;
    const GraphicMask pts = empty.converted(g, PointComponent);
    EXPECT_EQ(pts.component, PointComponent);
    EXPECT_TRUE(pts.masks.empty());
    EXPECT_EQ(pts.maskMode, GraphicMask::AllMask);
    EXPECT_TRUE(pts.filled);
}

TEST(MaskConversion, SpansSegmentsAndPathsToPoints)
{
    Graphic g = chain(7);
    // Span 3 joins points 3 and 4, so one span turns into two points.
    GraphicMask span34 = maskOf(SpanComponent, g, {{3, 3}});
    GraphicMask pts = span34.converted(g, PointComponent);
    EXPECT_EQ(blocksOf(pts, g), (Blocks {{3, 4}}));

    Graphic t = triangle();
    GraphicMask seg = maskOf(SegmentComponent, t, {{0, 0}});
    GraphicMask segPts = seg.converted(t, PointComponent);
    // Neighbouring spans share their end points. The six ends of the three spans merge into the
    // single block 0..2.
    EXPECT_EQ(blocksOf(segPts, t), (Blocks {{0, 2}}));

    ASSERT_FALSE(t.paths.empty());
    GraphicMask path = maskOf(PathComponent, t, {{0, 0}});
    GraphicMask pathPts = path.converted(t, PointComponent);
    EXPECT_EQ(blocksOf(pathPts, t), (Blocks {{0, 2}}));
}

TEST(MaskConversion, PointsToSpans)
{
    Graphic g = chain(7);
    GraphicMask end = maskOf(PointComponent, g, {{0, 0}});
    GraphicMask endSpans = end.converted(g, SpanComponent);
    // Point 0 is the free end of the chain and touches span 0 only.
    EXPECT_EQ(blocksOf(endSpans, g), (Blocks {{0, 0}}));

    GraphicMask inner = maskOf(PointComponent, g, {{3, 3}});
    GraphicMask innerSpans = inner.converted(g, SpanComponent);
    // One selected end is enough to select a span: point 3 ends span 2 and starts span 3.
    EXPECT_EQ(blocksOf(innerSpans, g), (Blocks {{2, 3}}));

    // Segments to spans: the segment's whole range.
    Graphic two = chain(3);
    // The first chain of 3 points owns spans 0 and 1, so the second, with 4 points, owns spans
    // 2..4.
    addChain(two, 4);
    GraphicMask seg = maskOf(SegmentComponent, two, {{1, 1}});
    GraphicMask segSpans = seg.converted(two, SpanComponent);
    EXPECT_EQ(blocksOf(segSpans, two), (Blocks {{2, 4}}));
}

TEST(MaskConversion, ToSegmentsPathsAndGraphics)
{
    Graphic g = chain(4);
    GraphicMask m = maskOf(PointComponent, g, {{1, 2}});
    // A partial point selection has no counterpart among segments, paths or child graphics, so the
    // result holds no entries.
    EXPECT_TRUE(m.converted(g, SegmentComponent).masks.empty());
    EXPECT_TRUE(m.converted(g, PathComponent).masks.empty());
    EXPECT_TRUE(m.converted(g, GraphicComponent).masks.empty());

    GraphicMask inPlace = m;
    // Converting in place differs from converted() here: the kind changes but the blocks stay as
    // they were, so {1, 2} is now read as segment indices.
    inPlace.convert(g, SegmentComponent);
    EXPECT_EQ(inPlace.component, SegmentComponent);
    EXPECT_EQ(blocksOf(inPlace, g), (Blocks {{1, 2}}));

    Graphic parent;
    parent.addChild(chain(2), trans_affine());
    parent.addChild(chain(3), trans_affine());
    GraphicMask all = maskOf(PointComponent, parent, {{0, 0}});
    // With AllMask set, the result selects both children as block 0..1, although the parent has no
    // points of its own.
    all.maskMode = GraphicMask::AllMask;
    GraphicMask children = all.converted(parent, GraphicComponent);
    EXPECT_EQ(children.component, GraphicComponent);
    EXPECT_EQ(blocksOf(children, parent), (Blocks {{0, 1}}));
}

TEST(MaskConversion, GraphicsToPointsSelectTheChildren)
{
    Graphic parent;
    parent.addChild(chain(2), trans_affine());
    parent.addChild(chain(5), trans_affine());
    Graphic* child1 = nullptr;
    // The stored child is fetched because its id is needed to look up the converted mask.
    ASSERT_TRUE(parent.childAtIndex(1, &child1));
    GraphicMask m = maskOf(GraphicComponent, parent, {{1, 1}});

    GraphicMask pts = m.converted(parent, PointComponent);
    // The selection moves from the parent's entry to the child's own entry and covers all five
    // points. The parent keeps no blocks, or index 1 would be read as one of its points.
    EXPECT_EQ(blocksOf(pts, *child1), (Blocks {{0, 4}}));
    EXPECT_TRUE(blocksOf(pts, parent).empty());

    GraphicMask inPlace = m;
    inPlace.convert(parent, PointComponent);
    EXPECT_EQ(inPlace.component, PointComponent);
    EXPECT_EQ(blocksOf(inPlace, *child1), (Blocks {{0, 4}}));
    EXPECT_TRUE(blocksOf(inPlace, parent).empty());

    GraphicMask spans = m.converted(parent, SpanComponent);
    // Five points in a chain make four spans, 0..3.
    EXPECT_EQ(blocksOf(spans, *child1), (Blocks {{0, 3}}));
}

TEST(MaskConversion, ConvertInPlaceKeepsUnvisitedEntries)
{
    Graphic g = chain(5);
    GraphicMask m(SpanComponent);
    m.maskForGraphic(g).setIndex(1, true);
    const GraphicId stranger(QUuid::createUuid());
    // No graphic in g's hierarchy has this id, so the conversion has no geometry to translate
    // index 7 with.
    m.maskForGraphicId(stranger).setIndex(7, true);
    m.convert(g, PointComponent);
    EXPECT_EQ(blocksOf(m, g), (Blocks {{1, 2}}));
    ComponentMask kept;
    ASSERT_TRUE(m.hasMaskForGraphicId(stranger, &kept));
    // The entry is carried over unchanged, so its 7, set as a span index, now sits in a mask of
    // points.
    EXPECT_EQ(kept.blocks, (Blocks {{7, 7}}));
}

TEST(MaskConversion, GrowAndShrinkPoints)
{
    Graphic g = chain(7);
    GraphicMask m = maskOf(PointComponent, g, {{3, 3}});
    // Each call moves both ends of the selection by one point: 3 becomes 2..4, then 1..5.
    // Shrinking takes one point off each end again.
    m.grow(&g);
    EXPECT_EQ(blocksOf(m, g), (Blocks {{2, 4}}));
    m.grow(&g);
    EXPECT_EQ(blocksOf(m, g), (Blocks {{1, 5}}));
    m.shrink(&g);
    EXPECT_EQ(blocksOf(m, g), (Blocks {{2, 4}}));

    GraphicMask every = maskOf(PointComponent, g, {{0, 6}});
    every.shrink(&g);
    // Shrinking works inwards from unselected neighbours. With the whole chain selected there are
    // none, so even the end points stay.
    EXPECT_EQ(blocksOf(every, g), (Blocks {{0, 6}}));
}

TEST(MaskConversion, GrowAndShrinkSpans)
{
    Graphic g = chain(7);
    GraphicMask m = maskOf(SpanComponent, g, {{2, 2}});
    m.grow(&g);
    // Spans that share a point are neighbours, so span 2 brings in spans 1 and 3.
    EXPECT_EQ(blocksOf(m, g), (Blocks {{1, 3}}));
    m.shrink(&g);
    EXPECT_EQ(blocksOf(m, g), (Blocks {{2, 2}}));
}

TEST(MaskConversion, GrowAndShrinkLeaveOtherKinds)
{
    Graphic parent;
    parent.addChild(chain(3), trans_affine());
    parent.addChild(chain(3), trans_affine());
    // For these kinds grow and shrink must leave the whole mask equal to the copy taken before.
    // The kind is printed on failure, since the three share one loop.
    for (Component c : {SegmentComponent, PathComponent, GraphicComponent}) {
        GraphicMask m = maskOf(c, parent, {{0, 0}});
        const GraphicMask before = m;
        m.grow(&parent);
        EXPECT_EQ(m, before) << c;
        m.shrink(&parent);
        EXPECT_EQ(m, before) << c;
    }
}

} // namespace mask_conversion_test
