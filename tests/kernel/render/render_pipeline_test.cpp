/*
 * Draws small graphics through GraphicRenderer and checks the pixels that come out, from range
 * limits and holes to per-path variables, strokes and dashes. A typical test builds an outline
 * with polygon, rectangle or merged, paints it, renders it into a zeroed Buffer and reads a few
 * pixels whose coverage follows from the coordinates. The paint helpers replace the whole
 * material, so single settings such as auto-close or dashes are changed after them. Variables are
 * requested after merging, because their items are indexed by the path or segment index of the
 * finished graphic.
 */
#include "render_fixtures.h"

#include "kernel/render/render_pipeline.h"

#include <cmath>
#include <limits>
#include <random>

namespace render_pipeline_test {

using namespace krel;
using namespace krel::test;

// With this matrix one unit is one pixel and pixel (5, 5) covers 5 to 6 on both axes, so expected
// pixels can be read off the outlines.
const trans_affine identity;

Graphic merged(std::initializer_list<Graphic> parts)
{
    Graphic g;
    for (const Graphic& p : parts)
        g.mergeGraphic(p, trans_affine());
    // Runs once, after the last part is in; the tests then read the flags, paths and segments of
    // the combined graphic.
    g.recalculate();
    return g;
}

// A graphic with a black stroke of the given thickness and no fill.
void paintStroke(Graphic& g, double thickness, const Color& c = rgb(0, 0, 0))
{
    Material m;
    m.setFill(NoFill);
    m.setStrokeColor(c);
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(thickness);
    m.setStroke(s);
    // Replaces the material as a whole, including an earlier fill. Tests that need another join,
    // offset or dash copy the stroke out of the material, change the copy and set it again.
    g.material = m;
}

TEST(RenderPipelineTest, GraphicsWiderThanTheLimitAreNotDrawn)
{
    for (double width : {32000.0, 32000.5}) {
        Graphic g = rectangle(0, 0, width, 10);
        paintFill(g, rgb(1, 0, 0));
        Buffer buf(20, 20);
        GraphicRenderer r;
        // Scaled down, both widths map to about 8 pixels, so it is the width before mapping that
        // decides. The height shrinks to 0.0025 pixel, which leaves only a faint sliver; the check
        // therefore asks just whether any byte was written.
        r.render(buf.rows, &g, trans_affine::scaling(1.0 / 4000.0), bounds_d());
        EXPECT_EQ(buf.allZero(), width > 32000.0) << width;
    }
}

// A thin band along the diagonal under a strong shear: every mapped point
// lies on screen, while the corners of the points' box map a billion
// pixels away. The band is drawn.
TEST(RenderPipelineTest, ShearedBandWithFarBoxCornersIsDrawn)
{
    // The matrix maps x to 100000 * (x - y) + 15 and y to (x + y) / 1000. The two ends of the
    // diagonal land on (15, 0) and (15, 32), and the points 0.0001 above them on x = 5, so the
    // band fills columns 5 to 14 of the rows down to 32.
    Graphic g = polygon({point_d(0, 0), point_d(16000, 16000), point_d(16000, 16000.0001), point_d(0, 0.0001)});
    paintFill(g, rgb(1, 0, 0));
    trans_affine shear;
    shear.sx = 1e5;
    shear.shx = -1e5;
    shear.shy = 1e-3;
    shear.sy = 1e-3;
    shear.tx = 15.0;
    double cornerX = 16000.0;
    double cornerY = 0.0;
    shear.transform(&cornerX, &cornerY);
    // Makes sure the premise holds: the box corner (16000, 0) maps to x = 1.6e9 + 15, beyond the
    // range, although no point of the outline does.
    ASSERT_GT(cornerX, MaximumCoordinate);
    for (bool pre : {false, true}) {
        Buffer buf(20, 40);
        GraphicRenderer r;
        if (pre)
            r.render_pre(buf.rows, &g, shear, bounds_d());
        else
            r.render(buf.rows, &g, shear, bounds_d());
        EXPECT_EQ(buf.alpha(10, 10), 255u) << pre;
        EXPECT_EQ(buf.alpha(2, 10), 0u) << pre;
    }
}

// A control point that maps outside the coordinate range, or is not
// finite, keeps the whole graphic out; one just inside lets it be drawn.
// Random controls of straight spans (which do not change the outline)
// under random scales and shears, against the range test done point by
// point here.
TEST(RenderPipelineTest, ControlsBeyondTheRangeKeepTheGraphicOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The edges of the range, values just past them and values that are not finite. The draw below
    // uses rng() % 13, so a value added here needs that number changed too.
    const double values[] = {nan, inf, -inf, MaximumCoordinate, -MaximumCoordinate, MaximumCoordinate * 1.0000001,
                             -MaximumCoordinate * 1.0000001, 1.8e9, -1.8e9, 3e9, 5e8, 1e300, -0.0};
    std::mt19937 rng(23u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 600; ++trial) {
        Graphic g = polygon({point_d(2, 2), point_d(14, 2), point_d(14, 14), point_d(2, 14)});
        paintFill(g, rgb(1, 0, 0));
        const int edits = 1 + int(rng() % 2);
        for (int i = 0; i < edits; ++i) {
            // One or two edits; the second may hit the same component and replace the first. The
            // expected result is worked out afterwards from the final points, so this does no
            // harm.
            Span& span = g.segments[0].spans[rng() % 4];
            vector_d& control = rng() % 2 ? span.controlOut : span.controlIn;
            (rng() % 2 ? control.x : control.y) = values[rng() % 13];
        }
        // One trial in three keeps the identity, one scales by 0.5 to 1.5 and one shears by at
        // most 0.001, so a control near the limit can be moved across it by the mapping.
        trans_affine t;
        if (trial % 3 == 1)
            t = trans_affine::scaling(0.5 + std::fabs(u(rng)));
        else if (trial % 3 == 2)
            t = trans_affine(1.0, u(rng) * 1e-3, u(rng) * 1e-3, 1.0, 0.0, 0.0);
        bool inRange = true;
        for (const Span& span : g.segments[0].spans) {
            for (const point_d& p : {span.p0(), span.p1(), span.p2(), span.p3()}) {
                double x = p.x;
                double y = p.y;
                t.transform(&x, &y);
                // Written with <= because a comparison with NaN is false: a coordinate that is not
                // a number counts as out of range, as an infinite one does.
                inRange = inRange && std::fabs(x) <= MaximumCoordinate && std::fabs(y) <= MaximumCoordinate;
            }
        }
        Buffer buf(20, 20);
        GraphicRenderer r;
        r.render(buf.rows, &g, t, bounds_d());
        // An empty buffer means the graphic was left out, since the square itself reaches the
        // buffer under each of these matrices: at scale 0.5 it covers 1 to 7, at 1.5 it covers 3
        // to 21.
        ASSERT_EQ(buf.allZero(), !inRange) << "trial " << trial;
    }
}

TEST(RenderPipelineTest, AutoClosingFillsOpenPaths)
{
    for (bool autoClose : {false, true}) {
        // Open, so the left side from (0, 10) back to (0, 0) is missing; only auto-closing
        // supplies it.
        Graphic g = polygon({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)}, false);
        paintFill(g, rgb(1, 0, 0));
        g.material.setAutoClose(autoClose);
        Buffer buf(12, 12);
        GraphicRenderer r;
        r.render(buf.rows, &g, identity, bounds_d());
        EXPECT_EQ(buf.alpha(5, 5), autoClose ? 255u : 0u);
    }
}

TEST(RenderPipelineTest, MergedHolesStayEmptyAndSeparatePathsOverlap)
{
    // Both rectangles run the same way round, so the hole does not depend on drawing the inner
    // outline in reverse.
    Graphic g = merged({rectangle(0, 0, 20, 20), rectangle(5, 5, 15, 15)});
    ASSERT_TRUE(g.flags & HasHoles);
    paintFill(g, rgb(1, 0, 0));
    Buffer buf(24, 24);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_EQ(buf.alpha(2, 2), 255u);
    EXPECT_EQ(buf.alpha(10, 10), 0u);

    // Two overlapping closed paths are separate passes: translucent paint
    // darkens where they overlap.
    Graphic two = merged({rectangle(0, 0, 12, 12), rectangle(6, 0, 18, 12)});
    paintFill(two, rgb(1, 0, 0, 0.5));
    Buffer b2(24, 24);
    r.render_pre(b2.rows, &two, identity, bounds_d());
    // Column 9 lies in both rectangles, column 2 in the first only. Half-transparent paint gives
    // an alpha of about 0.5 once and 0.5 + 0.5 * 0.5 = 0.75 twice.
    EXPECT_GT(b2.alpha(9, 5), b2.alpha(2, 5));
}

TEST(RenderPipelineTest, ColorVariableOverridesTheFillPerPath)
{
    Graphic g = merged({rectangle(0, 0, 8, 8), rectangle(12, 0, 20, 8)});
    paintFill(g, rgb(1, 0, 0));
    // Each path starts with the default Color(true), which leaves the material's red in force, as
    // the untouched right rectangle shows below.
    ColorVariable* colors = g.variable<Color>("color", PathComponent, Color(true));
    for (const Path& p : g.paths) {
        if (p.orientation && p.bounds.x1 < 5)
            colors->items[std::size_t(p.index)] = rgb(0, 1, 0);
    }
    Buffer buf(24, 10);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    // Channels come as blue, green, red, alpha, so this is green and the next one red.
    EXPECT_EQ(buf.at(4, 4), (std::array<unsigned, 4> {0, 255, 0, 255}));
    EXPECT_EQ(buf.at(16, 4), (std::array<unsigned, 4> {0, 0, 255, 255}));

    // Rendering reads the variables only: a second render is identical.
    Buffer again(24, 10);
    r.render_pre(again.rows, &g, identity, bounds_d());
    Buffer third(24, 10);
    r.render_pre(third.rows, &g, identity, bounds_d());
    EXPECT_EQ(again.bytes, third.bytes);
    // Still only the "color" variable: rendering has added none of its own to the graphic.
    EXPECT_EQ(g.variableInfo().size(), 1u);
}

TEST(RenderPipelineTest, FillVariableAndNoneSkipPaths)
{
    Graphic g = merged({rectangle(0, 0, 8, 8), rectangle(12, 0, 20, 8)});
    paintFill(g, rgb(1, 0, 0));
    // Inheriting and having no fill are different states: an item with `inherit` set falls back to
    // the material, while an explicit NoFill keeps its path from being painted.
    MaterialFill unset;
    unset.inherit = true;
    MaterialFillVariable* fills = g.variable<MaterialFill>("fill", PathComponent, unset);
    MaterialFill none;
    none.type = NoFill;
    for (const Path& p : g.paths) {
        if (p.orientation && p.bounds.x1 < 5)
            fills->items[std::size_t(p.index)] = none;
    }
    Buffer buf(24, 10);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_EQ(buf.alpha(4, 4), 0u);
    EXPECT_EQ(buf.alpha(16, 4), 255u);
}

TEST(RenderPipelineTest, ColourPreparationRoundsHalvesAway)
{
    using render_detail::preparedColor;
    const Color red = rgb(1, 0, 0, 0.5);
    // Half of 65535 is 32767.5 and half of 255 is 127.5, so rounding gives 32768 and 128.
    // Premultiplied, red takes the same value as alpha; straight, it stays at full.
    const rgba16 pre16 = preparedColor<rgba16>(red, true);
    EXPECT_EQ(pre16.r, 32768);
    EXPECT_EQ(pre16.a, 32768);
    const rgba16 plain16 = preparedColor<rgba16>(red, false);
    EXPECT_EQ(plain16.r, 65535);
    EXPECT_EQ(plain16.a, 32768);
    const rgba8 pre8 = preparedColor<rgba8>(red, true);
    EXPECT_EQ(pre8.r, 128);
    EXPECT_EQ(pre8.a, 128);
    EXPECT_EQ(pre8.g, 0);
    // Other formats are converted to RGB first.
    const rgba8 hsv = preparedColor<rgba8>(Color(0.0, 1.0, 1.0, 0.0, 1.0, Color::HSV), false);
    EXPECT_EQ(hsv.r, 255);
    EXPECT_EQ(hsv.g, 0);
}

TEST(RenderPipelineTest, SolidScanlinesOverTransparentPixels)
{
    // Full coverage with an opaque colour replaces the pixel in all kinds.
    for (PixelFormat f : {RGBA8, RGBA16}) {
        for (bool pre : {false, true}) {
            Graphic g = rectangle(0, 0, 10, 10);
            paintFill(g, rgb(0, 0, 1));
            Buffer buf(4, 4, f == RGBA16 ? 2 : 1);
            GraphicRenderer r;
            // The format has to agree with the bytes per channel the buffer was made with: two for
            // RGBA16, one for RGBA8.
            r.setFormat(f);
            pre ? r.render_pre(buf.rows, &g, identity, bounds_d()) : r.render(buf.rows, &g, identity, bounds_d());
            const unsigned full = f == RGBA16 ? 65535u : 255u;
            EXPECT_EQ(buf.at(1, 1), (std::array<unsigned, 4> {full, 0, 0, full}));
        }
    }
    // Partial coverage, straight kinds: 8-bit keeps the colour, 16-bit
    // scales it by the coverage alpha.
    Graphic half = rectangle(0, 0, 10, 10.5);
    paintFill(half, rgb(0, 0, 1));
    Buffer b8(4, 12);
    GraphicRenderer r;
    r.setGamma(1.0);
    r.render(b8.rows, &half, identity, bounds_d());
    EXPECT_EQ(b8.at(1, 10)[0], 255u);
    EXPECT_NEAR(double(b8.alpha(1, 10)), 128.0, 1.0);
    Buffer b16(4, 12, 2);
    r.setFormat(RGBA16);
    r.render(b16.rows, &half, identity, bounds_d());
    const unsigned a = b16.alpha(1, 10);
    // For an alpha of 32768 this gives 32767. The product stays below 2^32 even for 65535 * 65535,
    // so unsigned arithmetic holds it.
    EXPECT_EQ(b16.at(1, 10)[0], (65535u * a) >> 16);
}

TEST(RenderPipelineTest, StrokeRoutesFollowOffsetAndJoin)
{
    auto strokeOf = [](double offset, Stroke::StrokeInnerJoinType inner) {
        Graphic g = rectangle(4, 4, 20, 20);
        paintStroke(g, 4.0);
        Stroke s = g.material.stroke();
        s.setOffset(offset);
        s.setInnerJoin(inner);
        g.material.setStroke(s);
        Buffer buf(24, 24);
        GraphicRenderer r;
        r.render(buf.rows, &g, identity, bounds_d());
        return buf;
    };
    // Centred: two pixels either side of the edge x = 4.
    const Buffer centred = strokeOf(0.0, Stroke::InnerJoinMiter);
    EXPECT_EQ(centred.alpha(1, 12), 0u);
    EXPECT_EQ(centred.alpha(2, 12), 255u);
    EXPECT_EQ(centred.alpha(5, 12), 255u);
    EXPECT_EQ(centred.alpha(6, 12), 0u);
    EXPECT_EQ(centred.alpha(12, 12), 0u);
    // Offset: the complex stroker moves it sideways.
    const Buffer shifted = strokeOf(0.5, Stroke::InnerJoinMiter);
    // Only asks that the outline changed, not which way it moved; the middle of the square has to
    // stay empty either way.
    EXPECT_NE(shifted.bytes, centred.bytes);
    EXPECT_EQ(shifted.alpha(12, 12), 0u);
    // A round inner join also goes through the complex stroker and still
    // outlines the square.
    const Buffer round = strokeOf(0.0, Stroke::InnerJoinRound);
    EXPECT_EQ(round.alpha(4, 12), 255u);
    EXPECT_EQ(round.alpha(12, 12), 0u);
}

TEST(RenderPipelineTest, DashVariableChoosesDashedSolidOrNothingPerSegment)
{
    Graphic g = merged({polygon({point_d(1, 4), point_d(39, 4)}, false),
                        polygon({point_d(1, 12), point_d(39, 12)}, false),
                        polygon({point_d(1, 20), point_d(39, 20)}, false)});
    paintStroke(g, 2.0);
    Stroke s = g.material.stroke();
    s.setDashes({{4.0, 4.0}});
    // Butt caps end a dash at its own length; caps that reach further would eat into the gaps
    // counted below.
    s.setCap(Stroke::ButtCap);
    g.material.setStroke(s);
    IntVariable* dash = g.variable<int>("dash", SegmentComponent, 1);
    ASSERT_EQ(g.segments.size(), 3u);
    for (const Segment& seg : g.segments) {
        const double y = seg.first().p0().y;
        // The line at y = 4 gets 1 and uses the stroke's dashes, the one at 12 gets 0 and is drawn
        // solid, and the one at 20 gets -1 and is not drawn.
        dash->items[seg.index] = y < 8 ? 1 : (y < 16 ? 0 : -1);
    }
    Buffer buf(40, 24);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    int on = 0;
    int off = 0;
    for (unsigned x = 2; x < 38; ++x) {
        (buf.alpha(x, 4) == 255 ? on : off) += 1;
        EXPECT_EQ(buf.alpha(x, 12), 255u) << x;
        EXPECT_EQ(buf.alpha(x, 20), 0u) << x;
    }
    // Of the 36 columns read, more than 10 must be full and more than 10 not. This proves a mix of
    // dashes and gaps without fixing where the pattern starts.
    EXPECT_GT(on, 10);
    EXPECT_GT(off, 10);
}

TEST(RenderPipelineTest, ZeroThicknessOrNoStrokeFillLeavesTheFill)
{
    Graphic filledOnly = rectangle(4, 4, 20, 20);
    paintFill(filledOnly, rgb(1, 0, 0));
    Buffer reference(24, 24);
    GraphicRenderer r;
    r.render(reference.rows, &filledOnly, identity, bounds_d());

    Graphic thin = rectangle(4, 4, 20, 20);
    paintFill(thin, rgb(1, 0, 0));
    // The stroke's paint is switched on here, so it is the thickness of 0 alone that keeps the
    // stroke away. Comparing whole buffers would also catch a hairline along the edges.
    thin.material.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(0.0);
    thin.material.setStroke(s);
    Buffer buf(24, 24);
    r.render(buf.rows, &thin, identity, bounds_d());
    EXPECT_EQ(buf.bytes, reference.bytes);
}

TEST(RenderPipelineTest, StrokeScalingFollowsTheHorizontalScale)
{
    auto stroked = [](bool scaleStrokes) {
        Graphic g = polygon({point_d(1, 5), point_d(9, 5)}, false);
        paintStroke(g, 2.0);
        Buffer buf(40, 40);
        GraphicRenderer r;
        r.setScaleStrokes(scaleStrokes);
        // The line lands on y = 20. Unscaled, its thickness of 2 covers rows 19 and 20; scaled by
        // 4 it becomes 8 and covers rows 16 to 23. The edges fall on whole pixels, so counting any
        // non-zero alpha adds no extra row.
        r.render(buf.rows, &g, trans_affine::scaling(4.0), bounds_d());
        unsigned rows = 0;
        for (unsigned y = 0; y < 40; ++y)
            rows += buf.alpha(20, y) > 0;
        return rows;
    };
    EXPECT_EQ(stroked(false), 2u);
    EXPECT_EQ(stroked(true), 8u);
}

} // namespace render_pipeline_test
