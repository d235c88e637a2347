/*
 * Pins the behaviour of a set of indices stored as sorted, inclusive blocks that neither overlap
 * nor touch. Many of the tests build a mask through withBlocks, apply a change or a short chain of
 * changes, and compare the whole block list, so a missed join or split shows at once. The bounds
 * are compared separately because they follow rules of their own and can end up wider than the
 * blocks. Steps within a test often build on the state left by the step before, so reordering them
 * changes the expected values.
 */
#include "kernel/masks/component_mask.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace component_mask_test {

using namespace krel;
using Block = ComponentMask::MaskBlock;
using Blocks = std::vector<Block>;

// Goes through setRange instead of writing the block list, so the class sets the bounds and joins
// neighbours itself: {{0, 2}, {3, 4}} would come out as {{0, 4}}.
ComponentMask withBlocks(const Blocks& blocks)
{
    ComponentMask m;
    for (const Block& b : blocks)
        m.setRange(b.first, b.last, true);
    return m;
}

TEST(ComponentMask, Construction)
{
    ComponentMask empty;
    EXPECT_TRUE(empty.blocks.empty());
    // An empty mask starts with inverted bounds, the highest index as the lower one and 0 as the
    // upper, so no index lies between them.
    EXPECT_EQ(empty.lowerBound, NoIndex);
    EXPECT_EQ(empty.upperBound, 0u);
    EXPECT_TRUE(empty.graphicId.isNull());
    ComponentMask all(true);
    EXPECT_EQ(all.blocks, (Blocks {{0, NoIndex}}));
    EXPECT_EQ(all.lowerBound, 0u);
    EXPECT_EQ(all.upperBound, NoIndex);
    EXPECT_FALSE(all.isFilled(10)); // nothing sets the fill state
    all.fillState = 1;
    EXPECT_TRUE(all.isFilled(10));
    ComponentMask fromList(std::vector<unsigned> {5, 1, 2});
    // The input is neither sorted nor grouped: 1 and 2 must end up in one block ahead of 5,
    // although 5 was given first.
    EXPECT_EQ(fromList.blocks, (Blocks {{1, 2}, {5, 5}}));
    GraphicId id(QUuid::createUuid(), {1});
    EXPECT_EQ(ComponentMask(id).graphicId, id);
}

TEST(ComponentMask, SelectingJoinsNeighbours)
{
    ComponentMask m;
    m.setIndex(3, true);
    m.setIndex(5, true);
    // Index 4 touches the block on either side, so three pieces have to collapse into one.
    m.setIndex(4, true);
    EXPECT_EQ(m.blocks, (Blocks {{3, 5}}));
    EXPECT_EQ(m.lowerBound, 3u);
    EXPECT_EQ(m.upperBound, 5u);
    // Deselecting inside a block splits it. Both ends are still selected, so the bounds stay at 3
    // and 5.
    m.setIndex(4, false);
    EXPECT_EQ(m.blocks, (Blocks {{3, 3}, {5, 5}}));
    EXPECT_EQ(m.lowerBound, 3u);
    EXPECT_EQ(m.upperBound, 5u);
    m.setIndex(1, true);
    // The blocks are {1, 1}, {3, 3}, {5, 5} here. Index 4 joins the last two, while 1 stays apart
    // because 2 is still missing.
    m.setIndex(4, true);
    EXPECT_EQ(m.blocks, (Blocks {{1, 1}, {3, 5}}));
    EXPECT_EQ(m.lowerBound, 1u);
    m.setIndex(2, true);
    EXPECT_EQ(m.blocks, (Blocks {{1, 5}}));
    m.setIndex(3, true); // already selected
    EXPECT_EQ(m.blocks, (Blocks {{1, 5}}));
    // Deselecting an end trims the block without splitting it, and deselecting 9, which lies
    // outside, leaves the blocks alone.
    m.setIndex(1, false);
    m.setIndex(5, false);
    m.setIndex(9, false); // not selected
    EXPECT_EQ(m.blocks, (Blocks {{2, 4}}));
}

TEST(ComponentMask, UpperBoundGrowsByOneWhenExtendingTheLastBlock)
{
    ComponentMask m;
    m.setRange(0, 5, true);
    m.setIndex(6, true);
    EXPECT_EQ(m.blocks, (Blocks {{0, 6}}));
    EXPECT_EQ(m.upperBound, 6u);
    m.setIndex(6, false);
    m.setIndex(5, false);
    m.setIndex(5, true);
    // The bound is stepped up from its old value, not taken from the block's end: it was still 6
    // after the two deselections, so adding index 5 makes it 7 although the block ends at 5.
    EXPECT_EQ(m.upperBound, 7u);
}

TEST(ComponentMask, TopIndexSaturates)
{
    ComponentMask m;
    m.setIndex(NoIndex - 1, true);
    // NoIndex is the highest unsigned value and also a valid index here, so adding 1 to it while
    // looking for a neighbour or a new bound would wrap to 0.
    m.setIndex(NoIndex, true);
    EXPECT_EQ(m.blocks, (Blocks {{NoIndex - 1, NoIndex}}));
    EXPECT_EQ(m.upperBound, NoIndex); // never wraps to 0
    EXPECT_TRUE(m[NoIndex]);
    EXPECT_FALSE(m[0x100000000ul]);
    ComponentMask z;
    z.setIndex(0, true);
    // Indices 0 and NoIndex are neighbours only in wrapping arithmetic, so they must stay two
    // blocks.
    z.setIndex(NoIndex, true);
    EXPECT_EQ(z.blocks, (Blocks {{0, 0}, {NoIndex, NoIndex}}));
}

TEST(ComponentMask, Ranges)
{
    ComponentMask m = withBlocks({{0, 2}, {8, 9}});
    // Range 4 to 6 leaves 3 and 7 unselected, so nothing joins. Range 3 to 7 below touches both 2
    // and 8 and fuses everything.
    m.setRange(4, 6, true);
    EXPECT_EQ(m.blocks, (Blocks {{0, 2}, {4, 6}, {8, 9}}));
    ComponentMask n = withBlocks({{0, 2}, {8, 9}});
    n.setRange(3, 7, true);
    EXPECT_EQ(n.blocks, (Blocks {{0, 9}}));
    n.setRange(2, 3, true);
    EXPECT_EQ(n.blocks, (Blocks {{0, 9}}));
    n.setRange(3, 4, false);
    EXPECT_EQ(n.blocks, (Blocks {{0, 2}, {5, 9}}));
    // One call removes the block {0, 2} whole and trims {5, 9} to {7, 9}. The lower bound stays 0,
    // since deselecting a range does not pull the bounds in.
    n.setRange(0, 6, false);
    EXPECT_EQ(n.blocks, (Blocks {{7, 9}}));
    EXPECT_EQ(n.lowerBound, 0u);
    EXPECT_EQ(n.upperBound, 9u);
    n.setRange(0, NoIndex, true);
    EXPECT_EQ(n.blocks, (Blocks {{0, NoIndex}}));
}

TEST(ComponentMask, Insert)
{
    ComponentMask m = withBlocks({{0, 3}, {5, 6}, {9, 9}});
    // Index 5 starts a block, and that block absorbs the two new indices instead of moving up to
    // {7, 8}. Blocks wholly below stay put, and {9, 9} shifts to 11 together with the upper bound.
    m.insert(5, 2);
    EXPECT_EQ(m.blocks, (Blocks {{0, 3}, {5, 8}, {11, 11}}));
    EXPECT_EQ(m.upperBound, 11u);
    ComponentMask n = withBlocks({{0, 5}});
    n.insert(5, 2);
    EXPECT_EQ(n.blocks, (Blocks {{0, 7}}));
    ComponentMask all(true);
    // The end of the block is already at the top, so growing it by 2 must stop there and not wrap.
    all.insert(3, 2);
    EXPECT_EQ(all.blocks, (Blocks {{0, NoIndex}}));
    EXPECT_EQ(all.upperBound, NoIndex);
    // Blocks pushed against the top merge instead of overlapping.
    ComponentMask top = withBlocks({{5, 10}, {NoIndex - 5, NoIndex - 1}});
    // Shifting by NoIndex - 3 takes 5 to NoIndex + 2, which is cut back to NoIndex. The same
    // happens to the other three ends, leaving two identical blocks to merge.
    top.insert(0, NoIndex - 3);
    EXPECT_EQ(top.blocks, (Blocks {{NoIndex, NoIndex}}));
}

TEST(ComponentMask, Invert)
{
    ComponentMask m = withBlocks({{0, 2}, {5, 5}});
    m.invert(9);
    EXPECT_EQ(m.blocks, (Blocks {{3, 4}, {6, 9}}));
    EXPECT_EQ(m.lowerBound, 3u);
    EXPECT_EQ(m.upperBound, 9u);
    ComponentMask full = withBlocks({{0, 9}});
    full.invert(9);
    EXPECT_TRUE(full.blocks.empty());
    // An empty result of invert keeps the bounds 0 and 9, unlike a newly made mask, so the bounds
    // alone do not tell whether something is selected.
    EXPECT_EQ(full.lowerBound, 0u);
    EXPECT_EQ(full.upperBound, 9u);
    ComponentMask empty;
    empty.invert(9);
    EXPECT_EQ(empty.blocks, (Blocks {{0, 9}}));
    ComponentMask beyond = withBlocks({{12, 14}});
    beyond.invert(9);
    // The gap below the first block is filled up to 11, past the given 9, and the old block 12 to
    // 14 is dropped.
    EXPECT_EQ(beyond.blocks, (Blocks {{0, 11}}));
    ComponentMask all(true);
    all.invert(9);
    EXPECT_TRUE(all.blocks.empty());
}

// One row of the merge table: a is changed in place by b under mode and must end up as expected.
struct MergeCase {
    Blocks a;
    Blocks b;
    ComponentMask::MergeMode mode;
    Blocks expected;
};

class ComponentMaskMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ComponentMaskMerge, GivesTheCanonicalBlocks)
{
    const MergeCase& c = GetParam();
    ComponentMask a = withBlocks(c.a);
    a.merge(withBlocks(c.b), c.mode);
    EXPECT_EQ(a.blocks, c.expected);
    // Merging recomputes tight bounds from the result, and an empty result goes back to the
    // inverted pair. The branch is also needed because front() and back() are undefined on an
    // empty vector.
    if (c.expected.empty()) {
        EXPECT_EQ(a.lowerBound, NoIndex);
        EXPECT_EQ(a.upperBound, 0u);
    } else {
        EXPECT_EQ(a.lowerBound, c.expected.front().first);
        EXPECT_EQ(a.upperBound, c.expected.back().last);
    }
}

// The rows with {0, 3}, {6, 9} against {2, 7} show the modes side by side. Add gives 0 to 9,
// Subtract leaves 0 to 1 and 8 to 9, and Toggle also keeps 4 to 5, which only b had.
INSTANTIATE_TEST_SUITE_P(
    Modes, ComponentMaskMerge,
    ::testing::Values(MergeCase {{{0, 4}}, {{5, 9}}, ComponentMask::Add, {{0, 9}}},
                      MergeCase {{{0, 9}}, {{3, 4}}, ComponentMask::Toggle, {{0, 2}, {5, 9}}},
                      MergeCase {{{0, 4}}, {{5, 9}}, ComponentMask::Toggle, {{0, 9}}},
                      MergeCase {{{0, 9}}, {{5, 9}}, ComponentMask::Subtract, {{0, 4}}},
                      MergeCase {{{0, 9}}, {{0, 9}}, ComponentMask::Subtract, {}},
                      MergeCase {{{0, 3}, {6, 9}}, {{2, 7}}, ComponentMask::Subtract, {{0, 1}, {8, 9}}},
                      MergeCase {{{0, 3}, {6, 9}}, {{2, 7}}, ComponentMask::Add, {{0, 9}}},
                      MergeCase {{{0, 3}, {6, 9}}, {{2, 7}}, ComponentMask::Toggle, {{0, 1}, {4, 5}, {8, 9}}},
                      MergeCase {{{0, NoIndex}}, {{3, 5}}, ComponentMask::Add, {{0, NoIndex}}},
                      MergeCase {{{0, NoIndex}}, {{3, 5}}, ComponentMask::Subtract, {{0, 2}, {6, NoIndex}}},
                      MergeCase {{}, {{3, 5}}, ComponentMask::Add, {{3, 5}}}));

TEST(ComponentMask, MergeReplaceTakesBoundsAndUnknownModesDoNothing)
{
    ComponentMask a = withBlocks({{0, 1}});
    ComponentMask b = withBlocks({{5, 6}});
    // Bounds wider than the blocks show that Replace copies them; recomputed ones would be 5 and
    // 6.
    b.lowerBound = 0;
    b.upperBound = 50;
    a.merge(b, ComponentMask::Replace);
    EXPECT_EQ(a.blocks, (Blocks {{5, 6}}));
    EXPECT_EQ(a.lowerBound, 0u);
    EXPECT_EQ(a.upperBound, 50u);
    a.merge(withBlocks({{9, 9}}), ComponentMask::MergeMode(7));
    EXPECT_EQ(a.blocks, (Blocks {{5, 6}}));
    const GraphicId keep = a.graphicId;
    ComponentMask c{GraphicId(QUuid::createUuid())};
    a.merge(c, ComponentMask::Add);
    EXPECT_EQ(a.graphicId, keep);
}

TEST(ComponentMask, Queries)
{
    ComponentMask m = withBlocks({{2, 3}, {6, 7}});
    EXPECT_FALSE(m[1]);
    EXPECT_TRUE(m[2]);
    EXPECT_FALSE(m[5]);
    EXPECT_TRUE(m[7]);
    EXPECT_FALSE(m[8]);
    EXPECT_EQ(m.firstSelected(), 2u);
    EXPECT_EQ(ComponentMask().firstSelected(), NoIndex);
    EXPECT_EQ(m.selectionCount(), 4u);
    // A full mask holds 2^32 indices, which is 0 in 32 bits, so a zero count does not prove that a
    // mask is empty.
    EXPECT_EQ(ComponentMask(true).selectionCount(), 0u);
    EXPECT_EQ(m.toVector(NoIndex), (std::vector<unsigned> {2, 3, 6, 7}));
    // The argument is an exclusive limit: index 7 is selected but left out. A limit inside a block
    // cuts the block, as the next line shows.
    EXPECT_EQ(m.toVector(7), (std::vector<unsigned> {2, 3, 6}));
    EXPECT_EQ(withBlocks({{2, 7}}).toVector(4), (std::vector<unsigned> {2, 3}));
    EXPECT_TRUE(ComponentMask().toVector(NoIndex).empty());
    EXPECT_EQ(ComponentMask(true).toVector(3), (std::vector<unsigned> {0, 1, 2}));
    // The 16 is two blocks of two 4-byte indices.
    EXPECT_EQ(m.memoryUsage(), sizeof(ComponentMask) + sizeof(GraphicId) + 16);
}

TEST(ComponentMask, EqualityIgnoresBoundsAndFillState)
{
    ComponentMask a = withBlocks({{1, 2}});
    ComponentMask b = withBlocks({{1, 2}});
    b.lowerBound = 0;
    b.upperBound = 99;
    b.fillState = 3;
    EXPECT_TRUE(a == b);
    b.graphicId = GraphicId(QUuid::createUuid());
    EXPECT_TRUE(a != b);
}

TEST(ComponentMask, FillClearAndFromVector)
{
    ComponentMask m = withBlocks({{4, 8}});
    m.fill(20, true);
    EXPECT_EQ(m.blocks, (Blocks {{0, 20}}));
    // Filling with false drops the blocks but still sets the bounds to the filled span, 0 to 30.
    m.fill(30, false);
    EXPECT_TRUE(m.blocks.empty());
    EXPECT_EQ(m.lowerBound, 0u);
    EXPECT_EQ(m.upperBound, 30u);
    m.fromVector({40, 41});
    EXPECT_EQ(m.blocks, (Blocks {{40, 41}}));
    // The first index selected into no blocks sets both bounds.
    EXPECT_EQ(m.lowerBound, 40u);
    m.clear();
    EXPECT_TRUE(m.blocks.empty());
    // Clearing removes the blocks and leaves the upper bound where fromVector put it.
    EXPECT_EQ(m.upperBound, 41u);
}

TEST(ComponentMask, RecordRoundTrip)
{
    ComponentMask m(GraphicId(QUuid::createUuid(), {2, 7}));
    m.setRange(1, 4, true);
    m.setIndex(9, true);
    m.fillState = 5;
    const QByteArray bytes = test::toBytes(m);
    // QUuid streams as 16 bytes, and 2 * 8 covers the two blocks {1, 4} and {9, 9}.
    EXPECT_EQ(bytes.size(), 16 + 4 + 8 + 4 + 4 + 4 + 2 * 8 + 4);
    // The target starts full, so anything the reader failed to replace would show.
    ComponentMask r(true);
    ASSERT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(r, m);
    // Equality ignores the bounds and the fill state, so they need checks of their own.
    EXPECT_EQ(r.lowerBound, 1u);
    EXPECT_EQ(r.upperBound, 9u);
    EXPECT_EQ(r.fillState, 5u);
    // Truncated: unchanged, with the status telling.
    ComponentMask t(true);
    EXPECT_NE(test::fromBytes(bytes.left(bytes.size() - 6), t), QDataStream::Ok);
    EXPECT_EQ(t.blocks, (Blocks {{0, NoIndex}}));
}

} // namespace component_mask_test
