/*
 * Checks how a trimmer cuts polylines that mostly run along the x axis, so that a surviving window
 * can be read straight off the x coordinates. Each trimmer is given the address of a graphic and
 * changes it in place, after which the tests look at that graphic's segments, points and cached
 * lengths. Window bounds are fractions of the segment's length, passed as two numbers or combined
 * with a per-point variable. The end records are tested separately, both as a side effect of a cut
 * and by direct calls.
 */
#include "kernel/editing/segment_trimmer.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <gtest/gtest.h>

namespace segment_trimmer_test {

using namespace krel;
using namespace krel::test;

// The total length is 10, so a window fraction times 10 is the x where the cut lands: 0.2 gives 2.
Graphic twoSpans()
{
    return polyline({point_d(0, 0), point_d(5, 0), point_d(10, 0)});
}

// Takes one start and then each span's end, so a joint shared by two spans is listed once and n
// spans give n + 1 values.
std::vector<double> xs(const Graphic& g)
{
    std::vector<double> out;
    for (const Segment& s : g.segments) {
        if (s.spans.empty())
            continue;
        out.push_back(s.first().startPosition.x);
        for (const Span& sp : s.spans)
            out.push_back(sp.endPosition.x);
    }
    return out;
}

struct WindowCase {
    double start;
    double end;
    std::vector<double> remaining;
};

class TrimWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TrimWindow, KeepsTheWindowOfTheSegment)
{
    Graphic g = twoSpans();
    SegmentTrimmer t(&g);
    t.trimSegments({0}, GetParam().start, GetParam().end);
    const std::vector<double> got = xs(g);
    ASSERT_EQ(got.size(), GetParam().remaining.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], GetParam().remaining[i], 1e-9);
    // A matching count shows that no point outside the window was left behind in the graphic.
    EXPECT_EQ(g.points.size(), got.size());
}

// Fractions 0.2 and 0.6 cut at 2 and 6 and keep the joint at 5, in either order of the bounds.
// Equal bounds leave nothing, while a window wholly past the end leaves the polyline as it was.
INSTANTIATE_TEST_SUITE_P(Windows, TrimWindow,
                         ::testing::Values(WindowCase {0.2, 0.6, {2, 5, 6}}, WindowCase {0.6, 0.2, {2, 5, 6}},
                                           WindowCase {0.0, 0.3, {0, 3}}, WindowCase {0.7, 1.0, {7, 10}},
                                           WindowCase {0.3, 0.3, {}}, WindowCase {1.2, 1.5, {0, 5, 10}}));

TEST(SegmentTrimmer, FullWindowChangesNothingAndDoesNotRecalculate)
{
    Graphic g = twoSpans();
    g.segments[0].length = 123.0; // a stale cache shows that nothing ran
    SegmentTrimmer t(&g);
    t.trimSegments({0}, 0.0, 1.0);
    // Reversed bounds that reach past both ends still cover the whole segment.
    t.trimSegments({0}, 1.5, -0.5);
    EXPECT_EQ(g.segments[0].length, 123.0);
    EXPECT_EQ(g.points.size(), 3u);
}

TEST(SegmentTrimmer, EmptyWindowRemovesOnlyTheListedSegments)
{
    Graphic g = twoSpans();
    addPolyline(g, {point_d(0, 5), point_d(10, 5)});
    SegmentTrimmer t(&g);
    t.trimSegments({0}, 0.3, 0.3);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_EQ(g.points.size(), 2u);
    EXPECT_EQ(g.points[0], point_d(0, 5));
}

TEST(SegmentTrimmer, InnerPointsOfTheCutPartGo)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(20, 0), point_d(30, 0)});
    SegmentTrimmer t(&g);
    // The cut lands at 0.9 * 30 = 27 in the last span, so the points at 0, 10 and 20 must all go.
    t.trimSegments({0}, 0.9, 1.0);
    EXPECT_EQ(g.points.size(), 2u);
    EXPECT_EQ(xs(g).size(), 2u);
    EXPECT_NEAR(xs(g)[0], 27.0, 1e-9);
    EXPECT_NEAR(xs(g)[1], 30.0, 1e-9);
}

TEST(SegmentTrimmer, CutInsideALaterSpanRecordsTheSegmentStart)
{
    Graphic g = polyline({point_d(0, 0), point_d(10, 0), point_d(20, 0), point_d(30, 0)});
    SegmentTrimmer t(&g);
    t.trimSegments({0}, 0.5, 1.0);
    ASSERT_EQ(t.ends().size(), 1u);
    EXPECT_EQ(t.ends()[0].count, 1u);
    EXPECT_NEAR(xs(g).front(), 15.0, 1e-9);
}

TEST(SegmentTrimmer, EndsAreCountedAndMoved)
{
    Graphic g;
    SegmentTrimmer t(&g);
    t.addEnd(4);
    t.addEnd(2);
    t.addEnd(4);
    // Only the entry above 3 moves, from 4 to 5; the entry at 2 stays.
    t.incrementEnds(3);
    ASSERT_EQ(t.ends().size(), 2u);
    EXPECT_EQ(t.ends()[0].point, 5u);
    EXPECT_EQ(t.ends()[0].count, 2u);
    EXPECT_EQ(t.ends()[1].point, 2u);
}

TEST(SegmentTrimmer, VariableWindowPerSegment)
{
    Graphic g = twoSpans();
    auto* v = g.createVariable<double>("growth", PointComponent, 0.0);
    v->items[2] = 1.0; // u = 1, v = 0
    SegmentTrimmer t(&g);
    t.trimSegments({0}, v, 0.0, 0.5);
    // The cut falls on the end of the first span (parameter 1), so what
    // remains starts with that span's zero-length rest.
    const std::vector<double> got = xs(g);
    ASSERT_GE(got.size(), 2u);
    EXPECT_NEAR(got.front(), 5.0, 1e-9);
    EXPECT_NEAR(got.back(), 10.0, 1e-9);
    // The cached length has to follow the cut.
    EXPECT_NEAR(g.segments[0].length, 5.0, 1e-9);
}

TEST(SegmentTrimmer, VariableWindowOutsideRemovesTheSegment)
{
    Graphic g = twoSpans();
    auto* v = g.createVariable<double>("growth", PointComponent, 0.0);
    SegmentTrimmer t(&g);
    t.trimSegments({0}, v, 0.0, 0.5);
    EXPECT_TRUE(g.segments.empty());
    EXPECT_TRUE(g.points.empty());

    // Values inside the window keep the segment whole; a null variable
    // reads as zeros.
    Graphic h = twoSpans();
    SegmentTrimmer th(&h);
    th.trimSegments({0}, nullptr, 0.5, 1.0);
    EXPECT_EQ(h.points.size(), 3u);
}

TEST(SegmentTrimmer, UnknownSegmentIndicesAreSkipped)
{
    Graphic g = twoSpans();
    SegmentTrimmer t(&g);
    t.trimSegments({7, 0}, 0.2, 0.6);
    EXPECT_EQ(g.points.size(), 3u);
    // With no graphic the call must simply return.
    SegmentTrimmer none(nullptr);
    none.trimSegments({0}, 0.2, 0.6);
}

} // namespace segment_trimmer_test
