// A graphic's path fed straight to the rasteriser against the route it
// replaces (the vertex path pathToAgg writes, read by addMappedCurves):
// random graphics of several segments of lines and cubics, open and
// closed, random walks over them (reversed references, contour starts,
// repeats, references to nothing), random matrices, both filling rules,
// with and without the closing entry and the unclipped promise. Every
// scanline's covers must be the same.

#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path.h"
#include "kernel/render/path_converter.h"
#include "kernel/render/rasterizer_path_feed.h"
#include "kernel/render/render_types.h"
#include "tests/kernel/render/scanline_runs.h"


#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace rasterizer_path_feed_test {

using namespace krel;

using krel_test::ScanlineRun;
using krel_test::sweepRuns;

// Segments of 1 to 12 spans through random points in [lo, hi]; a third of
// them closed, and some coordinates exactly zero of either sign.
Graphic randomGraphic(std::mt19937& rng, double lo, double hi)
{
    std::uniform_real_distribution<double> u(lo, hi);
    auto coordinate = [&]() {
        switch (rng() % 16) {
        case 0: return 0.0;
        case 1: return -0.0;
        default: return u(rng);
        }
    };
    Graphic g;
    const int segments = 1 + int(rng() % 4);
    std::uint32_t spanIndex = 0;
    for (int s = 0; s < segments; ++s) {
        const int count = 1 + int(rng() % 12);
        const bool closed = count > 1 && rng() % 3 == 0;
        std::vector<std::uint32_t> ids;
        std::vector<point_d> at;
        const int pointCount = closed ? count : count + 1;
        for (int i = 0; i < pointCount; ++i) {
            at.emplace_back(coordinate(), coordinate());
            ids.push_back(g.addPoint(at.back()));
        }
        std::vector<Span> spans;
        for (int i = 0; i < count; ++i) {
            const int a = i;
            const int b = (i + 1) % pointCount;
            if (rng() % 3 == 0) {
                spans.emplace_back(spanIndex++, ids[a], ids[b], at[a], at[b]);
            } else {
                const point_d c1(coordinate(), coordinate());
                const point_d c2(coordinate(), coordinate());
                spans.emplace_back(spanIndex++, ids[a], ids[b], at[a], vector_d(c1.x - at[a].x, c1.y - at[a].y),
                                   vector_d(c2.x - at[b].x, c2.y - at[b].y), at[b]);
            }
        }
        for (Span& span : spans)
            span.recalculate();
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

// A walk over the graphic's segments: usually starting a contour first,
// sometimes not; reversed entries, repeated references and references to
// segments that do not exist.
Path randomWalk(std::mt19937& rng, Graphic& g)
{
    Path path(&g);
    const std::uint32_t segments = std::uint32_t(g.segments.size());
    const int entries = 1 + int(rng() % 6);
    std::uint32_t last = 0;
    for (int i = 0; i < entries; ++i) {
        std::uint32_t segment = std::uint32_t(rng() % (segments + 1));
        if (i > 0 && rng() % 4 == 0)
            segment = last;
        const bool newContour = i == 0 ? rng() % 5 != 0 : rng() % 3 == 0;
        path.addIndex(segment, rng() % 2 == 0, newContour);
        last = segment;
    }
    return path;
}

TEST(RasterizerPathFeed, GivesTheVertexPathsCells)
{
    std::mt19937 rng(17u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const trans_affine identity;
    RasterizerDbl direct;
    RasterizerDbl stored;
    for (int trial = 0; trial < 3000; ++trial) {
        // A third of the trials keep every control point inside the clip
        // box, so the contours may skip the clipper.
        const bool inside = trial % 3 == 0;
        Graphic g = inside ? randomGraphic(rng, 0.0, 1.0) : randomGraphic(rng, -1.0, 1.0);
        const Path path = randomWalk(rng, g);
        trans_affine t(u(rng) * 200, u(rng) * 200, u(rng) * 200, u(rng) * 200, 150 + u(rng) * 100,
                       125 + u(rng) * 100);
        if (inside)
            t = trans_affine(280 * (0.01 + std::fabs(u(rng))) / 1.01, 0, 0, 230 * (0.01 + std::fabs(u(rng))) / 1.01,
                             10, 10);
        else if (trial % 7 == 1)
            t = trans_affine::scaling(0.01 + std::fabs(u(rng)) * 3) * trans_affine::translation(50, 60);
        const agg::filling_rule_e rule = trial % 2 ? agg::fill_even_odd : agg::fill_non_zero;
        const bool allowRepeats = rng() % 2 == 0;
        const bool close = rng() % 2 == 0;
        for (RasterizerDbl* r : {&direct, &stored}) {
            r->clip_box(0, 0, 300, 250);
            r->filling_rule(rule);
            r->auto_close(true);
        }
        // Twice each, as the renderer reuses its rasteriser.
        for (int round = 0; round < 2; ++round) {
            direct.reset();
            stored.reset();
            direct.setUnclipped(inside);
            // Every point here is finite: both ways of saying so.
            addMappedPath(direct, path, t, allowRepeats, close, round == 1);
            VertexPath vertices;
            PathConverter::pathToAgg(path, vertices, identity, allowRepeats);
            if (close)
                vertices.close_polygon();
            stored.setUnclipped(inside);
            stored.addMappedCurves(vertices, t);
            ASSERT_TRUE(sweepRuns(direct) == sweepRuns(stored)) << "trial " << trial << " round " << round;
        }
    }
}

} // namespace rasterizer_path_feed_test
