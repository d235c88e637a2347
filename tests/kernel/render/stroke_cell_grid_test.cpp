// Strokes whose outline stays inside the clip box take their cells in the
// dense grid instead of the sorted cell list: the pixels must be the
// list's, byte for byte, for every shape, join, cap, width, clip, gamma
// and pixel kind, including outlines that reach past the grid's box or
// the clip.

#include "kernel/render/render_pipeline.h"
#include "tests/kernel/render/render_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace krel::test {
namespace stroke_cell_grid_test {

// Holds strokes to the rasteriser's cell list while it lives.
struct ListedStrokes {
    ListedStrokes() { render_detail::rasteriseAllStrokes(true); }
    ~ListedStrokes() { render_detail::rasteriseAllStrokes(false); }
    ListedStrokes(const ListedStrokes&) = delete;
    ListedStrokes& operator=(const ListedStrokes&) = delete;
};

// A wavy ring of `n` cubic spans around the origin, radius about r.
Graphic cubicRing(int n, double r, double wave)
{
    const auto at = [&](double t) {
        const double radius = r * (1.0 + wave * std::sin(t * 7.0));
        return point_d(radius * std::cos(t), radius * std::sin(t));
    };
    Graphic g;
    std::vector<Span> spans;
    const point_d start = at(0.0);
    g.addPoint(start);
    point_d from = start;
    std::uint32_t previous = 0;
    for (int i = 0; i < n; ++i) {
        const double t0 = 2 * M_PI * i / n;
        const double t1 = 2 * M_PI * (i + 1) / n;
        const bool last = i + 1 == n;
        const point_d to = last ? start : at(t1);
        const std::uint32_t end = last ? 0u : g.addPoint(to);
        const point_d c1 = at(t0 + (t1 - t0) / 3);
        const point_d c2 = at(t0 + 2 * (t1 - t0) / 3);
        spans.emplace_back(std::uint32_t(i), previous, end, from, vector_d(c1.x - from.x, c1.y - from.y),
                           vector_d(c2.x - to.x, c2.y - to.y), to);
        previous = end;
        from = to;
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// A shape around the origin about `size` across: a rectangle, a star, a
// sharp zigzag (long miters), an open polyline or a ring of cubics.
Graphic randomShape(std::mt19937& rng, double size)
{
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    switch (rng() % 5) {
    case 0: return rectangle(-size / 2, -size / 3, size / 2, size / 3);
    case 1: {
        std::vector<point_d> pts;
        const int points = 3 + int(rng() % 9);
        for (int i = 0; i < 2 * points; ++i) {
            const double a = M_PI * i / points;
            const double r = (i % 2 ? 0.2 : 0.5) * size;
            pts.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        return polygon(pts);
    }
    case 2: {
        std::vector<point_d> pts;
        for (int i = 0; i < 6; ++i)
            pts.emplace_back(size * (i / 5.0 - 0.5), (i % 2 ? 0.5 : -0.5) * size);
        return polygon(pts, rng() % 2);
    }
    case 3: {
        std::vector<point_d> pts;
        const int count = 2 + int(rng() % 6);
        for (int i = 0; i < count; ++i)
            pts.emplace_back(size * u(rng), size * u(rng));
        return polygon(pts, false);
    }
    default: return cubicRing(8 + int(rng() % 40), size / 2.5, 0.1 * (rng() % 3));
    }
}

TEST(StrokeCellGrid, GivesTheSamePixelsAsTheCellList)
{
    std::mt19937 rng(20261216u);
    const Stroke::StrokeOuterJoinType joins[] = {Stroke::OuterJoinMiter, Stroke::OuterJoinBevel,
                                                 Stroke::OuterJoinRound};
    const Stroke::StrokeCapType caps[] = {Stroke::ButtCap, Stroke::SquareCap, Stroke::RoundCap};
    const double gammas[] = {0.5, 1.0, 2.2};
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        constexpr unsigned W = 70;
        constexpr unsigned H = 64;
        // Mostly inside the buffer; now and then across its edge or the
        // clip, or too large for the grid's reach.
        std::uniform_real_distribution<double> sizes(2.0, 60.0);
        const double size = sizes(rng);
        Graphic g = randomShape(rng, size);
        std::uniform_real_distribution<double> angle(0.0, 2 * M_PI);
        std::uniform_real_distribution<double> place(-10.0, 80.0);
        const double cx = rng() % 4 ? W / 2.0 + (double(rng() % 200) / 100.0 - 1.0) * 10.0 : place(rng);
        const double cy = rng() % 4 ? H / 2.0 + (double(rng() % 200) / 100.0 - 1.0) * 10.0 : place(rng);
        const trans_affine m = trans_affine::rotation(angle(rng)) * trans_affine::translation(cx, cy);
        Material material;
        material.setFill(NoFill);
        material.setStrokeFill(ColorFill);
        material.setStrokeColor(rgb(double(rng() % 256) / 255, double(rng() % 256) / 255,
                                    double(rng() % 256) / 255, rng() % 2 ? 1.0 : double(rng() % 256) / 255));
        Stroke stroke;
        stroke.setThickness(0.2 + double(rng() % 120) / 10.0);
        stroke.setOuterJoin(joins[rng() % 3]);
        stroke.setCap(caps[rng() % 3]);
        material.setStroke(stroke);
        g.material = material;

        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer grid(W, H, depth);
        for (auto& b : grid.bytes)
            b = std::uint8_t(rng());
        Buffer list(W, H, depth);
        list.bytes = grid.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        r.setGamma(gammas[rng() % 3]);
        bounds_d clip;
        if (rng() % 3 == 0)
            clip = bounds_d(double(rng() % 20), double(rng() % 20), 40.0 + rng() % 40, 40.0 + rng() % 40);
        const bool pre = rng() % 2;
        const auto draw = [&](Buffer& target) {
            if (pre)
                r.render_pre(target.rows, &g, m, clip);
            else
                r.render(target.rows, &g, m, clip);
        };
        draw(grid);
        {
            ListedStrokes hold;
            draw(list);
        }
        ASSERT_EQ(grid.bytes, list.bytes) << "size " << size << " width " << stroke.thickness() << " at " << cx
                                          << "," << cy;
    }
}

// One renderer drawing one stroke after another keeps no cells of the one
// before: the grid is cleared between strokes of different boxes.
TEST(StrokeCellGrid, SuccessiveStrokesShareNoCells)
{
    std::mt19937 rng(77u);
    GraphicRenderer reused;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        Graphic g = randomShape(rng, 10.0 + double(rng() % 40));
        Material material;
        material.setFill(NoFill);
        material.setStrokeFill(ColorFill);
        material.setStrokeColor(rgb(0.2, 0.4, 0.9));
        Stroke stroke;
        stroke.setThickness(1.0 + double(rng() % 40) / 10.0);
        material.setStroke(stroke);
        g.material = material;
        const trans_affine m = trans_affine::rotation(double(rng() % 628) / 100.0) *
                               trans_affine::translation(20.0 + rng() % 30, 20.0 + rng() % 30);
        Buffer kept(70, 70);
        Buffer fresh(70, 70);
        reused.render_pre(kept.rows, &g, m, bounds_d());
        GraphicRenderer once;
        once.render_pre(fresh.rows, &g, m, bounds_d());
        ASSERT_EQ(kept.bytes, fresh.bytes);
    }
}

} // namespace stroke_cell_grid_test
} // namespace krel::test
