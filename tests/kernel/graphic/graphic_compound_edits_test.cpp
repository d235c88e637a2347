/*
 * Checks edits that change several parts of a Graphic at once: joining, deleting, dissolving and
 * detaching. A test builds a small graphic, applies the edit and compares segment counts, point
 * numbers and span order with values worked out by hand. Deleting also drops points that nothing
 * else uses, so expected point numbers are those after renumbering. Tests that work on paths call
 * recalculate() first, because g.paths is derived from the segments. Joining is also compared with
 * a slower reference routine on random graphics.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace graphic_compound_edits_test {

using namespace krel;
using krel::test::startPoints;
using V = std::vector<unsigned>;

// Adds one segment running through the listed points in order, with one span per consecutive pair:
// {0, 1, 2} gives the spans 0-1 and 1-2. The points must already be in the graphic, since their
// positions are read without a range check.
void addLine(Graphic& g, std::initializer_list<unsigned> pts)
{
    std::vector<Span> spans;
    const std::vector<unsigned> p(pts);
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        spans.push_back(Span(std::uint32_t(i), p[i], p[i + 1], g.points[p[i]], g.points[p[i + 1]]));
    g.createSegment(spans);
}

// Lays n points on a grid, three to a row and 10 apart, so index 4 sits at (10, 10). With six
// points, 0 1 2 form the lower row and 3 4 5 the upper one, which the two-square tests rely on.
Graphic points(int n)
{
    Graphic g;
    for (int i = 0; i < n; ++i)
        g.addPoint(point_d(10 * (i % 3), 10 * (i / 3)));
    return g;
}

TEST(GraphicCompoundEdits, OptimizeJoinsTwoSegmentsAtAFreePoint)
{
    Graphic g = points(3);
    addLine(g, {0, 1});
    // Runs towards point 1 like the first line, so joining has to reverse it: the result reads
    // 0-1-2, with start points 0 and 1 and last point 2.
    addLine(g, {2, 1});
    g.createSegment(0); // empty: erased
    g.optimizeSegments();
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    EXPECT_EQ(g.segments[0].lastPointIndex(), 2u);

    // Three ends meet at point 1 here. A join needs exactly two, so the segments stay apart.
    Graphic t = points(4);
    addLine(t, {0, 1});
    addLine(t, {2, 1});
    addLine(t, {3, 1});
    t.optimizeSegments();
    EXPECT_EQ(t.segments.size(), 3u);
}

// Stands in for g.points[index] where the index may lie past the last point; such an index gets
// the origin instead of an out-of-range read.
point_d positionOf(const Graphic& g, unsigned index)
{
    return index < g.points.size() ? g.points[index] : point_d(0, 0);
}

// The joining as it was first written: after every join it asks every
// segment again from the start, each time scanning all segments per end.
void optimizeByRescanning(Graphic& g)
{
    g.segments.erase(std::remove_if(g.segments.begin(), g.segments.end(),
                                    [](const Segment& s) { return s.spans.empty(); }),
                     g.segments.end());
    // The lookups below return places in g.segments, so numbering has to be brought back in line
    // after the erase.
    for (std::size_t i = 0; i < g.segments.size(); ++i)
        g.segments[i].index = std::uint32_t(i);
    g.reindexSpans();
    bool joined = true;
    // A successful join ends both inner loops and starts the search again at segment 0, since
    // merging changes the segment list that i refers to.
    while (joined) {
        joined = false;
        for (std::size_t i = 0; i < g.segments.size() && !joined; ++i) {
            for (int end = 0; end < 2 && !joined; ++end) {
                const Segment& s = g.segments[i];
                if (s.spans.empty())
                    break;
                // Copied as a number before merging; the reference s must not be used once
                // mergeSegments has altered the list.
                const std::uint32_t p = end == 0 ? s.firstPointIndex() : s.lastPointIndex();
                const std::vector<unsigned int> at = g.segmentsWithEndPoint(p, true);
                // Two entries mean exactly two ends meet at p. A closed segment is listed twice
                // for its own join, which gives two equal entries and must not be merged with
                // itself.
                if (at.size() != 2 || at[0] == at[1])
                    continue;
                const std::size_t before = g.segments.size();
                g.mergeSegments(at[0], at[1], p);
                // Progress is measured by the segment count. If mergeSegments declines the pair,
                // the count stays the same and the search moves on instead of repeating that pair
                // forever.
                joined = g.segments.size() < before;
            }
        }
    }
    for (std::size_t i = 0; i < g.segments.size(); ++i)
        g.segments[i].index = std::uint32_t(i);
}

// Chains cut into pieces in shuffled order and directions, with branch
// points, loops, closed pieces and ends on points the graphic lacks: one
// pass joins exactly as rescanning did.
TEST(GraphicCompoundEdits, OptimizeJoinsAsRescanningFromTheStartDid)
{
    // A fixed seed, and plain remainders instead of library distributions, give the same graphics
    // on every run, so a failing round number can be reproduced.
    std::mt19937 random(20261215u);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const int n = 3 + int(random() % 40);
        Graphic g = points(n);
        const int pieces = 1 + int(random() % 30);
        for (int k = 0; k < pieces; ++k) {
            const int length = 1 + int(random() % 4);
            std::vector<unsigned> chain;
            // A few indices past the last point, as a damaged graphic has.
            const unsigned range = unsigned(n) + (round % 5 == 0 ? 3u : 0u);
            chain.push_back(unsigned(random() % range));
            for (int j = 0; j < length; ++j) {
                unsigned next = unsigned(random() % range);
                // Steps to the neighbouring index so that the random walk does not go from a point
                // to itself; at least three indices are available, so the replacement always
                // differs.
                if (next == chain.back())
                    next = (next + 1) % range;
                chain.push_back(next);
            }
            if (random() % 8 == 0)
                chain.push_back(chain.front()); // closed
            std::vector<Span> spans;
            for (std::size_t i = 0; i + 1 < chain.size(); ++i)
                spans.push_back(Span(std::uint32_t(i), chain[i], chain[i + 1], positionOf(g, chain[i]),
                                     positionOf(g, chain[i + 1])));
            g.createSegment(spans);
            if (random() % 10 == 0)
                g.createSegment(0); // an empty one, erased by both
        }
        // The copy is taken before either routine runs, so both start from the same segments in
        // the same order.
        Graphic expected = g;
        optimizeByRescanning(expected);
        g.optimizeSegments();
        // Stops the test on a mismatch, because the loops below index both graphics with the same
        // i and k.
        ASSERT_EQ(g.segments.size(), expected.segments.size());
        for (std::size_t i = 0; i < g.segments.size(); ++i) {
            ASSERT_EQ(g.segments[i].spans.size(), expected.segments[i].spans.size()) << "segment " << i;
            EXPECT_EQ(g.segments[i].index, expected.segments[i].index);
            for (std::size_t k = 0; k < g.segments[i].spans.size(); ++k) {
                EXPECT_EQ(g.segments[i].spans[k].startPoint, expected.segments[i].spans[k].startPoint);
                EXPECT_EQ(g.segments[i].spans[k].endPoint, expected.segments[i].spans[k].endPoint);
                EXPECT_EQ(g.segments[i].spans[k].index, expected.segments[i].spans[k].index);
            }
        }
    }
}

TEST(GraphicCompoundEdits, MergeSegmentsIgnoresClosedOnes)
{
    Graphic g = test::polyline(3, true);
    g.addPoint(point_d(50, 50));
    addLine(g, {0, 3});
    g.mergeSegments(0, 1, 0);
    EXPECT_EQ(g.segments.size(), 2u);
}

TEST(GraphicCompoundEdits, DeleteSegmentKeepsSharedEnds)
{
    Graphic g = points(5);
    addLine(g, {0, 1, 2});
    addLine(g, {2, 3, 4});
    g.deleteSegment(0);
    ASSERT_EQ(g.segments.size(), 1u);
    // Point 2 also starts the second segment, so it stays. The remaining points 2, 3, 4 become 0,
    // 1, 2.
    EXPECT_EQ(g.points.size(), 3u); // 0 and 1 gone, 2 kept
    EXPECT_EQ(startPoints(g.segments[0]), (V {0, 1}));
    g.deleteSegment(5); // no such segment
    EXPECT_EQ(g.segments.size(), 1u);
}

TEST(GraphicCompoundEdits, DeleteSegmentsFromTheBack)
{
    Graphic g = points(8);
    addLine(g, {0, 1});
    addLine(g, {2, 3});
    addLine(g, {4, 5});
    addLine(g, {6, 7});
    // Places refer to the list before the call. Removing 1 first would move the last segment to
    // place 2, and 3 would then name nothing. Points 4 and 5 end up as 2 and 3.
    g.deleteSegments({1, 3});
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_EQ(startPoints(g.segments[1]), (V {2}));
}

TEST(GraphicCompoundEdits, DissolveInteriorPoint)
{
    Graphic g = test::polyline(3);
    // Spans 0-1 and 1-2 become a single span 0-2, then the point is removed and 2 is renumbered to
    // 1. The returned list names the segment that changed.
    const auto changed = g.dissolvePoint(1);
    ASSERT_EQ(g.segments.size(), 1u);
    ASSERT_EQ(g.segments[0].spans.size(), 2u);
    EXPECT_EQ(g.segments[0].spans[0].startPoint, 0u);
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 1u); // the former point 2
    EXPECT_EQ(g.points.size(), 3u);
    EXPECT_EQ(changed, (std::vector<unsigned> {0}));
}

TEST(GraphicCompoundEdits, DeletePathsKeepsSharedSegments)
{
    // Two squares sharing the edge 1-4.
    Graphic g = points(6);
    addLine(g, {0, 1});
    addLine(g, {1, 2});
    addLine(g, {2, 5});
    addLine(g, {5, 4});
    addLine(g, {4, 3});
    addLine(g, {3, 0});
    addLine(g, {1, 4});
    g.recalculate();
    // The path count serves as "not found", which the ASSERT_LT below turns into a failure.
    // Testing orientation matters because the walk round the outside also passes through segment
    // 0.
    std::size_t closedIndex = g.paths.size();
    for (std::size_t i = 0; i < g.paths.size(); ++i)
        if (g.paths[i].orientation && g.paths[i].contains(0)) {
            closedIndex = i;
            break;
        }
    ASSERT_LT(closedIndex, g.paths.size());
    g.deletePaths({unsigned(closedIndex)});
    g.recalculate();
    // The left square's own edges are gone; the shared edge stays.
    bool sharedKept = false;
    // Points 0 and 3 are gone, so 1, 2, 4, 5 are now 0, 1, 2, 3. Both directions are accepted
    // because the edge itself matters here, not how it runs.
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans)
            if ((sp.startPoint == 0 && sp.endPoint == 2) || (sp.startPoint == 2 && sp.endPoint == 0))
                sharedKept = true;
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_TRUE(sharedKept); // former points 1 and 4 are now 0 and 2
}

TEST(GraphicCompoundEdits, DeletePathInDescendingOrder)
{
    Graphic g = points(3);
    addLine(g, {0, 1});
    addLine(g, {1, 2});
    addLine(g, {2, 0});
    g.recalculate();
    // Built by hand to list the segments from last to first; deletion must not depend on the path
    // naming them in ascending order.
    Path p(&g);
    p.addIndex(2);
    p.addIndex(1);
    p.addIndex(0);
    g.deletePath(p);
    EXPECT_TRUE(g.segments.empty());
    EXPECT_TRUE(g.points.empty());
}

TEST(GraphicCompoundEdits, DetachPathCopiesTheSharedEdge)
{
    // Two squares sharing the edge 1-4: left 0,1,4,3 and right 1,2,5,4.
    Graphic g = points(6);
    addLine(g, {1, 0, 3, 4});
    addLine(g, {1, 2, 5, 4});
    addLine(g, {1, 4});
    g.recalculate();
    std::size_t left = g.paths.size();
    // Segments 0 and 2 bound the left square, 0 and 1 the outside. Excluding segment 1 therefore
    // singles out the left square.
    for (std::size_t i = 0; i < g.paths.size(); ++i)
        if (g.paths[i].orientation && g.paths[i].contains(0) && !g.paths[i].contains(1))
            left = i;
    ASSERT_LT(left, g.paths.size());

    const std::uint32_t found = g.detachPath(g.paths[left]);
    ASSERT_LT(found, g.paths.size());
    const Path& detached = g.paths[found];
    EXPECT_TRUE(detached.orientation);
    EXPECT_NEAR(detached.bounds.center().x, 5, 1e-9);
    EXPECT_NEAR(detached.bounds.center().y, 5, 1e-9);
    // Two new points (copies of 1 and 4); each square is one closed segment.
    EXPECT_EQ(g.points.size(), 8u);
    EXPECT_EQ(g.points[6], g.points[1]);
    EXPECT_EQ(g.points[7], g.points[4]);
    ASSERT_EQ(g.segments.size(), 2u);
    for (const Segment& s : g.segments)
        EXPECT_TRUE(s.closed());
    // Three segments met at points 1 and 4 before the call. With a copy of the shared edge for
    // each square, two ends meet at each of them and no junction is left.
    EXPECT_EQ(g.flags & HasJunctions, 0u);
    // The detached square no longer touches the old shared points.
    for (const PathSegment& e : detached.segments)
        for (const Span& sp : g.segments[e.segment].spans) {
            EXPECT_NE(sp.startPoint, 1u);
            EXPECT_NE(sp.startPoint, 4u);
        }
}

TEST(GraphicCompoundEdits, DetachPathOfAnEmptyPathFindsNothing)
{
    Graphic g = points(3);
    addLine(g, {0, 1, 2});
    g.recalculate();
    Path stranger(&g);
    // The graphic has a single segment, number 0, so index 7 leads nowhere and the result must be
    // NoIndex.
    stranger.addIndex(7);
    EXPECT_EQ(g.detachPath(stranger), NoIndex);
}

} // namespace graphic_compound_edits_test
