/*
 * Draws Voronoi diagrams into a Graphic and compares its points and spans with counts worked out
 * by hand. Most tests get a builder from squareBuilder, call generate, and read the graphic back
 * through countSpans or spanSet; the relaxation test also runs the diagram directly and measures
 * its cells with areaSpread. WarningCatcher swaps Qt's process-wide message handler while it
 * lives, so it must exist before the generate call whose warnings are wanted.
 */
#include "kernel/voronoi/voronoi_builder.h"

#include "kernel/graphic/graphic.h"
#include "kernel/voronoi/voronoi_diagram.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>

namespace krel {
namespace voronoi_builder_test {
using Points = std::vector<point_d>;

const Points kSquare {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Collects warnings while alive.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        // The list is static because Qt takes a plain function pointer with no object attached. It
        // outlives the catcher, so without this one test would see another's warnings.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    static const QStringList& messages() { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_messages << text;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

std::size_t countSpans(const Graphic& g)
{
    return g.spans().size();
}

// Puts the smaller index first, so a span drawn 3 to 1 and one drawn 1 to 3 both become {1, 3}. A
// set smaller than countSpans therefore means a repeated span, whichever way it was drawn.
std::set<std::pair<std::uint32_t, std::uint32_t>> spanSet(const Graphic& g)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Span& s : g.spans())
        out.insert({std::min(s.startPoint, s.endPoint), std::max(s.startPoint, s.endPoint)});
    return out;
}

VoronoiBuilder squareBuilder(const Points& seeds)
{
    VoronoiBuilder b;
    b.boundary = kSquare;
    b.addPoints(seeds);
    return b;
}

TEST(VoronoiBuilderTest, RelaxIsCappedAtTen)
{
    VoronoiBuilder b;
    EXPECT_EQ(b.relax(), 0u);
    b.setRelax(3);
    EXPECT_EQ(b.relax(), 3u);
    b.setRelax(25);
    EXPECT_EQ(b.relax(), 10u);
}

TEST(VoronoiBuilderTest, TwoSeedsGiveOneSpanOnTheirBisector)
{
    VoronoiBuilder b = squareBuilder({{2, 4}, {8, 4}});
    Graphic g;
    EXPECT_EQ(b.generate(&g), &g);
    int onBisector = 0;
    for (const Span& s : g.spans()) {
        const point_d p = g.points[s.startPoint], q = g.points[s.endPoint];
        // The bisector of x = 2 and x = 8 lies at (2 + 8) / 2 = 5, which a double holds exactly,
        // so no tolerance is needed.
        if (p.x == 5 && q.x == 5) {
            ++onBisector;
            EXPECT_EQ(std::min(p.y, q.y), 0.0);
            EXPECT_EQ(std::max(p.y, q.y), 10.0);
        }
    }
    EXPECT_EQ(onBisector, 1);
    // The cells are closed along the square: its corners and the two
    // crossings are the graphic's points.
    EXPECT_EQ(g.points.size(), 6u);
    // One bisector, the whole left and right sides, and the bottom and top cut in two at x = 5: 1
    // + 2 + 4 = 7.
    EXPECT_EQ(countSpans(g), 7u);
}

TEST(VoronoiBuilderTest, GeneratingTwiceAddsNoDuplicates)
{
    VoronoiBuilder b = squareBuilder({{2, 4}, {8, 4}, {5, 8}, {3, 1}});
    Graphic g;
    b.generate(&g);
    const std::size_t points = g.points.size();
    const auto spans = spanSet(g);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(countSpans(g), spans.size());
    b.generate(&g);
    EXPECT_EQ(g.points.size(), points);
    EXPECT_EQ(countSpans(g), spans.size());
    EXPECT_EQ(spanSet(g), spans);
}

TEST(VoronoiBuilderTest, NoSeedsDrawNothing)
{
    VoronoiBuilder b = squareBuilder({});
    Graphic g;
    b.generate(&g);
    EXPECT_TRUE(g.points.empty());
    EXPECT_EQ(countSpans(g), 0u);
}

TEST(VoronoiBuilderTest, ShortBoundaryWarnsAndLeavesTheGraphic)
{
    VoronoiBuilder b;
    b.boundary = {{0, 0}, {10, 0}};
    b.addPoints({{1, 1}, {2, 2}});
    Graphic g;
    g.addPoint({7, 7});
    WarningCatcher catcher;
    EXPECT_EQ(b.generate(&g), &g);
    EXPECT_EQ(g.points.size(), 1u);
    EXPECT_EQ(countSpans(g), 0u);
    ASSERT_EQ(WarningCatcher::messages().size(), 1);
    EXPECT_EQ(WarningCatcher::messages().front(), QStringLiteral("Boundary Virudi is not valid."));
}

TEST(VoronoiBuilderTest, NullGraphicGivesANewOne)
{
    VoronoiBuilder b = squareBuilder({{3, 3}});
    // Given null, generate hands back a new graphic that the caller must delete, hence the
    // unique_ptr; given a graphic, it returns that same pointer.
    std::unique_ptr<Graphic> g(b.generate(nullptr));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->points.size(), 4u);
    EXPECT_EQ(countSpans(*g), 4u);

    VoronoiBuilder empty;
    WarningCatcher catcher;
    std::unique_ptr<Graphic> h(empty.generate(nullptr));
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->points.empty());
}

TEST(VoronoiBuilderTest, ExistingPointsAreReused)
{
    VoronoiBuilder b = squareBuilder({{2, 4}, {8, 4}});
    Graphic g;
    // (5, 0) is where the bisector x = 5 meets the bottom side, so generate has to attach its
    // spans to this index instead of adding a second point in the same place.
    const std::uint32_t existing = g.addPoint({5, 0});
    b.generate(&g);
    EXPECT_EQ(std::count(g.points.begin(), g.points.end(), point_d(5, 0)), 1);
    bool used = false;
    for (const Span& s : g.spans())
        used = used || s.startPoint == existing || s.endPoint == existing;
    EXPECT_TRUE(used);
}

TEST(VoronoiBuilderTest, SharedCornersBecomeOnePoint)
{
    Points seeds;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            seeds.emplace_back(1 + 2 * i, 1 + 2 * j);
    VoronoiBuilder b = squareBuilder(seeds);
    Graphic g;
    b.generate(&g);
    // 6 x 6 grid of corners, all distinct, joined by 2 * 5 * 6 spans.
    EXPECT_EQ(g.points.size(), 36u);
    EXPECT_EQ(countSpans(g), 60u);
}

double areaSpread(const Points& seeds)
{
    VoronoiDiagram d;
    d.generate(seeds, kSquare);
    double lo = 1e300, hi = 0;
    for (const VoronoiSite& s : d.sites()) {
        double a = 0;
        // Twice the signed area of the triangle from the site to the half-edge. For site (2, 4)
        // and the edge (5, 0) to (5, 10) it is 3 * 6 - 3 * -4 = 30, so the triangle covers 15.
        for (const VoronoiHalfEdge& h : s.edges)
            a += (h.pos[0].x - s.p.x) * (h.pos[1].y - s.p.y) - (h.pos[1].x - s.p.x) * (h.pos[0].y - s.p.y);
        lo = std::min(lo, a / 2);
        hi = std::max(hi, a / 2);
    }
    return hi / lo;
}

TEST(VoronoiBuilderTest, RelaxationEvensTheCellsAndKeepsTheSeeds)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.5, 9.5);
    Points seeds;
    for (int i = 0; i < 30; ++i)
        seeds.emplace_back(u(rng), u(rng));
    // The relaxed seeds are not exposed; re-run the relaxation through the
    // builder's own passes and compare the drawn cells instead.
    VoronoiBuilder plain = squareBuilder(seeds);
    VoronoiBuilder relaxed = squareBuilder(seeds);
    relaxed.setRelax(10);
    Graphic a, b;
    plain.generate(&a);
    relaxed.generate(&b);
    // Relaxation has to work on a copy: the builder's own seeds stay as they were added.
    EXPECT_EQ(relaxed.seeds, seeds);
    EXPECT_NE(spanSet(a), spanSet(b));

    // The same passes by hand show the spread of cell areas shrinking.
    Points working = seeds;
    const double before = areaSpread(working);
    for (int pass = 0; pass < 10; ++pass) {
        VoronoiDiagram d;
        d.generate(working, kSquare);
        for (const VoronoiSite& s : d.sites()) {
            point_d sum = s.p;
            for (const VoronoiHalfEdge& h : s.edges)
                sum += h.pos[0];
            // Mean of the site and its cell's corners; in a closed chain, pos[0] alone counts each
            // corner once. A site at (3, 3) owning the whole square moves to (23 / 5, 23 / 5) =
            // (4.6, 4.6). The index leads back to the slot in working, so a seed without a site
            // would stay put.
            working[std::size_t(s.index)] = sum / double(s.edges.size() + 1);
        }
    }
    EXPECT_LT(areaSpread(working), before);
}

TEST(VoronoiBuilderTest, BoundingPathsExtendTheBoundary)
{
    Graphic g;
    for (const point_d& p : kSquare)
        g.addPoint(p);
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < 4; ++i)
        spans.emplace_back(i, i, (i + 1) % 4, kSquare[i], kSquare[(i + 1) % 4]);
    g.createSegment(spans);
    Path closed(&g);
    closed.addIndex(0, false, true);
    VoronoiBuilder b;
    b.addBoundingPath(closed);
    EXPECT_EQ(b.boundary, kSquare);
    b.addBoundingPath(closed);
    // Paths are appended, with no check for repeats, so the same four corners count twice.
    EXPECT_EQ(b.boundary.size(), 8u);

    Path backwards(&g);
    // The true in second place reverses the walk: it still starts at (0, 0) but visits (0, 10)
    // next.
    backwards.addIndex(0, true, true);
    VoronoiBuilder r;
    r.addBoundingPath(backwards);
    EXPECT_EQ(r.boundary, (Points {{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
}

TEST(VoronoiBuilderTest, HostileSeedsAndBoundariesDoNotCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In order: a usable square, three points on one line, a corner that is not a number, corners
    // whose products overflow a double, and an outline that crosses itself at (5, 5).
    const std::vector<Points> boundaries {kSquare,
                                          {{0, 0}, {1, 1}, {2, 2}},
                                          {{0, 0}, {nan, 0}, {1, 1}},
                                          {{0, 0}, {1e300, 0}, {0, 1e300}},
                                          {{0, 0}, {10, 10}, {10, 0}, {0, 10}}};
    const Points seeds {{1, 1}, {1, 1}, {nan, 2}, {inf, 3}, {-5, 5}, {2, 2}, {3, 3}, {4, 4}, {1e200, 1}};
    for (const Points& boundary : boundaries) {
        VoronoiBuilder b;
        b.boundary = boundary;
        b.addPoints(seeds);
        b.setRelax(3);
        Graphic g;
        b.generate(&g);
        for (const Span& s : g.spans()) {
            EXPECT_LT(s.startPoint, g.points.size());
            EXPECT_LT(s.endPoint, g.points.size());
        }
    }
}

} // namespace voronoi_builder_test

} // namespace krel
