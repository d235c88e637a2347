// Variable-width and dashed strokes of an open 200-cubic path across a
// 1024x1024 premultiplied RGBA8 buffer with our renderer, beside QPainter's
// dashed pen on the same curve.

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

using namespace krel;

namespace bench_strokes {

// Times stroking one fixed 200-cubic curve with GraphicRenderer and with QPainter. makeCurve
// computes the points and absolute controls, makeGraphic turns them into a stroked Graphic with
// optional dashes or per-point thickness, and renderOurs paints that for three of the rows. The
// QPainter row feeds the same curve to a QPainterPath. Geometry and buffers are built before each
// timing loop, so the loops measure painting plus the set-up of the renderer or painter.
constexpr int Side = 1024;
constexpr int Cubics = 200;
constexpr double Thickness = 8.0;

struct Curve {
    std::vector<point_d> on;  // Cubics + 1 points
    std::vector<point_d> c1;  // absolute controls
    std::vector<point_d> c2;
};

// A wave that sweeps the buffer in rows.
Curve makeCurve()
{
    Curve c;
    // Each row takes 25 of the 200 steps and odd rows run right to left, so the path turns at the
    // edge instead of jumping back across the buffer. For i = 24, u is 0.96 and x is 946.24; i =
    // 25 starts row 1 with u = 0 at (984, 180). The last point, i = 200, falls in row 8 at (40,
    // 1020), still inside the 1024 buffer.
    auto at = [](int i) {
        const double t = double(i) / Cubics;
        const double row = std::floor(t * 8.0);
        const double u = t * 8.0 - row;
        const double x = 40.0 + (int(row) % 2 == 0 ? u : 1.0 - u) * (Side - 80.0);
        const double y = 60.0 + row * 120.0 + 30.0 * std::sin(u * 20.0);
        return point_d(x, y);
    };
    for (int i = 0; i <= Cubics; ++i)
        c.on.push_back(at(i));
    for (int i = 0; i < Cubics; ++i) {
        const point_d a = c.on[i];
        const point_d b = c.on[i + 1];
        c.c1.push_back(point_d(a.x + (b.x - a.x) / 3.0, a.y - 25.0));
        c.c2.push_back(point_d(a.x + 2.0 * (b.x - a.x) / 3.0, b.y + 25.0));
    }
    return c;
}

Graphic makeGraphic(const Curve& c, bool variableWidth, bool dashed)
{
    Graphic g;
    for (const point_d& p : c.on)
        g.addPoint(p);
    std::vector<Span> spans;
    for (int i = 0; i < Cubics; ++i) {
        const point_d a = c.on[i];
        const point_d b = c.on[i + 1];
        // Handles are passed relative to their own end point, so the absolute controls are shifted
        // here. With dx = b.x - a.x they come out as (dx / 3, -25) from a and (-dx / 3, 25) from
        // b.
        spans.emplace_back(std::uint32_t(i), std::uint32_t(i), std::uint32_t(i + 1), a,
                           vector_d(c.c1[i].x - a.x, c.c1[i].y - a.y), vector_d(c.c2[i].x - b.x, c.c2[i].y - b.y), b);
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    Material m;
    m.setFill(NoFill);
    m.setStrokeColor(Color(0.1, 0.2, 0.8, 0.0, 1.0));
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(Thickness);
    if (dashed) {
        // The QPainter row states this pattern as 12 / 8 = 1.5 and 6 / 8 = 0.75 pen widths, so
        // change both together.
        s.setDashes({{12.0, 6.0}});
        s.setDashMode(Stroke::Absolute);
    }
    m.setStroke(s);
    g.material = m;
    if (variableWidth) {
        DoubleVariable* t = g.variable<double>("thickness", PointComponent, 1.0);
        // One value per path point, which is why this runs after the points are added. The values
        // climb 0.5, 0.75, 1.0 up to 2.0 and start again every seven points.
        t->items.resize(g.points.size());
        for (std::size_t i = 0; i < t->items.size(); ++i)
            t->items[i] = 0.5 + 1.5 * double(i % 7) / 6.0;
    }
    return g;
}

void renderOurs(benchmark::State& state, bool variableWidth, bool dashed)
{
    const Curve curve = makeCurve();
    Graphic g = makeGraphic(curve, variableWidth, dashed);
    std::vector<unsigned char> pixels(std::size_t(Side) * Side * 4);
    row_accessor<unsigned char> rows(pixels.data(), Side, Side, Side * 4);
    for (auto _ : state) {
        // A new renderer per pass keeps its construction inside the measured time, while the
        // graphic and pixel buffer are reused.
        GraphicRenderer r;
        r.render_pre(rows, &g, trans_affine(), bounds_d());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_VariableWidthStroke(benchmark::State& state)
{
    renderOurs(state, true, false);
}
BENCHMARK(BM_VariableWidthStroke)->Unit(benchmark::kMillisecond);

void BM_UniformOffsetStroke(benchmark::State& state)
{
    renderOurs(state, false, false);
}
BENCHMARK(BM_UniformOffsetStroke)->Unit(benchmark::kMillisecond);

void BM_DashedStroke(benchmark::State& state)
{
    renderOurs(state, false, true);
}
BENCHMARK(BM_DashedStroke)->Unit(benchmark::kMillisecond);

void BM_QPainterDashedStroke(benchmark::State& state)
{
    const Curve curve = makeCurve();
    QPainterPath path(QPointF(curve.on[0].x, curve.on[0].y));
    // cubicTo takes absolute controls, so the stored ones go in unshifted, unlike in makeGraphic.
    for (int i = 0; i < Cubics; ++i)
        path.cubicTo(QPointF(curve.c1[i].x, curve.c1[i].y), QPointF(curve.c2[i].x, curve.c2[i].y),
                     QPointF(curve.on[i + 1].x, curve.on[i + 1].y));
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    QPen pen(QColor::fromRgbF(0.1, 0.2, 0.8), Thickness);
    pen.setCapStyle(Qt::SquareCap);
    // Dash lengths in pen widths: 12 and 6 units at width 8.
    pen.setDashPattern({12.0 / Thickness, 6.0 / Thickness});
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.drawPath(path);
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_QPainterDashedStroke)->Unit(benchmark::kMillisecond);

} // namespace bench_strokes
