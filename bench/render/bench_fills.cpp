// Gradient and pattern paint over a whole 1024x1024 premultiplied RGBA8
// buffer with our renderer, QPainter and (when built with it) Cairo.
// Gradient argument: 0 linear, 1 radial. The pattern is a 64x64 tile
// turned by 30 degrees and repeated.

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#ifdef KREL_BENCH_CAIRO
#include <cairo.h>
#endif

#include <cmath>
#include <vector>

using namespace krel;

namespace bench_fills {

// Used both as the graphic's side in its own units and as the buffer's side in pixels. Ours
// renders with a default transform, so changing one use without the other would leave part of the
// buffer unpainted or clip the square.
constexpr int FillSide = 1024;
constexpr double TileAngle = M_PI / 6.0;

Graphic square()
{
    // Spans name their points by index, so the points must be added in the order of p. The (i + 1)
    // % 4 closes the outline: span 3 runs from point 3 back to point 0.
    Graphic g;
    const point_d p[4] = {point_d(0, 0), point_d(FillSide, 0), point_d(FillSide, FillSide), point_d(0, FillSide)};
    for (const point_d& q : p)
        g.addPoint(q);
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < 4; ++i)
        spans.emplace_back(i, i, (i + 1) % 4, p[i], p[(i + 1) % 4]);
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    g.inheritFillTransform = false; // the default placement over the bounds
    return g;
}

Gradient threeStops(int type)
{
    // The constructor takes the two end colours and addColor puts yellow halfway. These stops must
    // stay equal to those in the QPainter and Cairo rows, or the rows paint different pictures.
    // The type is the benchmark argument passed on as it is.
    Gradient g(Color(0.9, 0.1, 0.1, 0.0, 1.0), Color(0.1, 0.1, 0.9, 0.0, 1.0));
    g.addColor(Color(0.9, 0.9, 0.2, 0.0, 1.0), 0.5, 0.5);
    g.type = type;
    return g;
}

QImage tileImage()
{
    QImage tile(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Red and green rise by 4 a pixel, from 0 to 252. Blue wraps: at x = 40, y = 0 it is 320 & 255
    // = 64. Alpha is 255, so straight and premultiplied values are the same.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            tile.setPixel(x, y, qRgba((x * 4) & 255, (y * 4) & 255, ((x ^ y) * 8) & 255, 255));
    return tile;
}

void BM_GradientFill_Ours(benchmark::State& state)
{
    Graphic g = square();
    Material m;
    m.setFillGradient(threeStops(int(state.range(0))));
    m.setFill(GradientFill);
    // With no stroke, the loop times the fill alone.
    m.setStrokeFill(NoFill);
    g.material = m;
    std::vector<unsigned char> pixels(std::size_t(FillSide) * FillSide * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), FillSide, FillSide, FillSide * 4);
    GraphicRenderer r;
    for (auto _ : state) {
        r.render_pre(rows, &g, trans_affine(), bounds_d());
        // Makes the compiler treat the pixels as read, so the painting can't be dropped as unused
        // work.
        benchmark::ClobberMemory();
    }
}

void BM_GradientFill_QPainter(benchmark::State& state)
{
    QImage image(FillSide, FillSide, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone starts with uninitialised pixels.
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QGradientStops stops {{0.0, QColor::fromRgbF(0.9, 0.1, 0.1)},
                          {0.5, QColor::fromRgbF(0.9, 0.9, 0.2)},
                          {1.0, QColor::fromRgbF(0.1, 0.1, 0.9)}};
    QBrush brush;
    if (state.range(0) == 0) {
        // Both ends lie at y = 512, so the colour changes along x only.
        QLinearGradient lg(0, FillSide / 2.0, FillSide, FillSide / 2.0);
        lg.setStops(stops);
        brush = QBrush(lg);
    } else {
        // The circle touches the square's edges. A corner is about 724 from the centre, past the
        // radius of 512, and takes the last stop's colour under the default pad spread.
        QRadialGradient rg(FillSide / 2.0, FillSide / 2.0, FillSide / 2.0);
        rg.setStops(stops);
        brush = QBrush(rg);
    }
    for (auto _ : state) {
        painter.fillRect(QRectF(0, 0, FillSide, FillSide), brush);
        benchmark::ClobberMemory();
    }
}

void BM_PatternFill_Ours(benchmark::State& state)
{
    Graphic g = square();
    Pattern p;
    p.setRaster(Raster(tileImage(), true));
    p.setScaleMode(Pattern::Texture);
    p.setTransform(trans_affine::rotation(TileAngle));
    Material m;
    m.setFillPattern(p);
    m.setFill(PatternFill);
    m.setStrokeFill(NoFill);
    g.material = m;
    std::vector<unsigned char> pixels(std::size_t(FillSide) * FillSide * 4, 0);
    row_accessor<unsigned char> rows(pixels.data(), FillSide, FillSide, FillSide * 4);
    GraphicRenderer r;
    for (auto _ : state) {
        r.render_pre(rows, &g, trans_affine(), bounds_d());
        benchmark::ClobberMemory();
    }
}

void BM_PatternFill_QPainter(benchmark::State& state)
{
    QImage image(FillSide, FillSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Bilinear sampling, as the Cairo row asks for with its filter. Without it a turned tile is
    // sampled by nearest pixel, which is cheaper work.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QBrush brush(tileImage());
    brush.setTransform(QTransform().rotateRadians(TileAngle));
    for (auto _ : state) {
        painter.fillRect(QRectF(0, 0, FillSide, FillSide), brush);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_GradientFill_Ours)->ArgName("radial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientFill_QPainter)->ArgName("radial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternFill_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternFill_QPainter)->Unit(benchmark::kMillisecond);

#ifdef KREL_BENCH_CAIRO
void BM_GradientFill_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FillSide, FillSide);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = state.range(0) == 0
        ? cairo_pattern_create_linear(0, FillSide / 2.0, FillSide, FillSide / 2.0)
        : cairo_pattern_create_radial(FillSide / 2.0, FillSide / 2.0, 0, FillSide / 2.0, FillSide / 2.0,
                                      FillSide / 2.0);
    cairo_pattern_add_color_stop_rgb(pattern, 0.0, 0.9, 0.1, 0.1);
    cairo_pattern_add_color_stop_rgb(pattern, 0.5, 0.9, 0.9, 0.2);
    cairo_pattern_add_color_stop_rgb(pattern, 1.0, 0.1, 0.1, 0.9);
    for (auto _ : state) {
        // cairo_fill clears the current path, so each iteration has to add the rectangle again.
        cairo_rectangle(cr, 0, 0, FillSide, FillSide);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        // Finishes any pending drawing inside the timed loop.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_PatternFill_Cairo(benchmark::State& state)
{
    QImage tile = tileImage();
    // Cairo draws from the image's own memory without copying it, so tile must outlive
    // tileSurface. Both formats hold premultiplied 32-bit ARGB in native byte order.
    cairo_surface_t* tileSurface = cairo_image_surface_create_for_data(tile.bits(), CAIRO_FORMAT_ARGB32, 64, 64,
                                                                       int(tile.bytesPerLine()));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tileSurface);
    // A surface pattern doesn't repeat by default: outside the one 64x64 tile it would be
    // transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m;
    // Cairo's pattern matrix maps user space to pattern space, the inverse of a Qt brush
    // transform, hence the negated angle for the same turn.
    cairo_matrix_init_rotate(&m, -TileAngle);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FillSide, FillSide);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        cairo_rectangle(cr, 0, 0, FillSide, FillSide);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tileSurface);
}

BENCHMARK(BM_GradientFill_Cairo)->ArgName("radial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternFill_Cairo)->Unit(benchmark::kMillisecond);
#endif

} // namespace bench_fills
