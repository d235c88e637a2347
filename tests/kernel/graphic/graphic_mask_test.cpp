/*
 * Checks how a GraphicMask keeps selections of points, spans or other components for several
 * graphics, and how its entries, mode and filled flag change together. Selected indices are
 * compared as inclusive blocks, so {0, 4} stands for five components. A lookup for a graphic
 * without an entry adds one, even through a const reference, and the filled flag decides whether
 * that entry starts selected; many expected counts rest on this side effect. The tests use small
 * graphics of bare points, or random ids alone where no graphic is needed.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace graphic_mask_test {

using namespace krel;
using Block = ComponentMask::MaskBlock;
using Blocks = std::vector<Block>;

// The points lie at (0, 0), (1, 0) up to (n - 1, 0). Nothing joins them, so the graphic has n
// points to count but no spans.
Graphic withPoints(int n)
{
    Graphic g;
    for (int i = 0; i < n; ++i)
        g.addPoint(point_d(i, 0));
    return g;
}

TEST(GraphicMask, Defaults)
{
    GraphicMask m;
    EXPECT_EQ(m.component, PointComponent);
    EXPECT_EQ(m.maskMode, GraphicMask::NoneMask);
    EXPECT_FALSE(m.filled);
    EXPECT_TRUE(m.masks.empty());
    EXPECT_TRUE(m.name.empty());
}

TEST(GraphicMask, LookupAddsEntries)
{
    Graphic g = withPoints(10);
    GraphicMask m;
    ComponentMask& e = m.maskForGraphic(g);
    EXPECT_TRUE(e.blocks.empty());
    EXPECT_EQ(e.graphicId, g.graphicId());
    // Comparing addresses shows that the pointer form finds the entry stored above instead of
    // adding a second one.
    EXPECT_EQ(&m.maskForGraphic(&g), &e);
    EXPECT_EQ(m.masks.size(), 1u);

    GraphicMask filled;
    filled.filled = true;
    const ComponentMask& f = filled.maskForGraphic(g);
    // One past the last point, as a filled mask has always given.
    EXPECT_EQ(f.blocks, (Blocks {{0, 10}}));
    EXPECT_EQ(f.lowerBound, 0u);
    EXPECT_EQ(f.upperBound, 10u);
    // Both ends of a block count, so 0..10 gives 11 although the graphic has ten points.
    EXPECT_EQ(filled.size(), 11u);
    // An id alone gives no component count, so the filled entry gets the fixed range 0..100.
    const ComponentMask& byId = filled.maskForGraphicId(GraphicId(QUuid::createUuid()));
    EXPECT_EQ(byId.blocks, (Blocks {{0, 100}}));

    // The const forms create too.
    const GraphicMask& cm = m;
    cm.maskForGraphicId(GraphicId(QUuid::createUuid()));
    EXPECT_EQ(m.masks.size(), 2u);
}

// The last index equals the number of components of the kind: 4 points, 2 + 1 = 3 spans, 2
// segments, 1 child. Paths expect 0 although two segments exist, and layers give the same 4 as
// points.
TEST(GraphicMask, LookupCountsByComponentKind)
{
    Graphic g = withPoints(4);
    g.createSegment(std::vector<Span> {Span(0, 0, 1, {}, {}), Span(1, 1, 2, {}, {})});
    g.createSegment(std::vector<Span> {Span(0, 2, 3, {}, {})});
    g.addChild(Graphic(), trans_affine());
    struct Case {
        Component c;
        std::uint32_t last;
    } cases[] = {{PointComponent, 4}, {SpanComponent, 3}, {SegmentComponent, 2}, {PathComponent, 0},
                 {GraphicComponent, 1}, {LayerComponent, 4}};
    for (const Case& k : cases) {
        // A new mask for each kind, because a second lookup in the same mask would return the
        // entry already there with its old range.
        GraphicMask m(k.c);
        m.filled = true;
        EXPECT_EQ(m.maskForGraphic(g).blocks, (Blocks {{0, k.last}})) << k.c;
    }
}

TEST(GraphicMask, HasMaskAndAppend)
{
    GraphicMask m;
    const GraphicId id(QUuid::createUuid(), {1});
    // Starts with one block, so the failed lookup below can be seen to leave its output alone.
    ComponentMask out(true);
    EXPECT_FALSE(m.hasMaskForGraphicId(id, &out));
    EXPECT_EQ(out.blocks.size(), 1u);
    ComponentMask a(id);
    a.setIndex(4, true);
    ComponentMask b(id);
    b.setIndex(7, true);
    m.appendMask(a);
    // appendMask does not join entries of the same id. Both stay in the list and lookups stop at
    // the first, so index 7 does not show up in the blocks below.
    m.appendMask(b);
    EXPECT_EQ(m.masks.size(), 2u);
    EXPECT_EQ(m.maskForGraphicId(id).blocks, (Blocks {{4, 4}}));
    ASSERT_TRUE(m.hasMaskForGraphicId(id, &out));
    EXPECT_EQ(out, a);
    EXPECT_EQ(out.lowerBound, 4u);
}

// Without a graphic, fill works on the entries already there and gives them 0..100, whatever they
// had selected before.
TEST(GraphicMask, FillWithoutGraphic)
{
    GraphicMask m;
    m.maskForGraphicId(GraphicId(QUuid::createUuid())).setIndex(3, true);
    m.fill(true);
    EXPECT_EQ(m.masks[0].blocks, (Blocks {{0, 100}}));
    EXPECT_EQ(m.maskMode, GraphicMask::AllMask);
    EXPECT_TRUE(m.filled);
    m.fill(false);
    EXPECT_TRUE(m.masks[0].blocks.empty());
    // Deselecting empties the blocks but leaves the bounds at the range that was filled.
    EXPECT_EQ(m.masks[0].lowerBound, 0u);
    EXPECT_EQ(m.masks[0].upperBound, 100u);
    EXPECT_EQ(m.maskMode, GraphicMask::NoneMask);
    EXPECT_FALSE(m.filled);
}

TEST(GraphicMask, FillWithGraphic)
{
    Graphic root = withPoints(3);
    root.addChild(withPoints(5), trans_affine());
    GraphicMask m;
    // Unlike a lookup in a filled mask, this ends at the last real index: five points give 0..4
    // and three give 0..2, so the sizes add up to 8.
    m.fill(&root, true);
    ASSERT_EQ(m.masks.size(), 2u);
    // Children first (the root draws after them).
    EXPECT_EQ(m.masks[0].graphicId, root.children.front().graphicId());
    EXPECT_EQ(m.masks[0].blocks, (Blocks {{0, 4}}));
    EXPECT_EQ(m.masks[1].blocks, (Blocks {{0, 2}}));
    EXPECT_EQ(m.size(), 8u);

    // No spans: 0..0xFFFFFFFF, counted as 0.
    GraphicMask spans(SpanComponent);
    Graphic pts = withPoints(2);
    spans.fill(&pts, true);
    EXPECT_EQ(spans.masks[0].blocks, (Blocks {{0, NoIndex}}));
    // The length of this block, 0xFFFFFFFF - 0 + 1, is 2^32, which is 0 in 32 bits.
    EXPECT_EQ(spans.masks[0].selectionCount(), 0u);

    // An empty graphic is not visited, except for the root entry of the
    // graphic kind.
    Graphic empty;
    GraphicMask pm;
    pm.fill(&empty, true);
    EXPECT_TRUE(pm.masks.empty());
    // The flag is set although no entry was made, so entries that later lookups add start
    // selected.
    EXPECT_TRUE(pm.filled);
    GraphicMask gm(GraphicComponent);
    gm.fill(&empty, true);
    ASSERT_EQ(gm.masks.size(), 1u);
    EXPECT_EQ(gm.masks[0].blocks, (Blocks {{0, NoIndex}}));

    m.fill(&root, false);
    EXPECT_FALSE(m.hasSelection());
    EXPECT_EQ(m.maskMode, GraphicMask::NoneMask);
}

// What counts as empty is the selection, not the list. The first entry of m selects nothing but
// the second holds index 1, so m gets no entry for g and its mode stays.
TEST(GraphicMask, FillIfEmpty)
{
    Graphic g = withPoints(4);
    GraphicMask m;
    m.maskForGraphicId(GraphicId(QUuid::createUuid()));
    m.maskForGraphicId(GraphicId(QUuid::createUuid())).setIndex(1, true);
    m.fillIfEmpty(&g, true);
    EXPECT_EQ(m.masks.size(), 2u);
    EXPECT_EQ(m.maskMode, GraphicMask::NoneMask);
    GraphicMask e;
    e.fillIfEmpty(&g, true);
    EXPECT_EQ(e.size(), 4u);
}

TEST(GraphicMask, ClearKeepsKindNameAndMode)
{
    GraphicMask m(SegmentComponent);
    m.name = "n";
    m.maskMode = GraphicMask::AllMask;
    m.filled = true;
    m.maskForGraphicId(GraphicId());
    // The mode still reads AllMask afterwards, but with the filled flag gone a new lookup starts
    // unselected.
    m.clear();
    EXPECT_TRUE(m.masks.empty());
    EXPECT_FALSE(m.filled);
    EXPECT_EQ(m.component, SegmentComponent);
    EXPECT_EQ(m.name, "n");
    EXPECT_EQ(m.maskMode, GraphicMask::AllMask);
}

TEST(GraphicMask, Invert)
{
    Graphic g = withPoints(6);
    GraphicMask m;
    m.maskForGraphic(g).setRange(0, 1, true);
    m.invert(&g);
    EXPECT_EQ(m.masks[0].blocks, (Blocks {{2, 5}}));
    // The number is the last index to flip, inclusive. Flipping 0..9 where 2..5 was selected
    // leaves 0..1 and 6..9.
    m.invert(9u);
    EXPECT_EQ(m.masks[0].blocks, (Blocks {{0, 1}, {6, 9}}));
    // A filled mask creates the missing entry selected, then inverts it.
    GraphicMask f;
    f.filled = true;
    f.invert(&g);
    EXPECT_EQ(f.masks[0].blocks, (Blocks {}));
}

TEST(GraphicMask, ReplaceGraphicId)
{
    GraphicMask m;
    const GraphicId a(QUuid::createUuid());
    const GraphicId b(QUuid::createUuid());
    const GraphicId to(QUuid::createUuid(), {3});
    m.appendMask(ComponentMask(a));
    m.appendMask(ComponentMask(b));
    // The id a stands in two entries, so the null call can be seen to change entry 0 and leave
    // entry 2.
    m.appendMask(ComponentMask(a));
    m.replaceGraphicId(GraphicId(), to); // null: only the first entry
    EXPECT_EQ(m.masks[0].graphicId, to);
    EXPECT_EQ(m.masks[2].graphicId, a);
    m.replaceGraphicId(a, b);
    EXPECT_EQ(m.masks[2].graphicId, b);
    EXPECT_EQ(m.masks[0].graphicId, to);
}

// The mode chooses where initialize takes its selection from. The same m passes through three
// modes in turn, so each step must also remove what the step before left.
TEST(GraphicMask, Initialize)
{
    Graphic g = withPoints(5);
    GraphicMask sel;
    sel.maskForGraphic(g).setIndex(2, true);
    g.setActiveSelection(sel);
    GraphicMask named(SpanComponent);
    named.name = "keep";
    named.maskForGraphic(g).setIndex(4, true);
    g.addMask(named);

    GraphicMask m;
    m.maskMode = GraphicMask::ActiveSelectionMask;
    m.filled = true;
    m.initialize(&g);
    EXPECT_FALSE(m.filled);
    EXPECT_EQ(m.size(), 1u);
    // The mode of m stays, although the selection it copied was made with the default mode.
    EXPECT_EQ(m.maskMode, GraphicMask::ActiveSelectionMask);

    m.maskMode = GraphicMask::NoneMask;
    m.initialize(&g);
    EXPECT_TRUE(m.masks.empty());

    m.maskMode = GraphicMask::AllMask;
    m.initialize(&g);
    EXPECT_TRUE(m.filled);
    EXPECT_EQ(m.size(), 5u);

    GraphicMask n; // points, named "keep": the stored one counts spans
    n.name = "keep";
    n.maskMode = GraphicMask::NamedMask;
    n.maskForGraphicId(GraphicId()).setIndex(0, true);
    n.initialize(&g);
    // The name matches but the kind does not, so n keeps its own index 0. Once its kind is spans,
    // the stored mask with index 4 replaces it.
    EXPECT_EQ(n.size(), 1u);
    EXPECT_EQ(n.masks[0].firstSelected(), 0u);
    n.component = SpanComponent;
    n.initialize(&g);
    EXPECT_EQ(n.masks[0].firstSelected(), 4u);
    EXPECT_EQ(n.maskMode, GraphicMask::NamedMask);

    GraphicMask c;
    c.maskMode = GraphicMask::CustomMask;
    c.maskForGraphicId(GraphicId()).setIndex(7, true);
    c.initialize(&g);
    // A custom mask is its own source, so initialize leaves its entry alone.
    EXPECT_EQ(c.size(), 1u);
}

TEST(GraphicMask, MergeCombinesEntriesAndModes)
{
    const GraphicId a(QUuid::createUuid());
    const GraphicId b(QUuid::createUuid());
    GraphicMask m;
    m.maskMode = GraphicMask::AllMask;
    m.filled = true;
    m.maskForGraphicId(a).fill(9, true);
    GraphicMask o;
    o.maskMode = GraphicMask::CustomMask;
    o.maskForGraphicId(a).setRange(3, 4, true);
    o.maskForGraphicId(b).setIndex(1, true);
    // Taking 3..4 out of 0..9 splits the block of a in two. The modes differ, so the result
    // becomes a custom mask and loses the filled flag; with equal modes, as below, both stay.
    m.merge(o, GraphicMask::Subtract);
    EXPECT_EQ(m.maskForGraphicId(a).blocks, (Blocks {{0, 2}, {5, 9}}));
    // Created as 0..100 (still filled when looked up), then 1 removed.
    EXPECT_EQ(m.maskForGraphicId(b).blocks, (Blocks {{0, 0}, {2, 100}}));
    EXPECT_EQ(m.maskMode, GraphicMask::CustomMask);
    EXPECT_FALSE(m.filled);

    GraphicMask same;
    same.maskMode = GraphicMask::AllMask;
    same.filled = true;
    GraphicMask other;
    other.maskMode = GraphicMask::AllMask;
    same.merge(other, GraphicMask::Add);
    EXPECT_EQ(same.maskMode, GraphicMask::AllMask);
    EXPECT_TRUE(same.filled);

    GraphicMask self;
    self.maskForGraphicId(a).setIndex(2, true);
    // The argument is the mask itself, so merge reads the entries it is changing. Toggling index 2
    // with itself leaves nothing selected.
    self.merge(self, GraphicMask::Toggle);
    EXPECT_FALSE(self.hasSelection());
}

TEST(GraphicMask, Queries)
{
    GraphicMask m;
    unsigned idx = 0;
    GraphicId id(QUuid::createUuid());
    // A failed search still writes both outputs, which is why idx and id start with other values.
    EXPECT_FALSE(m.firstSelected(&idx, &id));
    EXPECT_EQ(idx, NoIndex);
    EXPECT_TRUE(id.isNull());
    GraphicMask filledOnly;
    filledOnly.filled = true;
    EXPECT_FALSE(filledOnly.hasSelection());

    const GraphicId a(QUuid::createUuid());
    const GraphicId b(QUuid::createUuid());
    // An entry without a selection comes first, so firstSelected has to go on to the entry of b.
    m.maskForGraphicId(a);
    m.maskForGraphicId(b).setRange(3, 4, true);
    EXPECT_TRUE(m.hasSelection());
    EXPECT_TRUE(m.firstSelected(&idx, &id));
    EXPECT_EQ(idx, 3u);
    EXPECT_EQ(id, b);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m.moreThanOne());
    GraphicMask all;
    all.appendMask(ComponentMask(true));
    EXPECT_FALSE(all.moreThanOne());
    m.name = "abc";
    // The last 3 is the length of the name "abc", and the factor 2 stands for the entries of a and
    // b.
    EXPECT_EQ(m.memoryUsage(), sizeof(GraphicMask) + 2 * (sizeof(ComponentMask) + sizeof(GraphicId)) + 8 + 3);
}

TEST(GraphicMask, EqualityIgnoresNameAndFilled)
{
    GraphicMask a;
    a.maskForGraphicId(GraphicId()).setIndex(1, true);
    GraphicMask b = a;
    b.name = "other";
    b.filled = true;
    EXPECT_TRUE(a == b);
    b.maskMode = GraphicMask::CustomMask;
    EXPECT_FALSE(a == b);
    // Copied from a, not from b, so the component kind is the one difference.
    GraphicMask c = a;
    c.component = SpanComponent;
    EXPECT_FALSE(a == c);
}

TEST(GraphicMask, RecordRoundTrip)
{
    GraphicMask m(SegmentComponent);
    m.name = "Sélection";
    m.maskMode = GraphicMask::NamedMask;
    m.filled = true;
    m.maskForGraphicId(GraphicId(QUuid::createUuid(), {0, 1})).setRange(2, 5, true);
    m.maskForGraphicId(GraphicId(QUuid::createUuid()));
    const QByteArray bytes = test::toBytes(m);
    GraphicMask r;
    // Reading must replace this entry; if it appended, r would end with three entries.
    r.maskForGraphicId(GraphicId());
    ASSERT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(r, m);
    // Equality ignores the name and the filled flag, so they need checks of their own.
    EXPECT_EQ(r.name, m.name);
    EXPECT_TRUE(r.filled);
    EXPECT_EQ(r.masks.size(), 2u);

    GraphicMask t;
    t.name = "before";
    // Half a record fails, and the target keeps its old name and gains no entries.
    EXPECT_NE(test::fromBytes(bytes.left(bytes.size() / 2), t), QDataStream::Ok);
    EXPECT_EQ(t.name, "before");
    EXPECT_TRUE(t.masks.empty());
}

} // namespace graphic_mask_test
