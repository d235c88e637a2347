// Rebuilding paths finds the closed paths lying inside others through a grid
// of their top-left corners or their bounds sorted by left and by top edge;
// this keeps the all-pairs test it replaced and checks on seeded graphics of
// nested, touching and crossing outlines that both merge the same holes into
// the same fill paths.

#include "kernel/graphic/compound_path_tracer.h"
#include "kernel/graphic/graphic.h"
#include "support/test_support.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace krel {
namespace graphic_holes_reference_test {

bool referenceWithin(const bounds_d& inner, const bounds_d& outer)
{
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

struct Holes {
    std::vector<Path> paths;
    std::vector<Path> compoundPaths;
    bool hasHoles = false;
};

// The paths traced again, with the orientation the graphic gave them, and
// merged the way the all-pairs loop merged them.
Holes referenceHoles(Graphic& g)
{
    Holes h;
    const CompoundPathTracer tracer(&g, h.paths);
    EXPECT_EQ(h.paths.size(), g.paths.size());
    for (std::size_t i = 0; i < h.paths.size() && i < g.paths.size(); ++i) {
        Path& p = h.paths[i];
        p.merged = false;
        p.index = std::int32_t(i);
        p.graphic = &g;
        p.orientation = g.paths[i].orientation;
        p.recalculate();
    }
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < h.paths.size(); ++i) {
        if (!h.paths[i].orientation)
            h.compoundPaths.push_back(h.paths[i]);
        else
            candidates.push_back(i);
    }
    std::vector<bool> taken(candidates.size(), false);
    for (std::size_t r = 0; r < candidates.size(); ++r) {
        if (taken[r])
            continue;
        Path& outer = h.paths[candidates[r]];
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (k == r || taken[k])
                continue;
            Path& inner = h.paths[candidates[k]];
            if (!outer.bounds.isValid() || !inner.bounds.isValid())
                continue;
            if (!referenceWithin(inner.bounds, outer.bounds) || outer.sharesSegmentWithPath(inner))
                continue;
            outer.mergePath(inner);
            inner.merged = true;
            taken[k] = true;
            h.hasHoles = true;
        }
    }
    for (std::size_t r = 0; r < candidates.size(); ++r)
        if (!taken[r])
            h.compoundPaths.push_back(h.paths[candidates[r]]);
    return h;
}

// Rectangles on a coarse grid, so many nest, touch or share edges, in both
// windings; some open runs and some that reuse a rectangle's corner points.
Graphic randomOutlines(std::mt19937& rng, int maxCount = 40, int maxCell = 12)
{
    std::uniform_int_distribution<int> cell(0, maxCell);
    std::uniform_int_distribution<int> percent(0, 99);
    Graphic g;
    const int count = 1 + int(rng() % unsigned(maxCount));
    for (int i = 0; i < count; ++i) {
        int x1 = cell(rng), x2 = cell(rng), y1 = cell(rng), y2 = cell(rng);
        if (x1 > x2)
            std::swap(x1, x2);
        if (y1 > y2)
            std::swap(y1, y2);
        if (x1 == x2)
            ++x2;
        if (y1 == y2)
            ++y2;
        std::vector<point_d> corners {{double(x1), double(y1)}, {double(x2), double(y1)}, {double(x2), double(y2)},
                                      {double(x1), double(y2)}};
        if (percent(rng) < 50)
            std::swap(corners[1], corners[3]);
        std::vector<std::uint32_t> at;
        for (const point_d& c : corners) {
            // Reuse an existing point at the same place now and then, so
            // outlines share points and segments.
            std::uint32_t found = NoIndex;
            if (percent(rng) < 30 && maxCount <= 40)
                for (std::uint32_t k = 0; k < g.points.size(); ++k)
                    if (g.points[k] == c)
                        found = k;
            at.push_back(found != NoIndex ? found : g.addPoint(c));
        }
        const bool open = percent(rng) < 15;
        std::vector<Span> spans;
        for (std::size_t k = 0; k < at.size() - (open ? 1 : 0); ++k) {
            const std::uint32_t a = at[k];
            const std::uint32_t b = at[(k + 1) % at.size()];
            spans.push_back(Span(std::uint32_t(spans.size()), a, b, g.points[a], g.points[b]));
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

TEST(GraphicHolesReference, SameFillPathsAsTestingEveryPair)
{
    std::mt19937 rng(1961);
    int withHoles = 0;
    for (int round = 0; round < 300; ++round) {
        Graphic g = randomOutlines(rng);
        const Holes expected = referenceHoles(g);
        ASSERT_EQ(bool(g.flags & HasHoles), expected.hasHoles) << "round " << round;
        withHoles += expected.hasHoles ? 1 : 0;
        ASSERT_EQ(g.paths.size(), expected.paths.size()) << "round " << round;
        for (std::size_t i = 0; i < g.paths.size(); ++i) {
            EXPECT_EQ(g.paths[i].segments, expected.paths[i].segments) << "round " << round << " path " << i;
            EXPECT_EQ(g.paths[i].merged, expected.paths[i].merged) << "round " << round << " path " << i;
        }
        ASSERT_EQ(g.compoundPaths.size(), expected.compoundPaths.size()) << "round " << round;
        for (std::size_t i = 0; i < g.compoundPaths.size(); ++i)
            EXPECT_EQ(g.compoundPaths[i].segments, expected.compoundPaths[i].segments) << "round " << round;
    }
    EXPECT_GT(withHoles, 50);
}

void expectSameHoles(Graphic& g, int round)
{
    const Holes expected = referenceHoles(g);
    ASSERT_EQ(bool(g.flags & HasHoles), expected.hasHoles) << "round " << round;
    ASSERT_EQ(g.compoundPaths.size(), expected.compoundPaths.size()) << "round " << round;
    for (std::size_t i = 0; i < g.compoundPaths.size(); ++i)
        ASSERT_EQ(g.compoundPaths[i].segments, expected.compoundPaths[i].segments) << "round " << round;
    for (std::size_t i = 0; i < g.paths.size(); ++i)
        ASSERT_EQ(g.paths[i].merged, expected.paths[i].merged) << "round " << round << " path " << i;
}

// A closed outline through `corners` in order, as one segment of lines;
// the points' indices.
std::vector<std::uint32_t> addOutline(Graphic& g, const std::vector<point_d>& corners)
{
    std::vector<std::uint32_t> at;
    for (const point_d& c : corners)
        at.push_back(g.addPoint(c));
    std::vector<Span> spans;
    for (std::size_t k = 0; k < at.size(); ++k)
        spans.push_back(Span(std::uint32_t(k), at[k], at[(k + 1) % at.size()], g.points[at[k]],
                             g.points[at[(k + 1) % at.size()]]));
    g.createSegment(spans);
    return at;
}

// Hundreds of outlines over a wider field, with now and then one reaching
// far out or covering everything: the search mixes the grid of corners with
// the sorted runs, outline by outline.
TEST(GraphicHolesReference, ManyOutlinesOverAWideField)
{
    std::mt19937 rng(2061);
    for (int round = 0; round < 40; ++round) {
        Graphic g = randomOutlines(rng, 600, 160);
        if (round % 3 == 0) {
            const double far = round % 2 ? 1e9 : 1e300;
            std::vector<point_d> corners {{-far, -far}, {-far, far}, {far, far}, {far, -far}};
            if (round % 6 == 3)
                std::reverse(corners.begin(), corners.end());
            addOutline(g, corners);
            g.recalculate();
        }
        expectSameHoles(g, round);
    }
}

// Rows of nested outlines, as a merged row of shrinking copies gives them:
// one outer path takes hundreds of holes, and outlines after those that
// reuse a hole's corners (and so its segments) stay out of it, as in the
// all-pairs loop.
TEST(GraphicHolesReference, ManyNestedOutlinesInOnePath)
{
    std::mt19937 rng(2161);
    for (int round = 0; round < 12; ++round) {
        Graphic g = randomOutlines(rng, 30, 12);
        const int nested = 100 + round * 40;
        for (int i = 0; i < nested; ++i) {
            const double d = 1000.0 - double(i) * (900.0 / nested);
            std::vector<point_d> corners {{-d, -d}, {d, -d}, {d, d}, {-d, d}};
            if ((i + round) % 3 == 0)
                std::reverse(corners.begin(), corners.end());
            const std::vector<std::uint32_t> at = addOutline(g, corners);
            if (i % 7 == 3) {
                // A second outline over the same corners, closed the other
                // way round: it names the segment of the one before.
                std::vector<Span> back;
                back.push_back(Span(0, at[0], at[2], g.points[at[0]], g.points[at[2]]));
                g.createSegment(back);
            }
        }
        g.recalculate();
        EXPECT_TRUE(g.flags & HasHoles) << "round " << round;
        expectSameHoles(g, round);
    }
}

void addSquare(Graphic& g, double x, double y, double side, bool reversed)
{
    std::vector<point_d> corners {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (reversed)
        std::reverse(corners.begin(), corners.end());
    addOutline(g, corners);
}

// Rows of many overlapping outlines of one size, as a merged grid of close
// copies gives them, with smaller ones inside some and a few of exactly the
// same box: every outer path has the corners of thousands of others in it.
TEST(GraphicHolesReference, RowsOfOverlappingCopies)
{
    std::mt19937 rng(2361);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 3; ++round) {
        Graphic g = randomOutlines(rng, 20, 12);
        const int copies = 1500 + round * 300;
        for (int i = 0; i < copies; ++i) {
            const double x = double(i) * 0.004;
            const double y = double(i % 3) * 4.0;
            addSquare(g, x, y, 10.0, (i + round) % 5 == 0);
            if (i % 9 == 0)
                addSquare(g, x + 1.0 + unit(rng) * 3.0, y + 1.0 + unit(rng) * 3.0, 5.0, i % 2 == 0);
            if (i % 97 == 0)
                addSquare(g, x, y, 10.0, false);
        }
        g.recalculate();
        EXPECT_TRUE(g.flags & HasHoles) << "round " << round;
        expectSameHoles(g, round);
    }
}

// A graphic record does not hold which paths rebuilding merged into another
// as holes, and drawing skips those when it strokes (their outlines are
// stroked with the enclosing path). Reading gives the marks back from the
// fill paths, for a graphic and for the children under it, so a graphic read
// from a project strokes each hole's outline once, as the one written did.
TEST(GraphicHolesReference, HoleMarksComeBackFromARecord)
{
    std::mt19937 rng(2261);
    int marked = 0;
    for (int round = 0; round < 100; ++round) {
        Graphic written = randomOutlines(rng);
        written.addChild(randomOutlines(rng), trans_affine::translation(3.0, -2.0));
        Graphic read;
        ASSERT_EQ(test::fromBytes(test::toBytes(written), read), QDataStream::Ok) << "round " << round;
        ASSERT_EQ(read.children.size(), 1u);
        const Graphic* pairs[2][2] = {{&written, &read}, {&written.children.front(), &read.children.front()}};
        for (const auto& pair : pairs) {
            ASSERT_EQ(pair[1]->paths.size(), pair[0]->paths.size()) << "round " << round;
            for (std::size_t i = 0; i < pair[0]->paths.size(); ++i) {
                EXPECT_EQ(pair[1]->paths[i].merged, pair[0]->paths[i].merged) << "round " << round << " path " << i;
                marked += pair[0]->paths[i].merged ? 1 : 0;
            }
        }
    }
    EXPECT_GT(marked, 30);
}

} // namespace graphic_holes_reference_test
} // namespace krel
