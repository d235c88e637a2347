// Strokes whose outlines are axis-aligned rectangles, drawn in closed form:
// sets of rectangles of either winding against the scanline rasteriser
// under the non-zero rule, the outlines the recogniser takes and refuses,
// and the renderer's strokes against the same strokes held to the
// rasteriser, byte for byte.

#include "kernel/geometry/vertex_path.h"
#include "kernel/render/axis_rect_fill.h"
#include "kernel/render/render_pipeline.h"
#include "kernel/render/render_types.h"
#include "kernel/render/stroke_pipelines.h"
#include "tests/kernel/render/render_fixtures.h"

#include <agg_gamma_functions.h>
#include <agg_renderer_scanline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace krel::test {
namespace axis_rect_stroke_test {

using render_detail::AxisRects;
using render_detail::axisAlignedRectangles;
using render_detail::fillAxisRectsNonZero;

// A coordinate on a grid of 1/256 px or whole pixels now and then, so that
// edges land on pixel and subpixel boundaries as well as between them.
double randomCoordinate(std::mt19937& rng, double lo, double hi)
{
    std::uniform_real_distribution<double> d(lo, hi);
    const double v = d(rng);
    switch (rng() % 3) {
    // Rounding can carry a value out of the range asked for: a draw of 0.3 between 0.01 and 16
    // comes back as 0, so a caller that adds it as a size can end up with a side of no length.
    case 0: return std::round(v);
    case 1: return std::round(v * 256.0) / 256.0;
    default: return v;
    }
}

// The flag only picks which neighbour of (x1, y1) comes next. The winding on the plane also
// depends on the order of the coordinates, since x2 < x1 alone turns it round. With ordered
// corners, as addPixelRing passes them, opposite flags do mean opposite windings.
void addRectangle(VertexPath& p, double x1, double y1, double x2, double y2, bool clockwise)
{
    p.move_to(x1, y1);
    if (clockwise) {
        p.line_to(x2, y1);
        p.line_to(x2, y2);
        p.line_to(x1, y2);
    } else {
        p.line_to(x1, y2);
        p.line_to(x2, y2);
        p.line_to(x2, y1);
    }
    p.close_polygon();
}

// Keeps what an outline generator hands out.
struct Collector {
    // Held by reference, so the path has to outlive the collector, and what it already holds stays
    // in front of what is added.
    VertexPath& path;
    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId)
    {
        double x = 0.0;
        double y = 0.0;
        // The source is read from its start, and each vertex goes in with its raw command, so
        // moves and closes survive for the recogniser to split contours on. The stop command ends
        // the loop and is not stored.
        source.rewind(pathId);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            path.vertices().add_vertex(x, y, cmd);
    }
};

// The outline the renderer's offset stroke gives the graphic under m.
VertexPath strokeOutline(Graphic& g, const trans_affine& m, double width, Stroke::StrokeOuterJoinType join)
{
    // The stroke object carries the thickness and join, while the shape is given half the width.
    // No cap is set here, so the outline stands for the renderer's stroke only as far as caps play
    // no part, as on a closed path.
    Stroke stroke;
    stroke.setThickness(width);
    stroke.setOuterJoin(join);
    adv_compound_shape_stroke shape(&g, nullptr, width / 2.0, m, 1.0);
    VertexPath outline;
    Collector collector {outline};
    addOffsetStrokesTo(collector, shape, stroke);
    return outline;
}

// A rectangle's stroke on whole pixels: an outer rectangle and one inside
// it (now and then touching its sides, or all of it) wound the other way,
// either first.
int addPixelRing(VertexPath& path, std::mt19937& rng, unsigned W, unsigned H)
{
    // Both ends are included, and hi must not be below lo. With W = 31 a left side lies in -4..27
    // and the right side up to 24 further on, so rings often hang over the buffer or the clip.
    const auto whole = [&](int lo, int hi) { return double(lo + int(rng() % unsigned(hi - lo + 1))); };
    const double x1 = whole(-4, int(W) - 4);
    const double y1 = whole(-4, int(H) - 4);
    const double x2 = x1 + whole(1, 24);
    const double y2 = y1 + whole(1, 24);
    // Moves each side in by 0 to 4 pixels, or leaves it touching in one draw of four. The clamps
    // keep a <= b: for 3..5 with a shift of 4, a stops at 5 and b is then held at 5, which leaves
    // no inner width.
    const auto inset = [&](double lo, double hi, double& a, double& b) {
        a = rng() % 4 == 0 ? lo : std::min(hi, lo + whole(0, 4));
        b = rng() % 4 == 0 ? hi : std::max(a, hi - whole(0, 4));
    };
    double ix1 = 0.0;
    double ix2 = 0.0;
    double iy1 = 0.0;
    double iy2 = 0.0;
    inset(x1, x2, ix1, ix2);
    inset(y1, y2, iy1, iy2);
    const bool outerClockwise = rng() % 2;
    const bool outerFirst = rng() % 2;
    if (outerFirst)
        addRectangle(path, x1, y1, x2, y2, outerClockwise);
    int count = outerFirst ? 1 : 0;
    // An inner rectangle without area is left out, because a contour that is only a line is
    // refused by the recogniser and the caller expects exactly as many rectangles as are counted
    // here.
    if (ix1 < ix2 && iy1 < iy2) {
        // Wound against the outer one, so the windings add up to 1 - 1 = 0 inside it and the
        // non-zero rule leaves a hole there, whichever of the two comes first.
        addRectangle(path, ix1, iy1, ix2, iy2, !outerClockwise);
        ++count;
    }
    if (!outerFirst) {
        addRectangle(path, x1, y1, x2, y2, outerClockwise);
        ++count;
    }
    return count;
}

// W x H pixels; wide buffers put the rectangles' edges more than 64 pixels
// apart.
template <class Kind, unsigned W = 31, unsigned H = 27>
void compareSetWithRasteriser(std::mt19937& rng, bool pixelRing = false)
{
    using color_type = typename Kind::color_type;
    Buffer fast(W, H, sizeof(typename color_type::value_type));
    // About a third of the bytes are zero, so blending also meets empty channels and zero alpha in
    // the old pixels. The second buffer must start as a copy, since translucent colours and
    // partial coverage let the old bytes show through.
    for (auto& b : fast.bytes)
        b = std::uint8_t(rng() % 3 == 0 ? 0 : rng());
    Buffer slow(W, H, sizeof(typename color_type::value_type));
    slow.bytes = fast.bytes;

    VertexPath path;
    // In ring mode the path is already filled by this call, and the loop below is skipped by its
    // condition. Otherwise a set has from 1 to Max rectangles, the most the recogniser is asked to
    // take.
    const int count = pixelRing ? addPixelRing(path, rng, W, H) : 1 + int(rng() % AxisRects::Max);
    for (int i = 0; !pixelRing && i < count; ++i) {
        const double x1 = randomCoordinate(rng, -6, W + 6);
        // Corners are drawn independently, so x2 may be less than x1 and y2 less than y1, and the
        // rectangles of a set may overlap, nest or lie partly outside the buffer.
        const double y1 = randomCoordinate(rng, -6, H + 6);
        // Now and then narrower than a subpixel.
        const double x2 = rng() % 10 == 0 ? x1 + 1.0 / 512 : randomCoordinate(rng, -6, W + 6);
        const double y2 = rng() % 10 == 0 ? y1 - 1.0 / 512 : randomCoordinate(rng, -6, H + 6);
        // A rectangle without area would make the recogniser refuse the path, so the draw is
        // repeated. Stepping i back cancels the loop's increment and keeps the number added equal
        // to count.
        if (x2 == x1 || y2 == y1) {
            --i;
            continue;
        }
        addRectangle(path, x1, y1, x2, y2, rng() % 2);
    }
    // Negative draws are pinned to 0 and the far sides stop one pixel past the buffer. The box
    // cannot be empty: the far side is drawn from at least cx1 + 1, and rounding moves it by half
    // a pixel at most.
    const double cx1 = std::max(0.0, randomCoordinate(rng, -4, W / 2.0));
    const double cy1 = std::max(0.0, randomCoordinate(rng, -4, H / 2.0));
    const double cx2 = std::min(double(W) + 1.0, randomCoordinate(rng, cx1 + 1, W + 4));
    const double cy2 = std::min(double(H) + 1.0, randomCoordinate(rng, cy1 + 1, H + 4));
    const double gammas[] = {0.5, 1.0, 1.7};
    const double gamma = gammas[rng() % 3];
    color_type color;
    color.r = typename color_type::value_type(rng());
    color.g = typename color_type::value_type(rng());
    color.b = typename color_type::value_type(rng());
    // Full alpha is forced in a third of the cases, because a random 16-bit alpha would hardly
    // ever hit it and opaque colours may be written by a different route from blended ones.
    color.a = typename color_type::value_type(rng() % 3 == 0 ? unsigned(color_type::base_mask) : unsigned(rng()));

    typename Kind::pixfmt_type slowPix(slow.rows);
    typename Kind::renderer_base_type slowBase(slowPix);
    RasterizerDbl ras;
    // Clip box before path: the rasteriser clips the edges as they are added, so a box set
    // afterwards would not apply to them.
    ras.clip_box(cx1, cy1, cx2, cy2);
    ras.gamma(agg::gamma_power(gamma));
    ras.filling_rule(agg::fill_non_zero);
    ras.add_path(path, 0);
    ScanlineU8 sl;
    agg::render_scanlines_aa_solid(ras, sl, slowBase, color);

    // The closed form takes gamma as a table, which has to be rounded just as the rasteriser
    // rounds its own or bytes would differ by one. With a mask of 255 and gamma 0.5, entry 64 is
    // sqrt(64 / 255) * 255 = 127.7, stored as 128.
    int table[RasterizerDbl::aa_scale];
    const agg::gamma_power f(gamma);
    for (int i = 0; i < RasterizerDbl::aa_scale; ++i)
        table[i] = int(agg::uround(f(double(i) / RasterizerDbl::aa_mask) * RasterizerDbl::aa_mask));
    AxisRects rects;
    ASSERT_TRUE(axisAlignedRectangles(path, rects));
    // Checked before drawing, so that a dropped or merged contour is reported as such and not as a
    // difference in pixels.
    ASSERT_EQ(rects.count, count);
    typename Kind::pixfmt_type fastPix(fast.rows);
    typename Kind::renderer_base_type fastBase(fastPix);
    render_detail::AxisRectScratch scratch;
    fillAxisRectsNonZero(fastBase, rects, cx1, cy1, cx2, cy2, table, color, scratch);

    ASSERT_EQ(fast.bytes, slow.bytes) << count << " rectangles, clip " << cx1 << "," << cy1 << " - " << cx2 << ","
                                      << cy2 << " gamma " << gamma;
}

TEST(AxisRectStroke, RectangleSetsMatchTheRasteriserForEveryPixelKind)
{
    std::mt19937 rng(20261216u);
    // One generator runs through all the trials and pixel kinds, so a trial named in a failure is
    // reached again only by running those before it.
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        compareSetWithRasteriser<PixelKind8Pre>(rng);
        compareSetWithRasteriser<PixelKind8Plain>(rng);
        compareSetWithRasteriser<PixelKind16Pre>(rng);
        compareSetWithRasteriser<PixelKind16Plain>(rng);
        // An ASSERT in the helper leaves only the helper, so the loop has to stop itself after a
        // failure.
        if (HasFatalFailure())
            return;
    }
}

// Rings on whole pixels, which are drawn without working out coverage,
// under clips on whole pixels and between them.
TEST(AxisRectStroke, PixelRingsMatchTheRasteriser)
{
    std::mt19937 rng(20261217u);
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        compareSetWithRasteriser<PixelKind8Pre>(rng, true);
        compareSetWithRasteriser<PixelKind8Plain>(rng, true);
        compareSetWithRasteriser<PixelKind16Pre>(rng, true);
        compareSetWithRasteriser<PixelKind16Plain>(rng, true);
        if (HasFatalFailure())
            return;
    }
}

// Sets spread over more than 64 pixels across and down.
TEST(AxisRectStroke, WideRectangleSetsMatchTheRasteriser)
{
    std::mt19937 rng(1612u);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        compareSetWithRasteriser<PixelKind8Pre, 150, 131>(rng);
        compareSetWithRasteriser<PixelKind16Plain, 97, 160>(rng);
        if (HasFatalFailure())
            return;
    }
}

TEST(AxisRectStroke, RecognisesContoursThatAreEachOneRectangle)
{
    struct Case {
        const char* name;
        std::vector<std::vector<point_d>> contours;
        int rectangles; // -1: refused
    };
    // Points along an edge, repeats and a spike that runs back on its own edge enclose nothing
    // extra and are accepted, unlike in the single-rectangle recogniser, which refuses a fifth
    // vertex on an edge. The last case is refused for its number alone, as each of its contours is
    // a rectangle by itself.
    const std::vector<Case> cases = {
        {"one rectangle", {{{1, 2}, {5, 2}, {5, 7}, {1, 7}}}, 1},
        {"ring", {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {{2, 2}, {2, 7}, {7, 7}, {7, 2}}}, 2},
        {"points along the edges and repeated",
         {{{1, 2}, {3, 2}, {3, 2}, {5, 2}, {5, 4}, {5, 7}, {1, 7}, {1, 5}, {1, 2}}},
         1},
        {"a spike back along an edge", {{{1, 2}, {5, 2}, {5, 9}, {5, 7}, {1, 7}}}, 1},
        {"an L", {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}}, -1},
        {"a slanted edge", {{{0, 0}, {4, 0}, {4.5, 3}, {0, 3}}}, -1},
        {"a triangle", {{{0, 0}, {4, 0}, {4, 3}}}, -1},
        {"a line there and back", {{{0, 0}, {4, 0}}}, -1},
        {"five rectangles",
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
          {{2, 0}, {3, 0}, {3, 1}, {2, 1}},
          {{4, 0}, {5, 0}, {5, 1}, {4, 1}},
          {{6, 0}, {7, 0}, {7, 1}, {6, 1}},
          {{8, 0}, {9, 0}, {9, 1}, {8, 1}}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexPath p;
        for (const auto& contour : c.contours) {
            p.move_to(contour[0].x, contour[0].y);
            for (std::size_t i = 1; i < contour.size(); ++i)
                p.line_to(contour[i].x, contour[i].y);
            p.close_polygon();
        }
        AxisRects rects;
        const bool taken = axisAlignedRectangles(p, rects);
        EXPECT_EQ(taken, c.rectangles >= 0);
        // The count is compared only when the path is taken; nothing is expected of rects after a
        // refusal.
        if (taken) {
            EXPECT_EQ(rects.count, c.rectangles);
        }
    }

    // The end points alone, (1, 2), (5, 2), (5, 7) and (1, 7), would make a rectangle, so it is
    // the curve between two of them that has to cause the refusal.
    VertexPath curve;
    curve.move_to(1, 2);
    curve.line_to(5, 2);
    curve.curve4(6, 3, 6, 6, 5, 7);
    curve.line_to(1, 7);
    AxisRects rects;
    EXPECT_FALSE(axisAlignedRectangles(curve, rects));
    // A NaN is unequal even to itself and false in any ordering, so it needs to be turned away
    // before edges are built from it.
    VertexPath notFinite;
    addRectangle(notFinite, 1, 2, std::nan(""), 7, true);
    EXPECT_FALSE(axisAlignedRectangles(notFinite, rects));
    // No contour at all counts as a refusal, not as a set of zero rectangles.
    VertexPath empty;
    EXPECT_FALSE(axisAlignedRectangles(empty, rects));
}

TEST(AxisRectStroke, TheMiteredStrokeOfAnAxisRectangleIsTwoRectangles)
{
    Graphic g = rectangle(10.25, 20.5, 60.75, 41.0);
    AxisRects rects;
    // The identity, a stretch with a mirror in y, and a quarter turn: each keeps edges on the
    // axes. Under the identity a width of 2 puts the outer left side at 9.25 and the inner one at
    // 11.25.
    for (const trans_affine& m : {trans_affine(), trans_affine::scaling(1.5, -2.0) * trans_affine::translation(3, 90),
                                  trans_affine(agg::trans_affine(0, 1, -1, 0, 80, 0))}) {
        VertexPath outline = strokeOutline(g, m, 2.0, Stroke::OuterJoinMiter);
        ASSERT_TRUE(axisAlignedRectangles(outline, rects));
        EXPECT_EQ(rects.count, 2);
        // The two contours must run opposite ways, or the non-zero rule would fill the middle of
        // the stroke.
        EXPECT_NE(rects.rects[0].leftEdgeDown, rects.rects[1].leftEdgeDown);
    }
    // Each of the next three breaks one condition: a turn slants the edges, round joins put arcs
    // at the corners, and bevels cut the corners off.
    VertexPath turned = strokeOutline(g, trans_affine::rotation(0.5), 2.0, Stroke::OuterJoinMiter);
    EXPECT_FALSE(axisAlignedRectangles(turned, rects));
    VertexPath rounded = strokeOutline(g, trans_affine(), 2.0, Stroke::OuterJoinRound);
    EXPECT_FALSE(axisAlignedRectangles(rounded, rects));
    VertexPath bevelled = strokeOutline(g, trans_affine(), 2.0, Stroke::OuterJoinBevel);
    EXPECT_FALSE(axisAlignedRectangles(bevelled, rects));
}

// Holds strokes to the rasteriser while it lives.
struct RasterisedStrokes {
    // The switch lies outside this object, and the destructor turns it off instead of restoring an
    // earlier state, so holders must not be nested: the inner one's end would release the outer
    // one too. Copying is barred for the same reason.
    RasterisedStrokes() { render_detail::rasteriseAllStrokes(true); }
    ~RasterisedStrokes() { render_detail::rasteriseAllStrokes(false); }
    RasterisedStrokes(const RasterisedStrokes&) = delete;
    RasterisedStrokes& operator=(const RasterisedStrokes&) = delete;
};

// A transform that keeps the axes: scale (either sign), optionally a
// quarter turn, then a fractional shift.
trans_affine axisTransform(std::mt19937& rng)
{
    std::uniform_real_distribution<double> s(0.3, 3.0);
    const double sx = (rng() % 2 ? 1 : -1) * s(rng);
    const double sy = (rng() % 2 ? 1 : -1) * s(rng);
    std::uniform_real_distribution<double> t(-5.0, 40.0);
    trans_affine m = trans_affine::scaling(sx, sy);
    // Sends (x, y) to (-y, x) with exact zeros. A rotation built from a computed sine and cosine
    // would leave tiny slants that take the edges off the axes.
    if (rng() % 2)
        m = m * trans_affine(agg::trans_affine(0, 1, -1, 0, 0, 0));
    return m * trans_affine::translation(t(rng), t(rng));
}

TEST(AxisRectStroke, RendererGivesTheSamePixelsAsTheRasteriser)
{
    std::mt19937 rng(1216u);
    // The miter is listed twice so that half the trials use the join that can give rectangles; the
    // others check that the remaining joins still match.
    const Stroke::StrokeOuterJoinType joins[] = {Stroke::OuterJoinMiter, Stroke::OuterJoinMiter,
                                                 Stroke::OuterJoinBevel, Stroke::OuterJoinRound};
    const Stroke::StrokeCapType caps[] = {Stroke::ButtCap, Stroke::SquareCap, Stroke::RoundCap};
    // Counts the outlines the recogniser takes. Without it the test would pass just as well if
    // none qualified and both renders went through the rasteriser.
    int closedForms = 0;
    for (int trial = 0; trial < 800; ++trial) {
        SCOPED_TRACE(trial);
        const double x1 = randomCoordinate(rng, -6, 14);
        const double y1 = randomCoordinate(rng, -6, 14);
        // Now and then a rectangle thinner than its stroke, or with no
        // width at all.
        const double x2 = rng() % 12 == 0 ? x1 : x1 + randomCoordinate(rng, 0.01, 16);
        const double y2 = y1 + randomCoordinate(rng, 0.01, 16);
        // From any corner, either way round; now and then left open.
        std::vector<point_d> corners = {point_d(x1, y1), point_d(x2, y1), point_d(x2, y2), point_d(x1, y2)};
        if (rng() % 2)
            std::reverse(corners.begin(), corners.end());
        std::rotate(corners.begin(), corners.begin() + rng() % 4, corners.end());
        Graphic g = polygon(corners, rng() % 6 != 0);
        Material material;
        material.setFill(NoFill);
        material.setStrokeFill(ColorFill);
        material.setStrokeColor(rgb(double(rng() % 256) / 255, double(rng() % 256) / 255,
                                    double(rng() % 256) / 255, rng() % 2 ? 1.0 : double(rng() % 256) / 255));
        Stroke stroke;
        stroke.setThickness(randomCoordinate(rng, 0.05, 7.0));
        stroke.setOuterJoin(joins[rng() % 4]);
        stroke.setCap(caps[rng() % 3]);
        material.setStroke(stroke);
        g.material = material;
        const trans_affine m = axisTransform(rng);
        const bool scaled = rng() % 2;
        double widthScale = 1.0;
        if (scaled) {
            double sy = 1.0;
            // The cast reaches the AGG member that measures a matrix's scale, as the derived class
            // uses the same name for building one. Only the x scale is used for the width; sy is
            // there because the call needs it.
            static_cast<const agg::trans_affine&>(m).scaling(&widthScale, &sy);
        }
        AxisRects rects;
        VertexPath outline = strokeOutline(g, m, stroke.thickness() * widthScale, stroke.outerJoin());
        // This outline is only for the count and does not steer the renderer, so its width must
        // follow the same scaling choice as setScaleStrokes below.
        closedForms += axisAlignedRectangles(outline, rects);
        const unsigned depth = rng() % 2 ? 1 : 2;
        Buffer a(35, 33, depth);
        for (auto& b : a.bytes)
            b = std::uint8_t(rng());
        Buffer b(35, 33, depth);
        b.bytes = a.bytes;
        GraphicRenderer r;
        r.setFormat(depth == 1 ? RGBA8 : RGBA16);
        const double gammas[] = {0.5, 1.0, 2.2};
        r.setGamma(gammas[rng() % 3]);
        r.setScaleStrokes(scaled);
        bounds_d clip;
        if (rng() % 2)
            clip = bounds_d(double(rng() % 10), double(rng() % 10), 12.0 + rng() % 30, 12.0 + rng() % 30);
        const bool pre = rng() % 2;
        renderInto(r, a, g, m, clip, pre);
        {
            // The inner block ends the hold before the next trial, whose first render must again
            // be free to take the closed form.
            RasterisedStrokes hold;
            renderInto(r, b, g, m, clip, pre);
        }
        ASSERT_EQ(a.bytes, b.bytes) << "rect " << x1 << "," << y1 << " - " << x2 << "," << y2 << " width "
                                    << stroke.thickness();
    }
    // The mitred closed rectangles under strokes narrower than themselves
    // (about a fifth of the trials) take the closed form.
    EXPECT_GT(closedForms, 100);
}

} // namespace axis_rect_stroke_test
} // namespace krel::test
