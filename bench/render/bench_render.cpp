// Fill and stroke of the same shapes with our renderer, QPainter and (when
// built with it) Cairo, into a 1024x1024 premultiplied RGBA8 buffer.
// Arguments: shape (0 axis-aligned rectangle, 1 rotated rectangle,
// 2 40-vertex polygon, 3 200 cubics, 4 ellipse of four cubics), size in
// pixels.

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#ifdef KREL_BENCH_CAIRO
#include <cairo.h>
#endif

#include <cmath>
#include <vector>

namespace bench_render {

using namespace krel;

constexpr int Side = 1024;

struct Piece {
    bool curve = false;
    point_d c1 {0, 0};
    point_d c2 {0, 0};
    point_d to {0, 0};
};

// A closed outline in unit space, centred on the origin.
struct Shape {
    point_d start {0, 0};
    std::vector<Piece> pieces;
};

Shape polygonShape(const std::vector<point_d>& pts)
{
    Shape s;
    s.start = pts.front();
    for (std::size_t i = 1; i < pts.size(); ++i)
        s.pieces.push_back(Piece {false, {0, 0}, {0, 0}, pts[i]});
    s.pieces.push_back(Piece {false, {0, 0}, {0, 0}, pts.front()});
    return s;
}

Shape makeShape(int kind)
{
    switch (kind) {
    case 0:
    case 1:
        return polygonShape({point_d(-0.5, -0.5), point_d(0.5, -0.5), point_d(0.5, 0.5), point_d(-0.5, 0.5)});
    case 2: {
        std::vector<point_d> pts;
        for (int i = 0; i < 40; ++i) {
            const double a = 2 * M_PI * i / 40;
            const double r = i % 2 ? 0.3 : 0.5;
            pts.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        return polygonShape(pts);
    }
    case 4: {
        // A circle of diameter 1 as the graphic builder draws an ellipse.
        constexpr double k = 0.5522847498307936 * 0.5;
        Shape s;
        s.start = point_d(0.0, -0.5);
        s.pieces.push_back(Piece {true, {k, -0.5}, {0.5, -k}, {0.5, 0.0}});
        s.pieces.push_back(Piece {true, {0.5, k}, {k, 0.5}, {0.0, 0.5}});
        s.pieces.push_back(Piece {true, {-k, 0.5}, {-0.5, k}, {-0.5, 0.0}});
        s.pieces.push_back(Piece {true, {-0.5, -k}, {-k, -0.5}, s.start});
        return s;
    }
    default: {
        // A wavy ring of 200 cubic pieces.
        Shape s;
        auto at = [](double t) {
            const double r = 0.42 + 0.06 * std::sin(t * 25.0);
            return point_d(r * std::cos(t), r * std::sin(t));
        };
        const int n = 200;
        s.start = at(0.0);
        for (int i = 0; i < n; ++i) {
            const double t0 = 2 * M_PI * i / n;
            const double t1 = 2 * M_PI * (i + 1) / n;
            const point_d p0 = at(t0);
            const point_d p3 = at(t1);
            const point_d m1 = at(t0 + (t1 - t0) / 3);
            const point_d m2 = at(t0 + 2 * (t1 - t0) / 3);
            (void)p0;
            s.pieces.push_back(Piece {true, m1, m2, i + 1 == n ? s.start : p3});
        }
        return s;
    }
    }
}

trans_affine placement(int kind, double size)
{
    trans_affine m = trans_affine::scaling(size);
    if (kind == 1)
        m = m * trans_affine::rotation(0.5);
    return m * trans_affine::translation(Side / 2.0, Side / 2.0);
}

Graphic toGraphic(const Shape& shape)
{
    Graphic g;
    g.addPoint(shape.start);
    std::vector<Span> spans;
    point_d from = shape.start;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < shape.pieces.size(); ++i) {
        const Piece& p = shape.pieces[i];
        const bool last = i + 1 == shape.pieces.size();
        const std::uint32_t end = last ? 0u : g.addPoint(p.to);
        if (p.curve)
            spans.emplace_back(std::uint32_t(i), previous, end, from, vector_d(p.c1.x - from.x, p.c1.y - from.y),
                               vector_d(p.c2.x - p.to.x, p.c2.y - p.to.y), p.to);
        else
            spans.emplace_back(std::uint32_t(i), previous, end, from, p.to);
        previous = end;
        from = p.to;
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    return g;
}

void paint(Graphic& g, bool stroke)
{
    Material m;
    if (stroke) {
        m.setFill(NoFill);
        m.setStrokeColor(Color(0.1, 0.2, 0.8, 0.0, 1.0));
        m.setStrokeFill(ColorFill);
        Stroke s;
        s.setThickness(2.0);
        s.setCap(Stroke::ButtCap);
        s.setOuterJoin(Stroke::OuterJoinMiter);
        m.setStroke(s);
    } else {
        m.setFillColor(Color(0.8, 0.1, 0.1, 0.0, 0.8));
        m.setStrokeFill(NoFill);
    }
    g.material = m;
}

QPainterPath toPainterPath(const Shape& shape, const trans_affine& m)
{
    auto q = [&](const point_d& p) {
        const point_d d = m.map(p);
        return QPointF(d.x, d.y);
    };
    QPainterPath path;
    path.moveTo(q(shape.start));
    for (const Piece& p : shape.pieces) {
        if (p.curve)
            path.cubicTo(q(p.c1), q(p.c2), q(p.to));
        else
            path.lineTo(q(p.to));
    }
    path.closeSubpath();
    return path;
}

// Each iteration draws the shape once at every placement: one for the
// rows at a fixed spot, 2000 for the scattered rows.
void oursAt(benchmark::State& state, Graphic& g, const std::vector<trans_affine>& placements)
{
    std::vector<unsigned char> pixels(std::size_t(Side) * Side * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), Side, Side, Side * 4);
    GraphicRenderer r;
    for (auto _ : state) {
        for (const trans_affine& m : placements)
            r.render_pre(rows, &g, m, bounds_d());
        benchmark::ClobberMemory();
    }
}

void oursAt(benchmark::State& state, bool stroke, int kind, const std::vector<trans_affine>& placements)
{
    Graphic g = toGraphic(makeShape(kind));
    paint(g, stroke);
    oursAt(state, g, placements);
}

void qpainterAt(benchmark::State& state, bool stroke, int kind, const std::vector<trans_affine>& placements)
{
    const Shape shape = makeShape(kind);
    std::vector<QPainterPath> paths;
    for (const trans_affine& m : placements)
        paths.push_back(toPainterPath(shape, m));
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgbF(0.1, 0.2, 0.8), 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QBrush brush(QColor::fromRgbF(0.8, 0.1, 0.1, 0.8));
    for (auto _ : state) {
        for (const QPainterPath& path : paths) {
            if (stroke)
                painter.strokePath(path, pen);
            else
                painter.fillPath(path, brush);
        }
        benchmark::ClobberMemory();
    }
}

#ifdef KREL_BENCH_CAIRO
void cairoAt(benchmark::State& state, bool stroke, int kind, const std::vector<trans_affine>& placements)
{
    const Shape shape = makeShape(kind);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        for (const trans_affine& m : placements) {
            point_d p = m.map(shape.start);
            cairo_move_to(cr, p.x, p.y);
            for (const Piece& piece : shape.pieces) {
                const point_d to = m.map(piece.to);
                if (piece.curve) {
                    const point_d a = m.map(piece.c1);
                    const point_d b = m.map(piece.c2);
                    cairo_curve_to(cr, a.x, a.y, b.x, b.y, to.x, to.y);
                } else {
                    cairo_line_to(cr, to.x, to.y);
                }
            }
            cairo_close_path(cr);
            if (stroke) {
                cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
                cairo_set_line_width(cr, 2.0);
                cairo_stroke(cr);
            } else {
                cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 0.8);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_fill(cr);
            }
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
#endif

// The rows at a fixed spot: range(0) the shape, range(1) its size.
std::vector<trans_affine> fixedPlacement(const benchmark::State& state)
{
    return {placement(int(state.range(0)), double(state.range(1)))};
}
void ours(benchmark::State& s, bool stroke) { oursAt(s, stroke, int(s.range(0)), fixedPlacement(s)); }
void qpainter(benchmark::State& s, bool stroke) { qpainterAt(s, stroke, int(s.range(0)), fixedPlacement(s)); }
#ifdef KREL_BENCH_CAIRO
void cairo(benchmark::State& s, bool stroke) { cairoAt(s, stroke, int(s.range(0)), fixedPlacement(s)); }
#endif

void shapesAndSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "px"});
    for (int kind = 0; kind < 4; ++kind)
        for (int size : {8, 32, 128, 256})
            b->Args({kind, size});
}

void BM_Fill_Ours(benchmark::State& s) { ours(s, false); }
void BM_Fill_QPainter(benchmark::State& s) { qpainter(s, false); }
void BM_Stroke_Ours(benchmark::State& s) { ours(s, true); }
void BM_Stroke_QPainter(benchmark::State& s) { qpainter(s, true); }
BENCHMARK(BM_Fill_Ours)->Apply(shapesAndSizes);
BENCHMARK(BM_Fill_QPainter)->Apply(shapesAndSizes);
BENCHMARK(BM_Stroke_Ours)->Apply(shapesAndSizes);
BENCHMARK(BM_Stroke_QPainter)->Apply(shapesAndSizes);
#ifdef KREL_BENCH_CAIRO
void BM_Fill_Cairo(benchmark::State& s) { cairo(s, false); }
void BM_Stroke_Cairo(benchmark::State& s) { cairo(s, true); }
BENCHMARK(BM_Fill_Cairo)->Apply(shapesAndSizes);
BENCHMARK(BM_Stroke_Cairo)->Apply(shapesAndSizes);
#endif

// Many small axis-aligned rectangles at random sub-pixel positions, one
// render (or one peer call) each: what a render costs before its pixels.
// Argument: the side in pixels; 2000 rectangles per iteration.
constexpr int Scattered = 2000;

std::vector<point_d> scatteredCorners(double side)
{
    std::vector<point_d> out;
    std::uint32_t seed = 12345u;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < Scattered; ++i)
        out.emplace_back(next() * (Side - side), next() * (Side - side));
    return out;
}

// The unit square painted with `material`, rendered at each spot.
void oursScattered(benchmark::State& state, const Material& material)
{
    const double side = double(state.range(0));
    Graphic g = toGraphic(makeShape(0));
    g.material = material;
    const std::vector<point_d> corners = scatteredCorners(side);
    std::vector<unsigned char> pixels(std::size_t(Side) * Side * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), Side, Side, Side * 4);
    GraphicRenderer r;
    // The unit square's centre is the origin.
    const trans_affine scale = trans_affine::scaling(side);
    for (auto _ : state) {
        for (const point_d& c : corners)
            r.render_pre(rows, &g, scale * trans_affine::translation(c.x + side / 2, c.y + side / 2), bounds_d());
        benchmark::ClobberMemory();
    }
}

void painterScattered(benchmark::State& state, const QBrush& brush)
{
    const double side = double(state.range(0));
    const std::vector<point_d> corners = scatteredCorners(side);
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (auto _ : state) {
        for (const point_d& c : corners)
            painter.fillRect(QRectF(c.x, c.y, side, side), brush);
        benchmark::ClobberMemory();
    }
}

void BM_FillScattered_Ours(benchmark::State& state)
{
    Graphic g;
    paint(g, false);
    oursScattered(state, g.material);
}

void BM_FillScattered_QPainter(benchmark::State& state)
{
    painterScattered(state, QBrush(QColor::fromRgbF(0.8, 0.1, 0.1, 0.8)));
}
BENCHMARK(BM_FillScattered_Ours)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillScattered_QPainter)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

#ifdef KREL_BENCH_CAIRO
void BM_FillScattered_Cairo(benchmark::State& state)
{
    const double side = double(state.range(0));
    const std::vector<point_d> corners = scatteredCorners(side);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 0.8);
    for (auto _ : state) {
        for (const point_d& c : corners) {
            cairo_rectangle(cr, c.x, c.y, side, side);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FillScattered_Cairo)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
#endif

// The same rectangles, each filled with a three-stop linear gradient
// running across it from left to right: the per-render set-up of a paint
// that has a colour table.
const double GradientStops[3][4] = {{0.0, 0.9, 0.1, 0.1}, {0.5, 0.9, 0.9, 0.2}, {1.0, 0.1, 0.1, 0.9}};

void BM_GradientScattered_Ours(benchmark::State& state)
{
    const auto stop = [](int i) { return Color(GradientStops[i][1], GradientStops[i][2], GradientStops[i][3], 0, 1); };
    Gradient gradient(stop(0), stop(2));
    gradient.addColor(stop(1), GradientStops[1][0], 0.5);
    Material m;
    m.setFillGradient(gradient);
    m.setFill(GradientFill);
    m.setStrokeFill(NoFill);
    oursScattered(state, m);
}

void BM_GradientScattered_QPainter(benchmark::State& state)
{
    QLinearGradient gradient(0, 0.5, 1, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    for (const auto& s : GradientStops)
        gradient.setColorAt(s[0], QColor::fromRgbF(s[1], s[2], s[3]));
    painterScattered(state, QBrush(gradient));
}
BENCHMARK(BM_GradientScattered_Ours)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientScattered_QPainter)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

#ifdef KREL_BENCH_CAIRO
void BM_GradientScattered_Cairo(benchmark::State& state)
{
    const double side = double(state.range(0));
    const std::vector<point_d> corners = scatteredCorners(side);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 1, 0);
    for (const auto& s : GradientStops)
        cairo_pattern_add_color_stop_rgb(pattern, s[0], s[1], s[2], s[3]);
    for (auto _ : state) {
        for (const point_d& c : corners) {
            // Pattern space is the unit square laid over the rectangle.
            cairo_matrix_t m;
            cairo_matrix_init(&m, 1.0 / side, 0, 0, 1.0 / side, -c.x / side, -c.y / side);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, c.x, c.y, side, side);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_GradientScattered_Cairo)->ArgName("px")->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
#endif

// The same scattered placement for any shape, filled or stroked: 2000 renders
// per iteration, each at its own sub-pixel position, so no render lands on
// whole pixels by chance and the fixed cost of a render shows beside the
// peers' per-call cost. Arguments: stroke (0 fill, 1 stroke), shape, size.
void scatteredArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"stroke", "shape", "px"});
    for (int kind : {0, 3})
        for (int size : {8, 32})
            b->Args({1, kind, size});
    for (int size : {8, 32})
        b->Args({0, 1, size});
    b->Unit(benchmark::kMillisecond);
}

trans_affine scatteredPlacement(int kind, double size, const point_d& corner)
{
    trans_affine m = trans_affine::scaling(size);
    if (kind == 1)
        m = m * trans_affine::rotation(0.5);
    return m * trans_affine::translation(corner.x + size / 2, corner.y + size / 2);
}

std::vector<trans_affine> scatteredPlacements(const benchmark::State& state)
{
    const int kind = int(state.range(1));
    const double size = double(state.range(2));
    std::vector<trans_affine> placements;
    for (const point_d& c : scatteredCorners(size))
        placements.push_back(scatteredPlacement(kind, size, c));
    return placements;
}
void BM_Scattered_Ours(benchmark::State& s) { oursAt(s, s.range(0) != 0, int(s.range(1)), scatteredPlacements(s)); }
void BM_Scattered_QPainter(benchmark::State& s)
{
    qpainterAt(s, s.range(0) != 0, int(s.range(1)), scatteredPlacements(s));
}
BENCHMARK(BM_Scattered_Ours)->Apply(scatteredArgs);
BENCHMARK(BM_Scattered_QPainter)->Apply(scatteredArgs);

#ifdef KREL_BENCH_CAIRO
void BM_Scattered_Cairo(benchmark::State& s) { cairoAt(s, s.range(0) != 0, int(s.range(1)), scatteredPlacements(s)); }
BENCHMARK(BM_Scattered_Cairo)->Apply(scatteredArgs);
#endif

// Many small filled and stroked ellipses, as a clone of an ellipse layer
// draws them: 2000 at scattered sub-pixel positions, each filled and then
// stroked 1.5 pixels wide (mitred), one render (or one peer fill and stroke)
// each. Argument: the diameter in tenths of a pixel, from a shape below a
// pixel, where the stroke is most of what shows, to 150 pixels, where the
// pixels are most of the cost.
constexpr double EllipseStroke = 1.5;

std::vector<trans_affine> ellipsePlacements(const benchmark::State& state)
{
    const double size = double(state.range(0)) / 10.0;
    std::vector<trans_affine> placements;
    for (const point_d& c : scatteredCorners(size + 4.0))
        placements.push_back(trans_affine::scaling(size) * trans_affine::translation(c.x + 2.0 + size / 2, c.y + 2.0 + size / 2));
    return placements;
}

Material ellipseMaterial()
{
    Material m;
    m.setFillColor(Color(0.8, 0.1, 0.1, 0.0, 0.8));
    m.setFill(ColorFill);
    m.setStrokeColor(Color(0.1, 0.2, 0.8, 0.0, 1.0));
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(EllipseStroke);
    s.setOuterJoin(Stroke::OuterJoinMiter);
    m.setStroke(s);
    return m;
}

void BM_Ellipses_Ours(benchmark::State& state)
{
    Graphic g = toGraphic(makeShape(4));
    g.material = ellipseMaterial();
    oursAt(state, g, ellipsePlacements(state));
}

void BM_Ellipses_QPainter(benchmark::State& state)
{
    const Shape shape = makeShape(4);
    std::vector<QPainterPath> paths;
    for (const trans_affine& m : ellipsePlacements(state))
        paths.push_back(toPainterPath(shape, m));
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen(QColor::fromRgbF(0.1, 0.2, 0.8), EllipseStroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QBrush brush(QColor::fromRgbF(0.8, 0.1, 0.1, 0.8));
    for (auto _ : state) {
        for (const QPainterPath& path : paths) {
            painter.fillPath(path, brush);
            painter.strokePath(path, pen);
        }
        benchmark::ClobberMemory();
    }
}

void ellipseSizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("tenths");
    for (int tenths : {5, 30, 80, 320, 1500})
        b->Arg(tenths);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Ellipses_Ours)->Apply(ellipseSizes);
BENCHMARK(BM_Ellipses_QPainter)->Apply(ellipseSizes);

#ifdef KREL_BENCH_CAIRO
void BM_Ellipses_Cairo(benchmark::State& state)
{
    const Shape shape = makeShape(4);
    const std::vector<trans_affine> placements = ellipsePlacements(state);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Side, Side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, EllipseStroke);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (auto _ : state) {
        for (const trans_affine& m : placements) {
            const point_d p = m.map(shape.start);
            cairo_move_to(cr, p.x, p.y);
            for (const Piece& piece : shape.pieces) {
                const point_d a = m.map(piece.c1);
                const point_d b = m.map(piece.c2);
                const point_d to = m.map(piece.to);
                cairo_curve_to(cr, a.x, a.y, b.x, b.y, to.x, to.y);
            }
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 0.8);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_Ellipses_Cairo)->Apply(ellipseSizes);
#endif

// One graphic of 100,000 child ellipses (a clone's output: one ellipse
// copied with its own placement each), drawn whole through the renderer
// into a thumbnail of 100 x 100 pixels (each ellipse 0.375 pixels across,
// stroked a tenth of a pixel wide) or a view of 1600 x 1000 (6 pixels each,
// stroked 1.5 pixels wide). Argument: the target's width.
constexpr int CloneColumns = 400;
constexpr int CloneRows = 250;

Graphic cloneGraphic()
{
    // The ellipse is drawn at its size, 6 units across, and each copy only
    // moved, so that its stroke keeps its 1.5 units wherever it goes.
    Shape shape = makeShape(4);
    const auto grow = [](point_d& p) { p = point_d(6.0 * p.x, 6.0 * p.y); };
    grow(shape.start);
    for (Piece& piece : shape.pieces) {
        grow(piece.c1);
        grow(piece.c2);
        grow(piece.to);
    }
    Graphic ellipse = toGraphic(shape);
    ellipse.material = ellipseMaterial();
    Graphic root;
    // The children inherit nothing: each has its own material.
    for (int row = 0; row < CloneRows; ++row)
        for (int column = 0; column < CloneColumns; ++column)
            root.addChild(ellipse, trans_affine::translation(4.0 * column + 2.0, 4.0 * row + 2.0));

    return root;
}

void BM_CloneChildren_Ours(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = width == 100 ? 100 : 1000;
    Graphic root = cloneGraphic();
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), unsigned(width), unsigned(height), width * 4);
    const trans_affine fit = trans_affine::scaling(double(width) / (4.0 * CloneColumns));
    // As the program draws them: strokes scale with the drawing, the view
    // draws premultiplied at a gamma of 1.3 and the layer thumbnail straight.
    GraphicRenderer r;
    r.setScaleStrokes(true);
    const bool thumbnail = width == 100;
    if (!thumbnail)
        r.setGamma(1.3);
    for (auto _ : state) {
        if (thumbnail)
            r.render(rows, &root, fit, bounds_d());
        else
            r.render_pre(rows, &root, fit, bounds_d());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CloneChildren_Ours)->ArgName("width")->Arg(100)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace bench_render
