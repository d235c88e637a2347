// The closed-form fill of axis-aligned rectangles against the scanline
// rasteriser it stands in for: random fractional edges, both windings,
// every start vertex, clip boxes cutting the rectangle, gamma tables,
// filling rules and pixel kinds, byte for byte; and through the renderer
// against the same rectangle with one more vertex on an edge, which takes
// the rasteriser.

#include "kernel/geometry/vertex_path.h"
#include "kernel/render/axis_rect_fill.h"
#include "kernel/render/render_types.h"
#include "kernel/render/row_copy.h"
#include "tests/kernel/render/render_fixtures.h"

#include <agg_gamma_functions.h>
#include <agg_renderer_scanline.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace krel::test {
namespace axis_rect_fill_test {

using render_detail::AxisRect;
using render_detail::axisAlignedRectangle;
using render_detail::fillAxisRect;

// A coordinate on a grid of 1/1024 px now and then, so that edges land on
// pixel and subpixel boundaries as well as between them.
double randomCoordinate(std::mt19937& rng, double lo, double hi)
{
    std::uniform_real_distribution<double> d(lo, hi);
    const double v = d(rng);
    switch (rng() % 4) {
    case 0: return std::round(v);
    case 1: return std::round(v * 256.0) / 256.0;
    case 2: return std::round(v * 1024.0) / 1024.0;
    default: return v;
    }
}

struct Corners {
    double x1, y1, x2, y2;
};

// The rectangle's outline from a random corner in a random direction,
// closed by a repeated start, a close command or both.
VertexPath outline(std::mt19937& rng, const Corners& c)
{
    const double xs[4] = {c.x1, c.x2, c.x2, c.x1};
    const double ys[4] = {c.y1, c.y1, c.y2, c.y2};
    const int start = int(rng() % 4);
    const int step = rng() % 2 ? 1 : 3;
    VertexPath p;
    for (int i = 0; i < 4; ++i) {
        const int k = (start + i * step) % 4;
        if (i == 0)
            p.move_to(xs[k], ys[k]);
        else
            p.line_to(xs[k], ys[k]);
    }
    const unsigned closing = rng() % 3;
    if (closing != 1)
        p.line_to(xs[start], ys[start]);
    if (closing != 0)
        p.close_polygon();
    return p;
}

template <class Kind>
void compareWithRasteriser(std::mt19937& rng)
{
    using color_type = typename Kind::color_type;
    constexpr unsigned W = 37;
    constexpr unsigned H = 29;
    Buffer fast(W, H, sizeof(typename color_type::value_type));
    for (auto& b : fast.bytes)
        b = std::uint8_t(rng() % 3 == 0 ? 0 : rng());
    Buffer slow(W, H, sizeof(typename color_type::value_type));
    slow.bytes = fast.bytes;

    Corners c {randomCoordinate(rng, -8, W + 8), randomCoordinate(rng, -8, H + 8), 0, 0};
    c.x2 = rng() % 8 == 0 ? c.x1 : randomCoordinate(rng, -8, W + 8);
    c.y2 = rng() % 8 == 0 ? c.y1 : randomCoordinate(rng, -8, H + 8);
    VertexPath path = outline(rng, c);

    // The pipeline's clip: the caller's box cut to the buffer plus one.
    const double cx1 = std::max(0.0, randomCoordinate(rng, -4, W / 2.0));
    const double cy1 = std::max(0.0, randomCoordinate(rng, -4, H / 2.0));
    const double cx2 = std::min(double(W) + 1.0, randomCoordinate(rng, cx1 + 1, W + 4));
    const double cy2 = std::min(double(H) + 1.0, randomCoordinate(rng, cy1 + 1, H + 4));
    const double gammas[] = {0.5, 1.0, 0.8, 1.7, 3.0};
    const double gamma = gammas[rng() % 5];
    const bool evenOdd = rng() % 2;
    color_type color;
    color.r = typename color_type::value_type(rng());
    color.g = typename color_type::value_type(rng());
    color.b = typename color_type::value_type(rng());
    color.a = typename color_type::value_type(rng() % 3 == 0 ? unsigned(color_type::base_mask) : unsigned(rng()));

    typename Kind::pixfmt_type slowPix(slow.rows);
    typename Kind::renderer_base_type slowBase(slowPix);
    RasterizerDbl ras;
    ras.clip_box(cx1, cy1, cx2, cy2);
    ras.gamma(agg::gamma_power(gamma));
    ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    const agg::trans_affine identity;
    agg::conv_transform<VertexPath, const agg::trans_affine> mapped(path, identity);
    ras.add_path(mapped, 0);
    ScanlineU8 sl;
    agg::render_scanlines_aa_solid(ras, sl, slowBase, color);

    int table[RasterizerDbl::aa_scale];
    const agg::gamma_power f(gamma);
    for (int i = 0; i < RasterizerDbl::aa_scale; ++i)
        table[i] = int(agg::uround(f(double(i) / RasterizerDbl::aa_mask) * RasterizerDbl::aa_mask));
    AxisRect rect;
    ASSERT_TRUE(axisAlignedRectangle(path, agg::trans_affine(), rect));
    typename Kind::pixfmt_type fastPix(fast.rows);
    typename Kind::renderer_base_type fastBase(fastPix);
    render_detail::AxisRectScratch scratch;
    fillAxisRect(fastBase, rect, cx1, cy1, cx2, cy2, table, color, scratch);

    ASSERT_EQ(fast.bytes, slow.bytes) << "rect " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << " clip "
                                      << cx1 << "," << cy1 << " - " << cx2 << "," << cy2 << " gamma " << gamma;
}

TEST(AxisRectFill, MatchesTheRasteriserForEveryPixelKind)
{
    std::mt19937 rng(20261214u);
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        compareWithRasteriser<PixelKind8Pre>(rng);
        compareWithRasteriser<PixelKind8Plain>(rng);
        compareWithRasteriser<PixelKind16Pre>(rng);
        compareWithRasteriser<PixelKind16Plain>(rng);
        if (HasFatalFailure())
            return;
    }
}

TEST(AxisRectFill, RecognisesOnlyOneStraightAxisAlignedContour)
{
    AxisRect r;
    VertexPath rect;
    rect.move_to(1, 2);
    rect.line_to(5, 2);
    rect.line_to(5, 7);
    rect.line_to(1, 7);
    rect.close_polygon();
    EXPECT_TRUE(axisAlignedRectangle(rect, agg::trans_affine(), r));
    EXPECT_EQ(r.left, 1.0);
    EXPECT_EQ(r.right, 5.0);
    EXPECT_EQ(r.top, 2.0);
    EXPECT_EQ(r.bottom, 7.0);
    // Quarter turns and mirrors keep it a rectangle; other angles do not.
    EXPECT_TRUE(axisAlignedRectangle(rect, agg::trans_affine(0, 1, -1, 0, 3, 4), r));
    EXPECT_TRUE(axisAlignedRectangle(rect, agg::trans_affine(-2, 0, 0, 3, 3, 4), r));
    EXPECT_FALSE(axisAlignedRectangle(rect, agg::trans_affine_rotation(0.3), r));
    EXPECT_FALSE(axisAlignedRectangle(rect, agg::trans_affine_skewing(0.2, 0.0), r));

    VertexPath curve;
    curve.move_to(1, 2);
    curve.line_to(5, 2);
    curve.curve4(6, 3, 6, 6, 5, 7);
    curve.line_to(1, 7);
    EXPECT_FALSE(axisAlignedRectangle(curve, agg::trans_affine(), r));

    VertexPath two = rect;
    two.move_to(10, 10);
    two.line_to(12, 10);
    two.line_to(12, 12);
    two.line_to(10, 12);
    EXPECT_FALSE(axisAlignedRectangle(two, agg::trans_affine(), r));

    VertexPath five;
    five.move_to(1, 2);
    five.line_to(3, 2);
    five.line_to(5, 2);
    five.line_to(5, 7);
    five.line_to(1, 7);
    EXPECT_FALSE(axisAlignedRectangle(five, agg::trans_affine(), r));

    VertexPath open;
    open.move_to(1, 2);
    open.line_to(5, 2);
    open.line_to(5, 7);
    EXPECT_FALSE(axisAlignedRectangle(open, agg::trans_affine(), r));
}

// A transform that keeps the axes: scale (either sign), optionally a
// quarter turn, then a fractional shift.
trans_affine axisTransform(std::mt19937& rng)
{
    std::uniform_real_distribution<double> s(0.3, 3.0);
    const double sx = (rng() % 2 ? 1 : -1) * s(rng);
    const double sy = (rng() % 2 ? 1 : -1) * s(rng);
    std::uniform_real_distribution<double> t(-5.0, 40.0);
    trans_affine m = trans_affine::scaling(sx, sy);
    if (rng() % 2)
        m = m * trans_affine(agg::trans_affine(0, 1, -1, 0, 0, 0));
    return m * trans_affine::translation(t(rng), t(rng));
}

TEST(AxisRectFill, RendererGivesTheSamePixelsAsTheRasteriser)
{
    std::mt19937 rng(77u);
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        const double x1 = randomCoordinate(rng, -6, 12);
        const double y1 = randomCoordinate(rng, -6, 12);
        const double x2 = x1 + randomCoordinate(rng, 0.01, 14);
        const double y2 = y1 + randomCoordinate(rng, 0.01, 14);
        // The extra vertex lies on the first edge: mapped by an axis
        // transform it stays exactly on the edge line, adds no coverage,
        // and keeps the outline off the closed-form route.
        Graphic fast = rectangle(x1, y1, x2, y2);
        Graphic slow = polygon({point_d(x1, y1), point_d((x1 + x2) / 2, y1), point_d(x2, y1), point_d(x2, y2),
                                point_d(x1, y2)});
        const Color c = rgb(double(rng() % 256) / 255, double(rng() % 256) / 255, double(rng() % 256) / 255,
                            rng() % 2 ? 1.0 : double(rng() % 256) / 255);
        paintFill(fast, c);
        paintFill(slow, c);
        const trans_affine m = axisTransform(rng);
        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer a(33, 31, depth);
        for (auto& b : a.bytes)
            b = std::uint8_t(rng());
        Buffer b(33, 31, depth);
        b.bytes = a.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        const double gammas[] = {0.5, 1.0, 2.2};
        r.setGamma(gammas[rng() % 3]);
        bounds_d clip;
        if (rng() % 2)
            clip = bounds_d(double(rng() % 10), double(rng() % 10), 12.0 + rng() % 30, 12.0 + rng() % 30);
        const bool pre = rng() % 2;
        if (pre) {
            r.render_pre(a.rows, &fast, m, clip);
            r.render_pre(b.rows, &slow, m, clip);
        } else {
            r.render(a.rows, &fast, m, clip);
            r.render(b.rows, &slow, m, clip);
        }
        ASSERT_EQ(a.bytes, b.bytes) << "rect " << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

// Gradients over axis-aligned rectangles take the closed-form coverage too,
// and a gradient that does not change down the rows copies its opaque rows:
// the same pixels as the rectangle with an extra vertex, which takes the
// rasteriser, for linear and radial shapes, spreads, turned and axis fill
// transforms, opaque and translucent stops and dithering.
// Both graphics filled with the gradient and not stroked.
void fillWithGradient(const Gradient& gradient, Graphic& a, Graphic& b)
{
    Material material;
    material.setFillGradient(gradient);
    material.setFill(GradientFill);
    material.setStrokeFill(NoFill);
    a.material = material;
    b.material = material;
}

TEST(AxisRectFill, GradientsGiveTheSamePixelsAsTheRasteriser)
{
    std::mt19937 rng(1612u);
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        const double x1 = randomCoordinate(rng, -6, 12);
        const double y1 = randomCoordinate(rng, -6, 12);
        const double x2 = x1 + randomCoordinate(rng, 0.01, 30);
        const double y2 = y1 + randomCoordinate(rng, 0.01, 30);
        Graphic fast = rectangle(x1, y1, x2, y2);
        Graphic slow = polygon({point_d(x1, y1), point_d((x1 + x2) / 2, y1), point_d(x2, y1), point_d(x2, y2),
                                point_d(x1, y2)});
        const auto channel = [&]() { return double(rng() % 256) / 255; };
        Gradient gradient(rgb(channel(), channel(), channel(), rng() % 3 ? 1.0 : channel()),
                          rgb(channel(), channel(), channel(), rng() % 3 ? 1.0 : channel()));
        if (rng() % 2)
            gradient.addColor(rgb(channel(), channel(), channel()), 0.3 + 0.4 * channel(), 0.5);
        const int types[] = {Gradient::Linear, Gradient::Linear, Gradient::Radial, Gradient::AlongStroke};
        gradient.type = types[rng() % 4];
        gradient.overshoot = int(rng() % 3);
        gradient.steps = rng() % 2 ? 512 : int(3 + rng() % 64);
        gradient.dither = rng() % 5 == 0;
        fillWithGradient(gradient, fast, slow);
        // The default placement over the bounds, or a turned or scaled one.
        trans_affine placement;
        switch (rng() % 3) {
        case 0: break;
        case 1: placement = trans_affine::scaling(x2 - x1 + 3, 7) * trans_affine::translation(x1 - 1, y1); break;
        default: placement = trans_affine::scaling(20) * trans_affine::rotation(0.4) * trans_affine::translation(2, 3);
        }
        for (Graphic* g : {&fast, &slow}) {
            g->inheritFillTransform = false;
            g->setFillTransform(placement);
        }
        const trans_affine m = axisTransform(rng);
        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer a(33, 31, depth);
        for (auto& b : a.bytes)
            b = std::uint8_t(rng());
        Buffer b(33, 31, depth);
        b.bytes = a.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        const double gammas[] = {0.5, 1.0, 2.2};
        r.setGamma(gammas[rng() % 3]);
        bounds_d clip;
        if (rng() % 2)
            clip = bounds_d(double(rng() % 10), double(rng() % 10), 12.0 + rng() % 30, 12.0 + rng() % 30);
        const bool pre = rng() % 2;
        const unsigned seed = unsigned(rng());
        const auto draw = [&](Buffer& target, Graphic& g) {
            // Dithering draws from the C generator: both renders start it
            // alike.
            std::srand(seed);
            renderInto(r, target, g, m, clip, pre);
        };
        draw(a, fast);
        draw(b, slow);
        ASSERT_EQ(a.bytes, b.bytes) << "rect " << x1 << "," << y1 << " - " << x2 << "," << y2 << " type "
                                    << gradient.type;
    }
}

// A row copied down on every route the processor has gives the bytes the
// library's copy gives, for lengths about the vector widths and every
// alignment of either end; the bytes around the copy stay as they were.
TEST(AxisRectFill, RowCopyRoutesGiveTheLibrarysBytes)
{
    std::mt19937 rng(3301u);
    std::vector<unsigned char> from(4200);
    for (auto& b : from)
        b = static_cast<unsigned char>(rng());
    const std::size_t lengths[] = {0, 1, 31, 32, 33, 255, 256, 257, 287, 383, 384, 385, 1000, 4096};
    for (const int route : {0, 3}) {
        render_detail::forcePixelRowCopyRoute(route);
        for (const std::size_t n : lengths) {
            for (unsigned shift = 0; shift < 40; shift += 13) {
                std::vector<unsigned char> got(4200 + 64);
                for (auto& b : got)
                    b = static_cast<unsigned char>(rng());
                std::vector<unsigned char> want = got;
                std::memcpy(want.data() + 7 + shift, from.data() + shift / 2, n);
                render_detail::copyPixelRow(got.data() + 7 + shift, from.data() + shift / 2, n);
                ASSERT_EQ(got, want) << "route " << route << " length " << n << " shift " << shift;
            }
        }
    }
    render_detail::forcePixelRowCopyRoute(-1);
}

// Gradient rows wide enough for the vector copy: the pixels the rasteriser
// gives, and the same on the library's copy, for opaque linear gradients
// over rectangles with whole-pixel or fractional sides, clipped or not,
// in both pixel kinds.
TEST(AxisRectFill, WideGradientRowsCopyTheRasterisersPixels)
{
    std::mt19937 rng(7705u);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // Rows are copied only where every pixel of the run is wholly
        // covered: whole-pixel sides most of the time.
        const bool whole = rng() % 4 != 0;
        const double x1 = whole ? double(int(rng() % 46) - 6) : randomCoordinate(rng, -6, 40);
        const double y1 = randomCoordinate(rng, -6, 8);
        const double x2 = x1 + (whole ? double(100 + rng() % 140) : randomCoordinate(rng, 100, 240));
        const double y2 = y1 + randomCoordinate(rng, 3, 20);
        Graphic fast = rectangle(x1, y1, x2, y2);
        Graphic slow = polygon({point_d(x1, y1), point_d((x1 + x2) / 2, y1), point_d(x2, y1), point_d(x2, y2),
                                point_d(x1, y2)});
        const auto channel = [&]() { return double(rng() % 256) / 255; };
        Gradient gradient(rgb(channel(), channel(), channel()), rgb(channel(), channel(), channel()));
        if (rng() % 2)
            gradient.addColor(rgb(channel(), channel(), channel()), 0.3 + 0.4 * channel(), 0.5);
        gradient.type = Gradient::Linear;
        gradient.overshoot = int(rng() % 3);
        fillWithGradient(gradient, fast, slow);
        for (Graphic* g : {&fast, &slow})
            g->inheritFillTransform = false;
        const trans_affine m = rng() % 2 ? trans_affine() : trans_affine::translation(0.25, -0.5);
        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer a(220, 24, depth);
        for (auto& b : a.bytes)
            b = std::uint8_t(rng());
        Buffer b(220, 24, depth);
        b.bytes = a.bytes;
        Buffer c(220, 24, depth);
        c.bytes = a.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        bounds_d clip;
        if (rng() % 2)
            clip = bounds_d(double(rng() % 10), double(rng() % 4), 150.0 + rng() % 70, 12.0 + rng() % 12);
        const bool pre = rng() % 2;
        renderInto(r, a, fast, m, clip, pre);
        renderInto(r, b, slow, m, clip, pre);
        render_detail::forcePixelRowCopyRoute(0);
        renderInto(r, c, fast, m, clip, pre);
        render_detail::forcePixelRowCopyRoute(-1);
        ASSERT_EQ(a.bytes, b.bytes) << "rect " << x1 << "," << y1 << " - " << x2 << "," << y2;
        ASSERT_EQ(a.bytes, c.bytes) << "rect " << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

} // namespace axis_rect_fill_test
} // namespace krel::test
