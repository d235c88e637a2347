#include "render_fixtures.h"

#include "kernel/render/render_pipeline.h"

// A shape with a hole, filled and stroked: the stroke is a band along each
// edge, in both stroke routes, whatever way the edges run.

namespace stroked_hole_test {

using namespace krel;
using namespace krel::test;

// A square ring: the outer square and a square hole inside it, each a
// closed segment of its own, in the given turning senses.
Graphic squareRing(bool outerClockwise, bool innerClockwise)
{
    Graphic g;
    auto square = [&](double a, double b, bool clockwise) {
        std::vector<point_d> q = {point_d(a, a), point_d(b, a), point_d(b, b), point_d(a, b)};
        if (!clockwise)
            std::swap(q[1], q[3]);
        const std::uint32_t first = std::uint32_t(g.points.size());
        for (const point_d& p : q)
            g.addPoint(p);
        std::vector<Span> spans;
        for (std::uint32_t i = 0; i < 4; ++i)
            spans.emplace_back(i, first + i, first + (i + 1) % 4, q[i], q[(i + 1) % 4]);
        for (Span& s : spans)
            s.recalculate();
        g.createSegment(spans);
    };
    square(4, 44, outerClockwise);
    square(14, 34, innerClockwise);
    g.recalculate();
    return g;
}

TEST(StrokedHole, TheHoleShowsWhatIsBehindAndOnlyItsEdgeIsStroked)
{
    for (bool outer : {false, true}) {
        for (bool inner : {false, true}) {
            Graphic g = squareRing(outer, inner);
            Material m;
            m.setFillColor(rgb(1, 0, 0));
            m.setFill(ColorFill);
            m.setStrokeColor(rgb(0, 0, 0));
            m.setStrokeFill(ColorFill);
            g.material = m;
            for (bool pre : {false, true}) {
                for (bool old : {false, true}) {
                    render_detail::rasteriseAllStrokes(old);
                    Buffer buf(48, 48);
                    GraphicRenderer r;
                    const trans_affine t = trans_affine::translation(0.3, 0.3);
                    if (pre)
                        r.render_pre(buf.rows, &g, t, bounds_d());
                    else
                        r.render(buf.rows, &g, t, bounds_d());
                    SCOPED_TRACE(::testing::Message() << "outer cw " << outer << " inner cw " << inner << " pre " << pre << " old " << old);
                    EXPECT_EQ(buf.alpha(24, 24), 0u) << buf.at(24, 24)[0] << ' ' << buf.at(24, 24)[2];
                    EXPECT_EQ(buf.alpha(20, 28), 0u);
                    EXPECT_EQ(buf.at(9, 24), (std::array<unsigned, 4> {0, 0, 255, 255}));
                    EXPECT_EQ(buf.alpha(13, 24), 255u);
                    // The outer edge carries the stroke: dark, not the fill's red.
                    EXPECT_GT(buf.alpha(4, 24), 240u);
                    EXPECT_LT(buf.at(4, 24)[2], 100u);
                    render_detail::rasteriseAllStrokes(false);
                }
            }
        }
    }
}

} // namespace stroked_hole_test
