/*
 * Checks the strips from which gradient and pattern strokes are drawn, small rasters fitted to the
 * stroke's device thickness. The first tests build strips directly, compare gradient pixels with a
 * GradientColorTable made from the same gradient, and check the scale that lays a strip along a
 * segment. The later ones draw graphics through GraphicRenderer and sample a Buffer. Pixels are
 * read blue first, so in buf.at() index 0 is blue and 2 is red.
 */
#include "render_fixtures.h"

#include "kernel/render/stroke_strips.h"

#include <cstdlib>
#include <cstring>

namespace stroke_strips_test {

using namespace krel;
using namespace krel::test;

Gradient stripGradient(int type, bool dither = false)
{
    Gradient g(rgb(1, 0, 0), rgb(0, 0, 1));
    g.stops[0].position = 0.0;
    g.stops[1].position = 1.0;
    g.interpolation = Gradient::LinearInterpolation;
    g.type = type;
    g.dither = dither;
    return g;
}

Material stripStroke(const Gradient& g, double thickness, Stroke::StrokeCapType cap = Stroke::ButtCap)
{
    Material m;
    m.setFill(NoFill);
    m.setStrokeGradient(g);
    m.setStrokeFill(GradientFill);
    Stroke s;
    s.setThickness(thickness);
    s.setCap(cap);
    m.setStroke(s);
    return m;
}

rgba8 stripPixel(const Raster& strip, unsigned x, unsigned y)
{
    const unsigned char* p = strip.pixelData() + y * strip.scanWidth() + x * strip.pitch();
    // The bytes lie in the order blue, green, red, alpha, one byte a channel, so this suits the
    // 8-bit strips but not the RGBA16 ones.
    return rgba8(p[2], p[1], p[0], p[3]);
}

bool same(const rgba8& a, const rgba8& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(StrokeStripTest, AcrossStrokeStripHasOneRowPerDevicePixel)
{
    const Gradient g = stripGradient(Gradient::AcrossStroke);
    const StrokeStrip strip = gradientStrip<rgba8>(g, 3.0, false);
    ASSERT_EQ(strip.strip.width(), 1u);
    ASSERT_EQ(strip.strip.height(), 3u);
    const GradientColorTable<rgba8> table(g, 3, false);
    // The table has one entry more than asked for; the three rows take entries 0 to 2 and entry 3
    // stays out.
    ASSERT_EQ(table.size(), 4u);
    for (unsigned y = 0; y < 3; ++y)
        EXPECT_TRUE(same(stripPixel(strip.strip, 0, y), table[y])) << y;
    EXPECT_FALSE(strip.along);
    EXPECT_EQ(stripHorizontalScale(strip, 1.0, 100.0, 0.0, 1.0), 1.0);

    // Part of a pixel gets a whole row: 2.2 is rounded up to 3.
    EXPECT_EQ(gradientStrip<rgba8>(g, 2.2, false).strip.height(), 3u);
    // A device thickness far beyond a raster side is cut to it first.
    EXPECT_EQ(gradientStrip<rgba16>(g, 1e12, true).strip.height(), Raster::MaxDimension);
    EXPECT_EQ(gradientStrip<rgba16>(g, 1e12, true).strip.format(), RGBA16);
}

TEST(StrokeStripTest, AlongStrokeStripRunsTheTableAlongItsColumns)
{
    const Gradient g = stripGradient(Gradient::AlongStroke);
    const StrokeStrip strip = gradientStrip<rgba8>(g, 10.0, false);
    ASSERT_EQ(strip.strip.width(), 512u);
    ASSERT_EQ(strip.strip.height(), 10u);
    const GradientColorTable<rgba8> table(g, 512, false);
    for (unsigned x : {0u, 100u, 511u})
        for (unsigned y : {0u, 9u})
            EXPECT_TRUE(same(stripPixel(strip.strip, x, y), table[x]));
    // One run of the gradient over the segment and its caps.
    EXPECT_DOUBLE_EQ(stripHorizontalScale(strip, 512.0, 100.0, 0.0, 1.0), 100.0 / 512.0);
    // The cap length counts at both ends: 100 + 2 * 5 = 110 pixels shared among 512 columns.
    EXPECT_DOUBLE_EQ(stripHorizontalScale(strip, 512.0, 100.0, 5.0, 1.0), 110.0 / 512.0);
}

TEST(StrokeStripTest, DitheredStripChannelsComeFromTheirEntryOrTheOneBelow)
{
    const Gradient g = stripGradient(Gradient::AlongStroke, true);
    const GradientColorTable<rgba8> table(g, 512, false);
    // Seeding just before the strip is built makes dithering that draws on rand() repeat from run
    // to run.
    std::srand(3);
    const StrokeStrip strip = gradientStrip<rgba8>(g, 2.0, false);
    int lowered = 0;
    for (unsigned x = 0; x < 512; ++x) {
        const rgba8 p = stripPixel(strip.strip, x, 1);
        const rgba8& e = table[x];
        const rgba8& below = table[x == 0 ? 0 : x - 1];
        EXPECT_TRUE(p.r == e.r || p.r == below.r) << x;
        EXPECT_TRUE(p.b == e.b || p.b == below.b) << x;
        // Blue climbs from 0 to 255 over 512 columns, so about half of them share their blue with
        // the entry below and cannot show a lowered value; 20 is a loose limit.
        lowered += p.b != e.b;
    }
    EXPECT_GT(lowered, 20);
}

TEST(StrokeStripTest, PatternStripsFitTheTileToTheStroke)
{
    Raster tile(8, 4, RGBA8, rgb(0, 1, 0));
    Pattern p;
    p.setRaster(tile);
    p.setScaleMode(Pattern::AcrossStroke);
    p.setTransform(trans_affine::scaling(0.5) * trans_affine::translation(3, 0));
    // Fitting 4 rows to a thickness of 8 asks for a factor of 2, and the transform's 0.5 brings it
    // to 1, so the strip keeps the tile's 8 by 4 pixels.
    StrokeStrip across = patternStrip<rgba8>(p, 8.0);
    // Uniformly: 4 rows become 8 with the transform's 0.5 folded in.
    EXPECT_EQ(across.strip.height(), 4u);
    EXPECT_EQ(across.strip.width(), 8u);
    EXPECT_DOUBLE_EQ(across.k, 0.5);
    EXPECT_DOUBLE_EQ(across.u, 3.0);
    EXPECT_DOUBLE_EQ(stripHorizontalScale(across, 8.0, 50.0, 0.0, 1.0), 0.5);

    p.setScaleMode(Pattern::AlongStroke);
    p.setTransform(trans_affine());
    StrokeStrip along = patternStrip<rgba16>(p, 12.0);
    EXPECT_TRUE(along.along);
    // Along the stroke the rows are stretched to the thickness, 4 to 12, while the 8 columns stay.
    EXPECT_EQ(along.strip.height(), 12u);
    EXPECT_EQ(along.strip.width(), 8u);
    EXPECT_EQ(along.strip.format(), RGBA16);
    EXPECT_TRUE(patternStrip<rgba8>(Pattern(), 5.0).strip.isNull());
}

TEST(StrokeStripTest, AlongStrokeGradientCoversEachSegmentOnce)
{
    Graphic g = polygon({point_d(10, 10), point_d(110, 10)}, false);
    g.material = stripStroke(stripGradient(Gradient::AlongStroke), 6.0);
    for (bool pre : {false, true}) {
        Buffer buf(120, 20);
        GraphicRenderer r;
        if (pre)
            r.render_pre(buf.rows, &g, trans_affine(), bounds_d());
        else
            r.render(buf.rows, &g, trans_affine(), bounds_d());
        // Red at the start, blue at the end, nothing past the butt ends.
        EXPECT_GT(buf.at(11, 10)[2], 230u);
        EXPECT_LT(buf.at(11, 10)[0], 25u);
        EXPECT_GT(buf.at(108, 10)[0], 230u);
        EXPECT_GT(buf.at(60, 10)[0], 90u);
        EXPECT_GT(buf.at(60, 10)[2], 90u);
        EXPECT_EQ(buf.alpha(60, 10), 255u);
        EXPECT_EQ(buf.alpha(60, 5), 0u);
        EXPECT_EQ(buf.alpha(3, 10), 0u);
        EXPECT_EQ(buf.alpha(116, 10), 0u);
    }
}

TEST(StrokeStripTest, AcrossStrokeGradientChangesFromEdgeToEdge)
{
    Graphic g = polygon({point_d(10, 20), point_d(110, 20)}, false);
    // The stroke covers y = 12 to 28, so rows 14 and 26 lie near its opposite edges.
    g.material = stripStroke(stripGradient(Gradient::AcrossStroke), 16.0, Stroke::SquareCap);
    Buffer buf(120, 40);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    // Constant along the stroke, changing across it.
    EXPECT_EQ(buf.at(40, 14), buf.at(90, 14));
    EXPECT_EQ(buf.at(40, 26), buf.at(90, 26));
    EXPECT_NE(buf.at(40, 14)[2], buf.at(40, 26)[2]);
    // The square cap runs on by half the width.
    EXPECT_EQ(buf.alpha(5, 20), 255u);
    // Half of 16 takes the stroke from x = 10 back to x = 2, which leaves column 5 inside and
    // column 1 outside.
    EXPECT_EQ(buf.alpha(1, 20), 0u);
}

TEST(StrokeStripTest, ClosedSegmentsGetNoCapExtension)
{
    auto draw = [](Stroke::StrokeCapType cap) {
        // A closed outline has no ends to cap, so the whole buffers must agree byte for byte
        // whatever cap is set.
        Graphic g = rectangle(20, 20, 60, 50);
        g.material = stripStroke(stripGradient(Gradient::AcrossStroke), 6.0, cap);
        Buffer buf(80, 70);
        GraphicRenderer r;
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        return buf.bytes;
    };
    const auto butt = draw(Stroke::ButtCap);
    EXPECT_EQ(draw(Stroke::SquareCap), butt);
    EXPECT_EQ(draw(Stroke::RoundCap), butt);
}

TEST(StrokeStripTest, WideStripsAreDrawnAtMost127PixelsFromTheCentre)
{
    // The along strip keeps only its middle rows; both look the same.
    for (int type : {Gradient::AcrossStroke, Gradient::AlongStroke}) {
        Graphic g = polygon({point_d(20, 200), point_d(380, 200)}, false);
        // Half of 300 would reach 150 pixels, so the empty rows 140 away show the limit at work
        // and not the stroke's own edge.
        g.material = stripStroke(stripGradient(type), 300.0);
        Buffer buf(400, 400);
        GraphicRenderer r;
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        EXPECT_EQ(buf.alpha(200, 200), 255u) << type;
        EXPECT_EQ(buf.alpha(200, 200 - 127), 255u) << type;
        EXPECT_EQ(buf.alpha(200, 200 + 127), 255u) << type;
        EXPECT_EQ(buf.alpha(200, 200 - 140), 0u) << type;
        EXPECT_EQ(buf.alpha(200, 200 + 140), 0u) << type;
        if (type == Gradient::AlongStroke) {
            EXPECT_EQ(buf.at(200, 200 - 120), buf.at(200, 200 + 120));
            EXPECT_EQ(buf.at(200, 200), buf.at(200, 200 + 100));
        }
    }
}

TEST(StrokeStripTest, HugeAndDegenerateStrokesDrawWithoutFaults)
{
    for (int type : {Gradient::AlongStroke, Gradient::AcrossStroke}) {
        // Thicknesses far above a raster side, next to nothing and below one pixel; these drawings
        // have no pixel checks, they just have to return.
        for (double thickness : {1e12, 1e-9, 0.5}) {
            Graphic g = polygon({point_d(2, 2), point_d(30, 25), point_d(31, 25), point_d(5, 28)}, false);
            Gradient gradient = stripGradient(type);
            gradient.steps = -5;
            g.material = stripStroke(gradient, thickness, Stroke::RoundCap);
            Buffer buf(32, 32, 2);
            GraphicRenderer r;
            r.setFormat(RGBA16);
            // The two shifts cancel exactly, so the shape is drawn in place. The scaling by 1e5
            // below moves its points to 200000 and beyond, far off the 32-pixel buffer.
            r.render_pre(buf.rows, &g, trans_affine::translation(-1e6, 0) * trans_affine::translation(1e6, 0),
                         bounds_d());
            r.render(buf.rows, &g, trans_affine::scaling(1e5), bounds_d());
        }
    }
    // A pattern strip whose start lies far before the pattern.
    Pattern p;
    p.setRaster(Raster(3, 2, RGBA8, rgb(0, 0.5, 1)));
    p.setScaleMode(Pattern::AcrossStroke);
    // The start lies over a thousand repeats before the pattern's origin, so the column looked up
    // has to be wrapped into the strip and not come out negative.
    p.setTransform(trans_affine::translation(-12345.25, 0));
    Graphic g = polygon({point_d(2, 10), point_d(60, 12)}, false);
    Material m;
    m.setFill(NoFill);
    m.setStrokePattern(p);
    m.setStrokeFill(PatternFill);
    Stroke s;
    s.setThickness(6);
    m.setStroke(s);
    g.material = m;
    Buffer buf(64, 24);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    // At x = 30 the line has reached y = 10.97, so this pixel lies on its centre.
    EXPECT_GT(buf.alpha(30, 11), 0u);
}

} // namespace stroke_strips_test
