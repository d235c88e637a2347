/*
 * Builds Voronoi diagrams of seeds clipped to a polygon and checks the geometry on the sites,
 * half-edges and edges themselves. Small cases pin down exact coordinates, counts and return
 * values, while a parameterized test scatters random seeds over differently shaped polygons. Tests
 * that expect cells also run checkDiagram, which measures the cells through cellArea and matches
 * vertices through key, with no tolerance between coordinates.
 */
#include "kernel/voronoi/voronoi_diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace krel {
namespace voronoi_diagram_test {
using Points = std::vector<point_d>;

const Points kSquare {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Shoelace sum, positive for a counter-clockwise outline and negative for a clockwise one.
// Coordinates are taken from the first corner: near 1e7 the raw products would be about 1e14,
// swamping the digits of an area of 6.
double polygonArea(const Points& poly)
{
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const point_d p = poly[i] - poly[0], q = poly[(i + 1) % poly.size()] - poly[0];
        a += p.x * q.y - q.x * p.y;
    }
    return 0.5 * a;
}

// Signed area of a site's cell from its half-edges (a closed chain).
double cellArea(const VoronoiSite& site)
{
    // Relative to the site, so far-off coordinates keep their precision.
    double a = 0;
    for (const VoronoiHalfEdge& h : site.edges) {
        const point_d p = h.pos[0] - site.p, q = h.pos[1] - site.p;
        a += p.x * q.y - q.x * p.y;
    }
    return 0.5 * a;
}

using Key = std::pair<double, double>;
Key key(const point_d& p)
{
    return {p.x, p.y};
}

// Checks that hold for every diagram: closed cells walked counter-clockwise,
// cells tiling the polygon, interior edges on bisectors with no nearer site,
// and every vertex shared bit for bit by at least two edge ends.
void checkDiagram(const VoronoiDiagram& d, const Points& polygon)
{
    double total = 0;
    for (const VoronoiSite& site : d.sites()) {
        // Each half-edge adds one where it starts and takes one where it ends, so a closed cell
        // cancels to 0 at every vertex, in whatever order its edges are stored.
        std::map<Key, int> balance;
        for (const VoronoiHalfEdge& h : site.edges) {
            ++balance[key(h.pos[0])];
            --balance[key(h.pos[1])];
        }
        for (const auto& [k, v] : balance)
            EXPECT_EQ(v, 0) << "cell of site " << site.index << " is open at " << k.first << ", " << k.second;
        const double area = cellArea(site);
        // Has to be positive even for a clockwise polygon, so the walking direction does not
        // follow the input.
        EXPECT_GT(area, 0) << "site " << site.index;
        total += area;
    }
    // Gaps or overlaps would shift the sum. The tolerance scales with the area, so it still means
    // something for a polygon of area 1e-12.
    EXPECT_NEAR(total, std::fabs(polygonArea(polygon)), 1e-7 * std::fabs(polygonArea(polygon)));

    std::map<Key, int> ends;
    for (const VoronoiEdge& e : d.edges()) {
        EXPECT_NE(e.pos[0], e.pos[1]);
        ++ends[key(e.pos[0])];
        ++ends[key(e.pos[1])];
        // A negative second site marks a piece of the polygon's side, which has no bisector to
        // check. Its ends are counted before the skip, because they too must meet another edge.
        if (e.sites[1] < 0)
            continue;
        const point_d mid = (e.pos[0] + e.pos[1]) * 0.5;
        // Edges name their sites by place in sites(); VoronoiSite::index is a different number,
        // the position in the seed list.
        const point_d a = d.sites()[std::size_t(e.sites[0])].p, b = d.sites()[std::size_t(e.sites[1])].p;
        const double da = distance(mid, a), db = distance(mid, b);
        EXPECT_NEAR(da, db, 1e-7 * (1 + da));
        for (const VoronoiSite& other : d.sites())
            EXPECT_GE(distance(mid, other.p), da - 1e-7 * (1 + da));
    }
    for (const auto& [k, count] : ends)
        EXPECT_GE(count, 2) << "dangling end " << k.first << ", " << k.second;
}

TEST(VoronoiDiagramTest, TwoSeedsSplitTheSquareOnTheirBisector)
{
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate({{2, 3}, {8, 3}}, kSquare));
    ASSERT_EQ(d.sites().size(), 2u);
    EXPECT_EQ(d.sites()[0].index, 0);
    EXPECT_EQ(d.sites()[1].index, 1);
    int interior = 0;
    for (const VoronoiEdge& e : d.edges()) {
        if (e.sites[1] < 0)
            continue;
        ++interior;
        EXPECT_EQ(std::min(e.pos[0].y, e.pos[1].y), 0.0);
        EXPECT_EQ(std::max(e.pos[0].y, e.pos[1].y), 10.0);
        EXPECT_EQ(e.pos[0].x, 5.0);
        EXPECT_EQ(e.pos[1].x, 5.0);
    }
    EXPECT_EQ(interior, 1);
    // The square's top and bottom are cut at the bisector.
    EXPECT_EQ(d.edges().size(), 7u);
    EXPECT_NEAR(cellArea(d.sites()[0]), 50.0, 1e-12);
    checkDiagram(d, kSquare);
}

TEST(VoronoiDiagramTest, OneSeedOwnsTheWholeBoundary)
{
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate({{3, 3}}, kSquare));
    ASSERT_EQ(d.sites().size(), 1u);
    EXPECT_EQ(d.edges().size(), 4u);
    checkDiagram(d, kSquare);
}

TEST(VoronoiDiagramTest, NoSeedsInsideGiveAnEmptyDiagram)
{
    VoronoiDiagram d;
    EXPECT_TRUE(d.generate({}, kSquare));
    EXPECT_TRUE(d.sites().empty());
    EXPECT_TRUE(d.edges().empty());
    // Seeds that all lie outside give an empty diagram and still return true; false is what the
    // unusable boundaries below get.
    EXPECT_TRUE(d.generate({{-1, 5}, {20, 20}}, kSquare));
    EXPECT_TRUE(d.edges().empty());
}

TEST(VoronoiDiagramTest, UnusableBoundariesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VoronoiDiagram d;
    // The cases are no points, two points, two points repeated, three on a line, a corner that is
    // not a number, and corners whose products, near 1e600, overflow a double.
    for (const Points& bad : {Points {}, Points {{0, 0}, {1, 1}}, Points {{0, 0}, {1, 1}, {0, 0}, {1, 1}},
                              Points {{0, 0}, {1, 1}, {2, 2}}, Points {{0, 0}, {10, 0}, {nan, 10}},
                              Points {{0, 0}, {1e300, 0}, {0, 1e300}}}) {
        EXPECT_FALSE(d.generate({{0.5, 0.2}}, bad));
        EXPECT_TRUE(d.sites().empty());
        EXPECT_TRUE(d.edges().empty());
    }
}

TEST(VoronoiDiagramTest, DuplicateOutsideAndNonFiniteSeedsMakeNoSite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate({{2, 2}, {-5, 5}, {2, 2}, {nan, 1}, {8, 8}, {inf, 3}, {1e200, 5}, {8, 8}}, kSquare));
    ASSERT_EQ(d.sites().size(), 2u);
    EXPECT_EQ(d.sites()[0].index, 0);
    // The index is the place in the list passed in: (8, 8) first appears at 4, and its repeat at 7
    // adds nothing.
    EXPECT_EQ(d.sites()[1].index, 4);
    checkDiagram(d, kSquare);
}

TEST(VoronoiDiagramTest, SeedsOnTheBoundaryBelongToTheDiagram)
{
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate({{0, 0}, {10, 5}, {5, 10}, {5, 5}}, kSquare));
    EXPECT_EQ(d.sites().size(), 4u);
    checkDiagram(d, kSquare);
}

TEST(VoronoiDiagramTest, CollinearSeedsGiveParallelStrips)
{
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate({{1, 5}, {3, 5}, {5, 5}, {7, 5}, {9, 5}}, kSquare));
    std::vector<double> xs;
    for (const VoronoiEdge& e : d.edges()) {
        if (e.sites[1] < 0)
            continue;
        EXPECT_EQ(e.pos[0].x, e.pos[1].x);
        EXPECT_EQ(std::fabs(e.pos[0].y - e.pos[1].y), 10.0);
        xs.push_back(e.pos[0].x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double> {2, 4, 6, 8}));
    checkDiagram(d, kSquare);
}

TEST(VoronoiDiagramTest, GridSeedsShareTheirCocircularVertices)
{
    Points seeds;
    // Steps of 1.25 from 0.625 are exact in binary, so the four seeds around an inner corner lie
    // exactly on one circle, a tie that has to end in a single shared vertex.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            seeds.emplace_back(0.625 + 1.25 * i, 0.625 + 1.25 * j);
    VoronoiDiagram d;
    ASSERT_TRUE(d.generate(seeds, kSquare));
    EXPECT_EQ(d.sites().size(), 64u);
    checkDiagram(d, kSquare);
    // Interior vertices are where four square cells meet: 7 x 7 of them,
    // each the end of four edges.
    std::map<Key, int> ends;
    for (const VoronoiEdge& e : d.edges()) {
        ++ends[key(e.pos[0])];
        ++ends[key(e.pos[1])];
    }
    int fourWay = 0;
    // On a side three edges meet, two pieces of the side and one interior edge, and at a corner
    // two, so a count of 4 singles out the interior.
    for (const auto& [k, count] : ends)
        if (count == 4)
            ++fourWay;
    EXPECT_EQ(fourWay, 49);
    for (const VoronoiSite& s : d.sites())
        EXPECT_NEAR(cellArea(s), 1.5625, 1e-12);
}

struct PolygonCase {
    const char* name;
    Points polygon;
};

class VoronoiRandomTest : public ::testing::TestWithParam<PolygonCase>
{
};

TEST_P(VoronoiRandomTest, CellsTileThePolygon)
{
    const Points& polygon = GetParam().polygon;
    bounds_d box;
    for (const point_d& p : polygon)
        box.include(p);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> ux(box.x1, box.x2), uy(box.y1, box.y2);
    for (int count : {3, 17, 150}) {
        Points seeds;
        for (int i = 0; i < count; ++i)
            seeds.emplace_back(ux(rng), uy(rng));
        VoronoiDiagram d;
        ASSERT_TRUE(d.generate(seeds, polygon));
        // Seeds come from the bounding box, so in the hexagon or the concave shape some can fall
        // outside the polygon and make no site. The number of sites is therefore not compared with
        // count.
        EXPECT_FALSE(d.sites().empty());
        checkDiagram(d, polygon);
    }
}

// Beyond plain shapes, the list varies the winding, cuts a notch, repeats corners and gives the
// first one again at the end, shrinks the area to 1e-12, and moves a 3 x 2 rectangle out to 1e7.
INSTANTIATE_TEST_SUITE_P(Polygons, VoronoiRandomTest,
                         ::testing::Values(PolygonCase {"square", kSquare},
                                           PolygonCase {"clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
                                           PolygonCase {"hexagon", {{4, 0}, {2, 3.4}, {-2, 3.4}, {-4, 0}, {-2, -3.4}, {2, -3.4}}},
                                           PolygonCase {"concave", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 3}, {4, 3}, {4, 10}, {0, 10}}},
                                           PolygonCase {"closedRepeat", {{0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}},
                                           PolygonCase {"tinyScale", {{0, 0}, {1e-6, 0}, {1e-6, 1e-6}, {0, 1e-6}}},
                                           PolygonCase {"farAway", {{1e7, 1e7}, {1e7 + 3, 1e7}, {1e7 + 3, 1e7 + 2}, {1e7, 1e7 + 2}}}),
                         [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

} // namespace voronoi_diagram_test

} // namespace krel
