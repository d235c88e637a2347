/*
 * Renders a small graphic of two 10 by 10 squares with a common edge and checks single pixels, to
 * pin down how neighbouring paths are filled in one compound pass. The tests build the graphic,
 * give its paths colours, gradients or patterns through the material or through per-path
 * variables, then render into a 24 by 12 buffer large enough for the whole shape. Two tests also
 * go beneath the renderer, to the style list and to the fill routine with its cell rasterizer.
 * Expected pixels are listed blue first, so opaque red reads 0, 0, 255, 255.
 */
#include "render_fixtures.h"

#include "kernel/render/compound_fill.h"

namespace compound_fill_test {

using namespace krel;
using namespace krel::test;

// Two squares sharing the edge x = 10 (a branching network), plus an
// optional small square inside the left one that becomes its hole.
Graphic sharedEdge(bool withHole = false)
{
    Graphic g;
    // Points 0 to 2 form the row y = 0 and 3 to 5 the row y = 10; i = 4, for example, gives (10,
    // 10).
    for (int i = 0; i < 6; ++i)
        g.addPoint(point_d((i % 3) * 10, (i / 3) * 10));
    // Every edge becomes a segment of its own, so points 1 and 4 each join three segments once 1-4
    // is added. That is the branching the HasJunctions assertions depend on.
    auto seg = [&](unsigned a, unsigned b) {
        g.createSegment(std::vector<Span> {Span(0, a, b, g.points[a], g.points[b])});
    };
    seg(0, 1);
    seg(1, 2);
    seg(2, 5);
    seg(5, 4);
    seg(4, 3);
    seg(3, 0);
    seg(1, 4);
    if (withHole) {
        const point_d q[4] = {point_d(3, 3), point_d(7, 3), point_d(7, 7), point_d(3, 7)};
        for (const point_d& p : q)
            g.addPoint(p);
        std::vector<Span> spans;
        // The six grid points come first, so the hole's corners are points 6 to 9. The modulo
        // closes the loop: i = 3 runs from point 9 back to 6.
        for (std::uint32_t i = 0; i < 4; ++i)
            spans.emplace_back(i, 6 + i, 6 + (i + 1) % 4, q[i], q[(i + 1) % 4]);
        for (Span& s : spans)
            s.recalculate();
        g.createSegment(spans);
    }
    g.recalculate();
    // The graphic's own (zero) fill transform: the default placement.
    g.inheritFillTransform = false;
    return g;
}

// Colours the closed path whose bounds start left of 5 and the one right
// of it.
void colourHalves(Graphic& g, const Color& left, const Color& right)
{
    // Green is neither of the colours the callers pass, so a path that missed its own entry would
    // fail their pixel checks.
    paintFill(g, rgb(0, 1, 0));
    ColorVariable* colors = g.variable<Color>("color", PathComponent, Color(true));
    for (const Path& p : g.paths) {
        if (!p.orientation || p.merged)
            continue;
        colors->items[std::size_t(p.index)] = p.bounds.x1 < 5 ? left : right;
    }
}

// With the shift the edge lies at x = 10.4, so column 10 is 40% red and 60% blue, about 102 and
// 153. Blending the squares one after the other would leave alpha at 1 - 0.6 * 0.4 = 0.76, about
// 194, and let the background through.
TEST(CompoundFillTest, SharedEdgeShowsNeitherBackgroundNorDarkSeam)
{
    Graphic g = sharedEdge();
    ASSERT_TRUE(g.flags & HasJunctions);
    colourHalves(g, rgb(1, 0, 0), rgb(0, 0, 1));
    for (bool pre : {false, true}) {
        Buffer buf(24, 12);
        GraphicRenderer r;
        // The shared edge falls inside pixel column 10.
        const trans_affine t = trans_affine::translation(0.4, 0.5);
        if (pre)
            r.render_pre(buf.rows, &g, t, bounds_d());
        else
            r.render(buf.rows, &g, t, bounds_d());
        // The squares cover y from 0.5 to 10.5 after the shift, so these rows are fully covered
        // and only the vertical edge affects the result.
        for (unsigned y = 2; y < 9; ++y) {
            const auto px = buf.at(10, y);
            EXPECT_EQ(px[3], 255u) << y;
            EXPECT_NEAR(double(px[0] + px[2]), 255.0, 2.0) << y;
            EXPECT_GT(px[0], 80u);
            EXPECT_GT(px[2], 80u);
        }
        EXPECT_EQ(buf.at(5, 5), (std::array<unsigned, 4> {0, 0, 255, 255}));
        EXPECT_EQ(buf.at(15, 5), (std::array<unsigned, 4> {255, 0, 0, 255}));
    }
}

TEST(CompoundFillTest, MergedHoleStaysTransparent)
{
    Graphic g = sharedEdge(true);
    ASSERT_TRUE(g.flags & HasJunctions);
    ASSERT_TRUE(g.flags & HasHoles);
    paintFill(g, rgb(1, 0, 0));
    Buffer buf(24, 12);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    // Pixel (5, 5) lies in the hole, which spans 3 to 7; (1, 1) is in the ring around it and (15,
    // 5) in the other square.
    EXPECT_EQ(buf.alpha(5, 5), 0u);
    EXPECT_EQ(buf.alpha(1, 1), 255u);
    EXPECT_EQ(buf.alpha(15, 5), 255u);
}

TEST(CompoundFillTest, UnknownFillTypesAndNoneAreSkipped)
{
    for (int type : {9, -2, int(NoFill)}) {
        Graphic g = sharedEdge();
        paintFill(g, rgb(1, 0, 0));
        MaterialFill unset;
        unset.inherit = true;
        // Entries left at this inheriting default fall back to the graphic's own fill, which is
        // why the right square must still come out red.
        MaterialFillVariable* fills = g.variable<MaterialFill>("fill", PathComponent, unset);
        MaterialFill odd;
        odd.type = FillType(type);
        for (const Path& p : g.paths)
            if (p.orientation && p.bounds.x1 < 5)
                fills->items[std::size_t(p.index)] = odd;
        Buffer buf(24, 12);
        GraphicRenderer r;
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        EXPECT_EQ(buf.alpha(5, 5), 0u) << type;
        EXPECT_EQ(buf.at(15, 5), (std::array<unsigned, 4> {0, 0, 255, 255})) << type;
    }
}

TEST(CompoundFillTest, PerPathGradientAndPatternStyles)
{
    Graphic g = sharedEdge();
    paintFill(g, rgb(1, 0, 0));
    MaterialFill unset;
    unset.inherit = true;
    MaterialFillVariable* fills = g.variable<MaterialFill>("fill", PathComponent, unset);
    MaterialFill gradient;
    gradient.type = GradientFill;
    // The ramp spans x = 0 to 10, so column 0 samples near 5% (about 13) and column 9 near 95%
    // (about 242). Columns differ by some 25 levels, far more than dithering should disturb.
    gradient.gradient = Gradient(rgb(0, 0, 0), rgb(1, 1, 1));
    gradient.gradient.type = Gradient::AcrossStroke; // fills as linear
    gradient.gradient.dither = true;
    MaterialFill pattern;
    pattern.type = PatternFill;
    Raster tile(1, 1, RGBA8, rgb(0, 1, 0));
    pattern.pattern.setRaster(tile);
    pattern.pattern.setWrapMode(Pattern::Reflect);
    for (const Path& p : g.paths)
        if (p.orientation)
            fills->items[std::size_t(p.index)] = p.bounds.x1 < 5 ? gradient : pattern;
    Buffer buf(24, 12);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    // The gradient runs over the left path's own bounds.
    EXPECT_LT(buf.at(0, 5)[2], 30u);
    EXPECT_GT(buf.at(9, 5)[2], 200u);
    for (unsigned x = 1; x < 10; ++x)
        EXPECT_GE(buf.at(x, 5)[2], buf.at(x - 1, 5)[2]);
    EXPECT_EQ(buf.at(15, 5), (std::array<unsigned, 4> {0, 255, 0, 255}));
}

TEST(CompoundStyleListTest, StyleNumbersFindTheirRecords)
{
    // Styles are numbered in the order they are added, whatever their kind, while indexOf counts
    // within a kind: style 4 is the second gradient, hence index 1.
    CompoundStyleList<rgba8> list(true);
    Gradient dithered(rgb(0, 0, 0), rgb(1, 1, 1));
    dithered.dither = true;
    Pattern pattern;
    pattern.setRaster(Raster(2, 2, RGBA8, rgb(1, 0, 0)));
    list.addSolidStyle(rgba8(1, 2, 3, 4));
    list.addGradientStyle(dithered, trans_affine());
    EXPECT_TRUE(list.addPatternStyle(pattern, trans_affine(), trans_affine()));
    list.addSolidStyle(rgba8(5, 6, 7, 8));
    list.addGradientStyle(dithered, trans_affine());
    // A pattern without a raster is refused and uses up no number, so the size stays at 5.
    EXPECT_FALSE(list.addPatternStyle(Pattern(), trans_affine(), trans_affine()));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(list.is_solid(0));
    EXPECT_EQ(list.kindOf(1), CompoundStyleList<rgba8>::GradientKind);
    EXPECT_EQ(list.kindOf(2), CompoundStyleList<rgba8>::PatternKind);
    EXPECT_EQ(list.color(3).r, 5);
    EXPECT_EQ(list.indexOf(4), 1u);
    EXPECT_EQ(list.indexOf(2), 0u);
    // Tables are looked up by style number, not by index within the kind, and report no dithering
    // although the source gradient asks for it.
    EXPECT_FALSE(list.gradientTable(1).dither());
    EXPECT_FALSE(list.gradientTable(4).dither());

    rgba8 span[4];
    // The last argument is the style number. Four pixels from a tile two wide make the span run
    // past the tile's edge.
    list.generate_span(span, 0, 0, 4, 2);
    EXPECT_EQ(span[0].r, 255);
    EXPECT_EQ(span[3].a, 255);
}

TEST(CompoundFillTest, PathsBeyondTheStyleLimitAreFilledOneByOne)
{
    Graphic g = sharedEdge();
    colourHalves(g, rgb(1, 0, 0), rgb(0, 0, 1));
    Buffer buf(24, 12);
    PixelKind8Pre::pixfmt_type pixf(buf.rows);
    PixelKind8Pre::renderer_base_type base(pixf);
    PixelKind8Pre::span_allocator_type alloc;
    const bounds_d rect(0, 0, 24, 12);
    // The final argument limits the styles to 1, fewer than the two paths need, yet the pixels
    // must match those of a compound pass.
    render_detail::compoundFill<PixelKind8Pre>(base, alloc, rect, rect, g, trans_affine(), g.material.fillData(),
                                               trans_affine(), true, 1);
    EXPECT_EQ(buf.at(5, 5), (std::array<unsigned, 4> {0, 0, 255, 255}));
    EXPECT_EQ(buf.at(15, 5), (std::array<unsigned, 4> {255, 0, 0, 255}));

    // Style numbers past 16 bits are never handed to the cells.
    CompoundRasterizer<> ras;
    ras.clip_box(0, 0, 10, 10);
    // 40000 is above 32767, the largest signed 16-bit value. The triangle itself has area and lies
    // inside the clip box, so the style number alone accounts for there being no scanlines.
    ras.styles(40000, -1);
    ras.move_to_d(1, 1);
    ras.line_to_d(5, 1);
    ras.line_to_d(5, 5);
    ras.add_vertex(0, 0, agg::path_cmd_end_poly | agg::path_flags_close);
    EXPECT_FALSE(ras.rewind_scanlines());
}

TEST(CompoundFillTest, PatternPathsWithoutATileTakeNoStyle)
{
    Graphic g = sharedEdge();
    Material m;
    m.setFillPattern(Pattern());
    m.setFill(PatternFill);
    m.setStrokeFill(NoFill);
    g.material = m;
    Buffer buf(24, 12);
    GraphicRenderer r;
    r.render_pre(buf.rows, &g, trans_affine(), bounds_d());
    EXPECT_TRUE(buf.allZero());

    // With a tile, a Reflect pattern repeats in the compound pass.
    Raster tile(2, 1, RGBA8, rgb(0, 0, 0));
    // Four bytes skip the first texel and offset 2 is red, so the tile is black followed by red.
    tile.pixelData()[4 + 2] = 255;
    Pattern p;
    p.setRaster(tile);
    p.setScaleMode(Pattern::Texture);
    p.setWrapMode(Pattern::Reflect);
    m.setFillPattern(p);
    g.material = m;
    Buffer repeated(24, 12);
    r.render(repeated.rows, &g, trans_affine(), bounds_d());
    // Texels 0, 1, 0, 1 ... (reflecting would give 0, 1, 1, 0).
    EXPECT_GE(repeated.at(1, 5)[2], 250u);
    // Column 2 tells the modes apart: repeating returns to black texel 0, whereas reflecting would
    // show red texel 1 again.
    EXPECT_EQ(repeated.at(2, 5)[2], 0u);
    EXPECT_GE(repeated.at(3, 5)[2], 250u);
}

} // namespace compound_fill_test
