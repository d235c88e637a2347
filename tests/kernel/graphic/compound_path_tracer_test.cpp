/*
 * Checks how the tracer turns a graphic's segments into paths. Constructing the tracer runs the
 * whole trace, appending to the caller's vector and leaving its working state readable afterwards.
 * Segments are walked once in each direction, and how their ends meet decides whether the two
 * walks share a path. In the expected entries the first value is the segment, the second tells
 * whether it is walked in reverse, and the third is true just for the entry that begins a path.
 */
#include "kernel/graphic/compound_path_tracer.h"
#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

namespace compound_path_tracer_test {

using namespace krel;

// Both points must already be in the graphic, because their positions are read here.
Span line(Graphic& g, unsigned a, unsigned b)
{
    return Span(0, a, b, g.points[a], g.points[b]);
}

std::vector<PathSegment> entries(const Path& p)
{
    return p.segments;
}

TEST(CompoundPathTracer, NoSegmentsNoPaths)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.createSegment(0); // empty segment: no records
    std::vector<Path> paths;
    CompoundPathTracer t(&g, paths);
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(t.compound);
}

TEST(CompoundPathTracer, OpenSegmentIsWalkedThereAndBack)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.createSegment(std::vector<Span> {line(g, 0, 1)});
    std::vector<Path> paths(1); // appended to, not cleared
    CompoundPathTracer t(&g, paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(entries(paths[1]), (std::vector<PathSegment> {{0, false, true}, {0, true, false}}));
    EXPECT_EQ(paths[1].graphic, &g);
    // This points into the vector itself, so growing the vector after the trace could leave it
    // dangling.
    EXPECT_EQ(t.currentPath, &paths[1]);
}

TEST(CompoundPathTracer, ClosedSegmentGivesTwoPaths)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(10, 10));
    g.createSegment(std::vector<Span> {line(g, 0, 1), line(g, 1, 2), line(g, 2, 0)});
    std::vector<Path> paths;
    CompoundPathTracer t(&g, paths);
    ASSERT_EQ(paths.size(), 2u);
    // The walk is back at its start after one segment, so each direction closes as its own path.
    EXPECT_EQ(entries(paths[0]), (std::vector<PathSegment> {{0, false, true}}));
    EXPECT_EQ(entries(paths[1]), (std::vector<PathSegment> {{0, true, true}}));
}

TEST(CompoundPathTracer, TwoSegmentsFormingALoop)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(5, 5));
    g.createSegment(std::vector<Span> {line(g, 0, 1)});
    g.createSegment(std::vector<Span> {line(g, 1, 2), line(g, 2, 0)});
    std::vector<Path> paths;
    CompoundPathTracer t(&g, paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(entries(paths[0]), (std::vector<PathSegment> {{0, false, true}, {1, false, false}}));
    // The reverse walk takes the segments in opposite order: segment 1 from point 0 back to 1,
    // then segment 0 from 1 back to 0.
    EXPECT_EQ(entries(paths[1]), (std::vector<PathSegment> {{1, true, true}, {0, true, false}}));
}

TEST(CompoundPathTracer, ThreeEndsAtOnePointAreCompound)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(0, 10));
    g.addPoint(point_d(-10, 0));
    for (unsigned k = 1; k <= 3; ++k)
        g.createSegment(std::vector<Span> {line(g, 0, k)});
    std::vector<Path> paths;
    CompoundPathTracer t(&g, paths);
    EXPECT_TRUE(t.compound);
    // The three spokes all start at point 0, and their ends are kept in order of rising angle.
    ASSERT_EQ(t.strokes[0].size(), 3u);
    EXPECT_LE(t.strokes[0][0].angle, t.strokes[0][1].angle);
    EXPECT_LE(t.strokes[0][1].angle, t.strokes[0][2].angle);
    // Every record walked exactly once.
    std::size_t total = 0;
    for (const Path& p : paths)
        total += p.segments.size();
    EXPECT_EQ(total, 6u);
}

TEST(CompoundPathTracer, EndsOutsideThePointListAreSkipped)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    // The span ends at point 40 of a graphic with one point, so its valid start alone yields no
    // path.
    g.createSegment(std::vector<Span> {Span(0, 0, 40, point_d(0, 0), point_d(1, 1))});
    std::vector<Path> paths;
    CompoundPathTracer t(&g, paths);
    EXPECT_TRUE(paths.empty());
}

} // namespace compound_path_tracer_test
