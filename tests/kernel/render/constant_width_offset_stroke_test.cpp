// The constant-width offset stroker against the chain it stands in for
// (adv_compound_shape_stroke -> adv_conv_curve -> adv_conv_offset): the
// same vertices, bit for bit, in the same order, for random graphics of
// lines and cubics (coincident points, reversals, several contours, open
// and closed), random transforms, widths, joins and caps, and paths put
// together by hand the tracer would not make.

#include "kernel/graphic/graphic_builder.h"
#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/constant_width_offset_stroke.h"
#include "kernel/render/render_pipeline.h"
#include "kernel/render/stroke_pipelines.h"
#include "tests/kernel/render/render_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace krel::test {
namespace constant_width_offset_stroke_test {

struct Vertex {
    double x = 0.0;
    double y = 0.0;
    unsigned cmd = 0;
};

// What a sink is handed; the position of an end of polygon means nothing
// and is not kept.
struct Recorder {
    std::vector<Vertex> vertices;
    void add_vertex(double x, double y, unsigned cmd)
    {
        if (!agg::is_vertex(cmd))
            x = y = 0.0;
        vertices.push_back(Vertex {x, y, cmd});
    }
    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId)
    {
        double x = 0.0;
        double y = 0.0;
        source.rewind(pathId);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            add_vertex(x, y, cmd);
    }
};

std::vector<Vertex> chainOutline(Graphic& g, const trans_affine& m, double halfWidth, const Stroke& stroke)
{
    adv_compound_shape_stroke shape(&g, nullptr, halfWidth, m, 1.0);
    Recorder r;
    addOffsetStrokesTo(r, shape, stroke);
    return r.vertices;
}

std::vector<Vertex> constantOutline(const Graphic& g, const trans_affine& m, double halfWidth, const Stroke& stroke,
                                    ConstantWidthStrokeScratch& scratch)
{
    Recorder r;
    addConstantWidthOffsetStrokes(r, g, m, halfWidth, stroke, scratch);
    return r.vertices;
}

void expectSameVertices(const std::vector<Vertex>& expected, const std::vector<Vertex>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].cmd, actual[i].cmd) << "vertex " << i;
        ASSERT_EQ(std::memcmp(&expected[i].x, &actual[i].x, sizeof(double)), 0)
            << "vertex " << i << ": " << expected[i].x << " and " << actual[i].x;
        ASSERT_EQ(std::memcmp(&expected[i].y, &actual[i].y, sizeof(double)), 0)
            << "vertex " << i << ": " << expected[i].y << " and " << actual[i].y;
    }
}

// A point near `from`: now and then the same point, one a hair away, or a
// step straight back.
point_d nextPoint(std::mt19937& rng, const point_d& from, const point_d& before, double size)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    switch (rng() % 12) {
    case 0: return from;
    case 1: return point_d(from.x + 1e-15, from.y);
    case 2: return before;
    case 3: return point_d(std::round(from.x + size * u(rng)), from.y);
    default: return point_d(from.x + size * u(rng), from.y + size * u(rng));
    }
}

// Segments of straight and cubic spans, open or closed; with several,
// a path may hold several contours.
Graphic randomGraphic(std::mt19937& rng, double size)
{
    Graphic g;
    const int segments = 1 + int(rng() % 3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int s = 0; s < segments; ++s) {
        const int count = 1 + int(rng() % 12);
        const bool closed = count > 1 && rng() % 3 != 0;
        std::vector<point_d> pts;
        point_d p(size * u(rng), size * u(rng));
        point_d before = p;
        for (int i = 0; i < count + 1; ++i) {
            pts.push_back(p);
            const point_d next = nextPoint(rng, p, before, size);
            before = p;
            p = next;
        }
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < count + (closed ? 0 : 1); ++i)
            ids.push_back(g.addPoint(pts[std::size_t(i)]));
        std::vector<Span> spans;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t a = ids[std::size_t(i)];
            const std::uint32_t b = closed && i + 1 == count ? ids.front() : ids[std::size_t(i + 1)];
            const point_d from = pts[std::size_t(i)];
            const point_d to = closed && i + 1 == count ? pts.front() : pts[std::size_t(i + 1)];
            if (rng() % 2) {
                // Controls now and then on the ends (a straight cubic) or far out.
                const double reach = rng() % 5 == 0 ? 0.0 : (rng() % 5 == 0 ? 4.0 : 0.6) * size;
                spans.emplace_back(std::uint32_t(i), a, b, from, vector_d(reach * u(rng), reach * u(rng)),
                                   vector_d(reach * u(rng), reach * u(rng)), to);
            } else {
                spans.emplace_back(std::uint32_t(i), a, b, from, to);
            }
        }
        for (Span& span : spans)
            span.recalculate();
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

trans_affine randomTransform(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    switch (rng() % 4) {
    case 0: return trans_affine::translation(200 * u(rng), 200 * u(rng));
    case 1:
        return trans_affine::scaling(std::pow(10.0, 2.5 * u(rng))) * trans_affine::rotation(M_PI * u(rng)) *
               trans_affine::translation(300 * u(rng), 300 * u(rng));
    case 2: return trans_affine::scaling(3 * u(rng), 3 * u(rng)) * trans_affine::translation(10.5, -3.25);
    default: return trans_affine(agg::trans_affine(u(rng), u(rng), u(rng), u(rng), 50 * u(rng), 50 * u(rng)));
    }
}

Stroke randomStroke(std::mt19937& rng)
{
    const Stroke::StrokeOuterJoinType joins[] = {Stroke::OuterJoinMiter, Stroke::OuterJoinBevel,
                                                 Stroke::OuterJoinRound};
    const Stroke::StrokeInnerJoinType inner[] = {Stroke::InnerJoinMiter, Stroke::InnerJoinBevel,
                                                 Stroke::InnerJoinRound};
    const Stroke::StrokeCapType caps[] = {Stroke::ButtCap, Stroke::SquareCap, Stroke::RoundCap};
    Stroke stroke;
    stroke.setOuterJoin(joins[rng() % 3]);
    stroke.setInnerJoin(rng() % 2 ? Stroke::InnerJoinMiter : inner[rng() % 3]);
    stroke.setCap(caps[rng() % 3]);
    return stroke;
}

double randomHalfWidth(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-3.0, 2.0);
    // Now and then none, or one that a float does not hold exactly.
    switch (rng() % 8) {
    case 0: return 0.0;
    case 1: return 0.1;
    default: return std::pow(10.0, u(rng));
    }
}

TEST(ConstantWidthOffsetStroke, GivesTheChainsVerticesForRandomGraphics)
{
    std::mt19937 rng(20261217u);
    // One scratch for every trial, as a renderer keeps it.
    ConstantWidthStrokeScratch scratch;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        std::uniform_real_distribution<double> sizes(0.5, 40.0);
        Graphic g = randomGraphic(rng, sizes(rng));
        const trans_affine m = randomTransform(rng);
        const double halfWidth = randomHalfWidth(rng);
        const Stroke stroke = randomStroke(rng);
        const std::vector<Vertex> expected = chainOutline(g, m, halfWidth, stroke);
        expectSameVertices(expected, constantOutline(g, m, halfWidth, stroke, scratch));
        if (HasFatalFailure())
            return;
    }
}

// Small closed curves (ellipses of four cubics, as the graphic builder
// draws them, a few pixels across down to well below one) stroked from a
// hair to several times their size: the inner joins of their short edges
// are kept or cut as the chain keeps or cuts them.
TEST(ConstantWidthOffsetStroke, GivesTheChainsVerticesForSmallCurves)
{
    std::mt19937 rng(1912u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ConstantWidthStrokeScratch scratch;
    for (int trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE(trial);
        Graphic g;
        {
            GraphicBuilder builder(&g);
            builder.drawEllipse(point_d(0.0, 0.0), 1.0 + 0.5 * u(rng), 1.0 + 0.5 * u(rng));
            if (trial % 3 == 0)
                builder.drawEllipse(point_d(0.5, 0.25), 0.5, 0.3);
            builder.endGraphic();
        }
        const double size = std::pow(10.0, 1.5 * u(rng));
        const trans_affine m = trans_affine::scaling(size) * trans_affine::rotation(M_PI * u(rng)) *
                               trans_affine::translation(50.0 + 20.0 * u(rng), 50.0 + 20.0 * u(rng));
        const double halfWidth = size * std::pow(10.0, 1.5 * u(rng) - 0.5);
        Stroke stroke;
        if (trial % 5 == 0)
            stroke = randomStroke(rng);
        expectSameVertices(chainOutline(g, m, halfWidth, stroke), constantOutline(g, m, halfWidth, stroke, scratch));
        if (HasFatalFailure())
            return;
    }
}

// Paths the tracer would not give: a first entry that starts no contour,
// entries of missing or empty segments, one segment walked both ways and
// several contours in one path.
TEST(ConstantWidthOffsetStroke, GivesTheChainsVerticesForPathsMadeByHand)
{
    std::mt19937 rng(1712u);
    ConstantWidthStrokeScratch scratch;
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        Graphic g = randomGraphic(rng, 20.0);
        const std::size_t segments = g.segments.size();
        for (Path& path : g.paths) {
            std::vector<PathSegment> entries;
            const int count = 1 + int(rng() % 5);
            for (int i = 0; i < count; ++i) {
                // Now and then a segment that is not there.
                const std::uint32_t index = std::uint32_t(rng() % 9 == 0 ? segments + rng() % 3 : rng() % segments);
                entries.emplace_back(index, rng() % 2, rng() % 3 != 0);
            }
            path.segments = entries;
        }
        if (rng() % 4 == 0)
            g.segments.front().spans.clear();
        const trans_affine m = randomTransform(rng);
        const double halfWidth = randomHalfWidth(rng);
        const Stroke stroke = randomStroke(rng);
        expectSameVertices(chainOutline(g, m, halfWidth, stroke), constantOutline(g, m, halfWidth, stroke, scratch));
        if (HasFatalFailure())
            return;
    }
}

// Holds strokes to the general chain, the clipper and the cell list while
// it lives.
struct ChainStrokes {
    ChainStrokes() { render_detail::rasteriseAllStrokes(true); }
    ~ChainStrokes() { render_detail::rasteriseAllStrokes(false); }
    ChainStrokes(const ChainStrokes&) = delete;
    ChainStrokes& operator=(const ChainStrokes&) = delete;
};

// The renderer's pixels against those of the general chain: outlines
// inside the clip box (which skip the clipper), across its edges and the
// buffer's, and far outside.
TEST(ConstantWidthOffsetStroke, RendererGivesTheChainsPixels)
{
    std::mt19937 rng(1217u);
    const Stroke::StrokeOuterJoinType joins[] = {Stroke::OuterJoinMiter, Stroke::OuterJoinMiter,
                                                 Stroke::OuterJoinBevel, Stroke::OuterJoinRound};
    const Stroke::StrokeCapType caps[] = {Stroke::ButtCap, Stroke::SquareCap, Stroke::RoundCap};
    const double gammas[] = {0.5, 1.0, 2.2};
    for (int trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE(trial);
        constexpr unsigned W = 48;
        constexpr unsigned H = 40;
        std::uniform_real_distribution<double> sizes(0.5, 20.0);
        Graphic g = randomGraphic(rng, sizes(rng));
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const double cx = W / 2.0 + (rng() % 3 == 0 ? 40.0 : 8.0) * u(rng);
        const double cy = H / 2.0 + (rng() % 3 == 0 ? 40.0 : 8.0) * u(rng);
        const trans_affine m = trans_affine::rotation(M_PI * u(rng)) * trans_affine::translation(cx, cy);
        Material material;
        material.setFill(NoFill);
        material.setStrokeFill(ColorFill);
        material.setStrokeColor(rgb(double(rng() % 256) / 255, double(rng() % 256) / 255,
                                    double(rng() % 256) / 255, rng() % 2 ? 1.0 : double(rng() % 256) / 255));
        Stroke stroke;
        stroke.setThickness(rng() % 5 == 0 ? 1e-3 : 0.1 + double(rng() % 100) / 10.0);
        stroke.setOuterJoin(joins[rng() % 4]);
        stroke.setCap(caps[rng() % 3]);
        material.setStroke(stroke);
        g.material = material;

        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer ours(W, H, depth);
        for (auto& b : ours.bytes)
            b = std::uint8_t(rng());
        Buffer chain(W, H, depth);
        chain.bytes = ours.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        r.setGamma(gammas[rng() % 3]);
        bounds_d clip;
        if (rng() % 2)
            clip = bounds_d(double(rng() % 20) + 0.5 * (rng() % 2), double(rng() % 20), 20.0 + rng() % 30,
                            20.0 + rng() % 30);
        const bool pre = rng() % 2;
        renderInto(r, ours, g, m, clip, pre);
        {
            ChainStrokes hold;
            renderInto(r, chain, g, m, clip, pre);
        }
        ASSERT_EQ(ours.bytes, chain.bytes);
    }
}

} // namespace constant_width_offset_stroke_test
} // namespace krel::test
