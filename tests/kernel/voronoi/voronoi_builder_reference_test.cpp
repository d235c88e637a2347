// The builder finds edge ends through a grid of cells and appends the edge
// segments directly; this keeps the walk over every point and the drawing
// through the graphic builder that it replaced, and checks on seeded
// corpora that both leave byte-identical graphics.

#include "kernel/voronoi/voronoi_builder.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/voronoi/point_finder.h"
#include "kernel/voronoi/voronoi_diagram.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <unordered_set>

namespace krel {
namespace voronoi_builder_reference_test {

using Points = std::vector<point_d>;

std::uint64_t referencePairKey(std::uint32_t a, std::uint32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (std::uint64_t(a) << 32) | b;
}

// The drawing as it was first written.
void referenceGenerate(const VoronoiBuilder& settings, Graphic* graphic)
{
    std::vector<point_d> working = settings.seeds;
    VoronoiDiagram diagram;
    for (unsigned pass = 0; pass < settings.relax(); ++pass) {
        if (!diagram.generate(working, settings.boundary))
            break;
        for (const VoronoiSite& site : diagram.sites()) {
            point_d sum = site.p;
            for (const VoronoiHalfEdge& h : site.edges)
                sum += h.pos[0];
            working[std::size_t(site.index)] = sum / double(site.edges.size() + 1);
        }
    }
    diagram.generate(working, settings.boundary);

    std::unordered_set<std::uint64_t> joined;
    for (const Segment& s : graphic->segments)
        for (const Span& span : s.spans)
            joined.insert(referencePairKey(span.startPoint, span.endPoint));

    GraphicBuilder builder(graphic);
    for (const VoronoiEdge& edge : diagram.edges()) {
        if (edge.pos[0] == edge.pos[1])
            continue;
        const std::uint32_t a = GraphicsUtilities::findOrInsert(*graphic, edge.pos[0]);
        const std::uint32_t b = GraphicsUtilities::findOrInsert(*graphic, edge.pos[1]);
        if (a == b || !joined.insert(referencePairKey(a, b)).second)
            continue;
        builder.moveToIndex(a);
        builder.lineToIndex(b, 1);
    }
    builder.endGraphic();
}

Points randomSeeds(std::mt19937& rng, int count, double size)
{
    std::uniform_real_distribution<double> u(0.0, size);
    Points seeds;
    for (int i = 0; i < count; ++i)
        seeds.emplace_back(u(rng), u(rng));
    return seeds;
}

// What the drawing starts from: nothing, loose points near cell corners,
// one-span segments, or a longer segment that the builder has to split.
Graphic startingGraphic(std::mt19937& rng, int kind, double size)
{
    Graphic g;
    if (kind == 0)
        return g;
    const Points loose = randomSeeds(rng, 12, size);
    for (const point_d& p : loose)
        g.addPoint(p);
    if (kind >= 2) {
        g.createSegment({Span(0, 0, 1, g.points[0], g.points[1])});
        g.createSegment({Span(0, 2, 3, g.points[2], g.points[3])});
    }
    if (kind == 3) {
        std::vector<Span> spans;
        for (std::uint32_t i = 4; i + 1 < 9; ++i)
            spans.push_back(Span(std::uint32_t(spans.size()), i, i + 1, g.points[i], g.points[i + 1]));
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

TEST(VoronoiBuilderReference, SameGraphicAsWalkingEveryPoint)
{
    std::mt19937 rng(61);
    std::uniform_int_distribution<int> counts(0, 250);
    std::uniform_int_distribution<int> kinds(0, 3);
    std::uniform_int_distribution<int> passes(0, 2);
    for (int round = 0; round < 60; ++round) {
        const double size = round % 3 == 0 ? 5.0 : 100.0; // small cells put ends within 0.1
        VoronoiBuilder builder;
        builder.boundary = {{0, 0}, {size, 0}, {size, size}, {0, size}};
        Points seeds = randomSeeds(rng, counts(rng), size);
        if (round % 4 == 1) {
            // A regular grid: four cells meet at every inner corner.
            seeds.clear();
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j)
                    seeds.emplace_back((i + 0.5) * size / 12, (j + 0.5) * size / 12);
        }
        builder.addPoints(seeds);
        builder.setRelax(unsigned(passes(rng)));
        const Graphic start = startingGraphic(rng, kinds(rng), size);

        Graphic expected = start;
        referenceGenerate(builder, &expected);
        Graphic actual = start;
        builder.generate(&actual);
        ASSERT_EQ(test::toBytes(actual), test::toBytes(expected)) << "round " << round;
        ASSERT_EQ(actual.activePointIndex(), expected.activePointIndex()) << "round " << round;
    }
}

// The grid search answers as the walk over every point does, also for
// positions on cell borders, far out, or not finite.
TEST(VoronoiBuilderReference, PointFinderAnswersAsTheWalk)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::uniform_real_distribution<double> nudge(-0.12, 0.12);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Points specials {{0.2, 0.2}, {0.1, 0.1}, {-0.2, 0.0}, {1e15, 0.0}, {1e15 + 0.0625, 0.0}, {1e300, -1e300},
                     {inf, 0.0}, {0.0, -inf}, {nan, 0.0}, {0.0, nan}, {-1e15 + 0.5, 2.0}, {-1e15 + 0.55, 2.0}};
    Graphic walked;
    Graphic searched;
    for (const point_d& p : {point_d(0.05, 0.05), point_d(nan, 1.0), point_d(1e16, 1.0)}) {
        walked.addPoint(p);
        searched.addPoint(p);
    }
    PointFinder finder(searched);
    Points visited;
    for (int i = 0; i < 4000; ++i) {
        point_d p;
        if (i % 10 == 0)
            p = specials[std::size_t(i / 10) % specials.size()];
        else if (!visited.empty() && i % 3 == 0)
        {
            const point_d& near = visited[std::size_t(rng() % visited.size())];
            p = point_d(near.x + nudge(rng), near.y + nudge(rng));
        }
        else
            p = point_d(u(rng), u(rng));
        visited.push_back(p);
        const std::uint32_t expected = GraphicsUtilities::findOrInsert(walked, p);
        ASSERT_EQ(finder.findOrInsert(p), expected) << i;
    }
    ASSERT_EQ(searched.points.size(), walked.points.size());
}

} // namespace voronoi_builder_reference_test
} // namespace krel
