/*
 * Draws small rectangles with pattern fills into pixel buffers and reads single pixels back, to
 * pin down how a tile is placed, wrapped, scaled, converted and premultiplied. The helpers run in
 * a chain: a tile goes into a pattern, the pattern into a material, and the material onto a
 * graphic whose transform flags are reset before rendering. Two tests also call the tile
 * conversion and the sampling matrix directly, so that a wrong pixel can be told apart from a
 * wrong input to it. Pixels are stored blue, green, red, alpha, which is why index 2 is read as
 * red throughout.
 */
#include "render_fixtures.h"

#include "kernel/render/pattern_span.h"

#include <cstring>

namespace pattern_fill_test {

using namespace krel;
using namespace krel::test;

// A one-row tile of opaque columns whose red channel is 10, 20, 30, ...
Raster rampTile(unsigned width)
{
    Raster tile(width, 1, RGBA8, rgb(0, 0, 0));
    for (unsigned x = 0; x < width; ++x) {
        unsigned char* p = tile.pixelData() + x * 4;
        p[0] = 0;
        p[1] = 0;
        // Red fits a byte up to 25 columns (10 * 25 = 250); a wider ramp would wrap around and
        // stop identifying its columns.
        p[2] = std::uint8_t(10 * (x + 1));
        p[3] = 255;
    }
    return tile;
}

Pattern patternOf(const Raster& tile, Pattern::ScaleMode scale, Pattern::WrapMode wrap)
{
    Pattern p;
    p.setRaster(tile);
    p.setScaleMode(scale);
    p.setWrapMode(wrap);
    return p;
}

Material patternFill(const Pattern& p)
{
    Material m;
    m.setFillPattern(p);
    m.setFill(PatternFill);
    // Without a stroke, the pixels read back come from the fill alone.
    m.setStrokeFill(NoFill);
    return m;
}

// The graphic's own (zero) fill transform: the default placement.
void placeByDefault(Graphic& g)
{
    g.inheritFillTransform = false;
    g.inheritStrokeTransform = false;
}

// Red channel of row y.
std::vector<unsigned> reds(const Buffer& buf, unsigned y)
{
    std::vector<unsigned> out;
    for (unsigned x = 0; x < buf.width; ++x)
        out.push_back(buf.at(x, y)[2]);
    return out;
}

TEST(PatternFillTest, RepeatWrapsToTheFirstColumnAndReflectMirrors)
{
    // Texture mode over the default transform: one texel per pixel.
    Graphic g = rectangle(0, 0, 12, 2);
    placeByDefault(g);
    g.material = patternFill(patternOf(rampTile(4), Pattern::Texture, Pattern::Repeat));
    Buffer buf(12, 2);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    EXPECT_EQ(reds(buf, 0), (std::vector<unsigned> {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40}));

    g.material = patternFill(patternOf(rampTile(4), Pattern::Texture, Pattern::Reflect));
    Buffer mirrored(12, 2);
    r.render(mirrored.rows, &g, trans_affine(), bounds_d());
    // Reflect shows the edge column twice at each turn: 40, 40 and later 10, 10.
    EXPECT_EQ(reds(mirrored, 0), (std::vector<unsigned> {10, 20, 30, 40, 40, 30, 20, 10, 10, 20, 30, 40}));

    // Half a pixel on, the blend at the seam mixes the last column with the
    // first (repeat) or with itself (reflect).
    Buffer seamRepeat(12, 2);
    Buffer seamReflect(12, 2);
    g.material = patternFill(patternOf(rampTile(4), Pattern::Texture, Pattern::Repeat));
    // With the shape moved left by half a pixel, the centre of pixel 3 (3.5) samples tile position
    // 4.0, midway between column 3 and the column after it. Repeat takes column 0 there, (40 + 10)
    // / 2 = 25; reflect takes column 3 again, (40 + 40) / 2 = 40.
    r.render(seamRepeat.rows, &g, trans_affine::translation(-0.5, 0), bounds_d());
    g.material = patternFill(patternOf(rampTile(4), Pattern::Texture, Pattern::Reflect));
    r.render(seamReflect.rows, &g, trans_affine::translation(-0.5, 0), bounds_d());
    EXPECT_EQ(seamRepeat.at(3, 0)[2], 25u);
    EXPECT_EQ(seamReflect.at(3, 0)[2], 40u);
}

TEST(PatternFillTest, ObjectScalesWithTheShapeTextureKeepsTheTile)
{
    // The longest run of bright pixels of a two-column black and white tile.
    auto longestRun = [](Pattern::ScaleMode mode, double width) {
        Raster tile(2, 1, RGBA8, rgb(0, 0, 0));
        // Byte 4 starts the second column and + 2 is its red, so the tile is one dark and one
        // bright column.
        tile.pixelData()[4 + 2] = 255;
        Graphic g = rectangle(0, 0, width, 4);
        placeByDefault(g);
        g.material = patternFill(patternOf(tile, mode, Pattern::Repeat));
        Buffer buf(unsigned(width), 4);
        GraphicRenderer r;
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        unsigned best = 0;
        unsigned run = 0;
        for (unsigned x = 0; x < buf.width; ++x) {
            // Blended pixels between the columns count as bright from 128 up; a dark pixel resets
            // the run, so the result is the width of one bright band, not the sum of several.
            run = buf.at(x, 2)[2] > 127 ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    const unsigned object40 = longestRun(Pattern::Object, 40);
    const unsigned object80 = longestRun(Pattern::Object, 80);
    // Object mode stretches the two columns over the shape, so the bright one covers half of 40.
    // The tolerance absorbs the blended pixels at the band's edges.
    EXPECT_NEAR(double(object40), 20.0, 2.0);
    EXPECT_NEAR(double(object80), 2.0 * object40, 2.0);
    // In Texture mode a column stays about a pixel wide whatever the shape's width, so doubling
    // the shape adds more bands, not wider ones.
    EXPECT_EQ(longestRun(Pattern::Texture, 40), longestRun(Pattern::Texture, 80));
    EXPECT_LE(longestRun(Pattern::Texture, 80), 2u);
}

TEST(PatternFillTest, OneTexelFillsEvenly)
{
    for (Pattern::WrapMode wrap : {Pattern::Repeat, Pattern::Reflect}) {
        Graphic g = rectangle(0, 0, 9, 7);
        placeByDefault(g);
        g.material = patternFill(patternOf(Raster(1, 1, RGBA8, rgb(0.2, 0.4, 0.6)), Pattern::Object, wrap));
        Buffer buf(9, 7);
        GraphicRenderer r;
        // The turn and the shift make samples fall between texel centres, so the filter has to
        // blend. Both wrap modes lead every neighbour back to the single texel, and the blend must
        // return it unchanged.
        r.render(buf.rows, &g, trans_affine::rotation(0.3) * trans_affine::translation(2, 1), bounds_d());
        const auto centre = buf.at(4, 4);
        // Blue first: 0.6, 0.4 and 0.2 of 255 are 153, 102 and 51.
        EXPECT_EQ(centre, (std::array<unsigned, 4> {153, 102, 51, 255}));
    }
}

TEST(PatternFillTest, NullOrEmptyTilesPaintNothingOnAnyRoute)
{
    Raster zeroWide(0, 3, RGBA8, rgb(1, 0, 0));
    // Two ways of having no pixels: a default-constructed raster, and one with a height of 3 but
    // no width.
    for (const Raster& tile : {Raster(), zeroWide}) {
        Pattern p;
        p.setRaster(tile);
        for (Pattern::ScaleMode mode : {Pattern::Object, Pattern::Texture, Pattern::AlongStroke, Pattern::AcrossStroke}) {
            p.setScaleMode(mode);
            Graphic g = rectangle(2, 2, 18, 18);
            placeByDefault(g);
            Material m = patternFill(p);
            // The stroke carries the same pattern, so the fill and the stroke both meet the empty
            // tile in each scale mode.
            m.setStrokePattern(p);
            m.setStrokeFill(PatternFill);
            Stroke s;
            s.setThickness(3);
            m.setStroke(s);
            g.material = m;
            Buffer buf(20, 20);
            GraphicRenderer r;
            r.render(buf.rows, &g, trans_affine(), bounds_d());
            // Drawn into the same buffer without clearing, so the one check below covers the
            // straight and the premultiplied render.
            r.render_pre(buf.rows, &g, trans_affine(), bounds_d());
            EXPECT_TRUE(buf.allZero()) << mode;
        }
    }
}

TEST(PatternFillTest, TilesOfOtherFormatsAreConvertedToThePassDepth)
{
    Raster wide(2, 2, RGBA16, rgb(1, 0.5, 0));
    Raster grey(2, 2, Gray8, rgb(0.4, 0.4, 0.4));
    Raster storage;
    const Raster* eight = patternTileInFormat(wide, RGBA8, storage);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->format(), RGBA8);
    EXPECT_EQ(eight->pixelData()[2], 255);
    // Half of the 16-bit range falls between 127 and 128, and either rounding is accepted.
    EXPECT_NEAR(double(eight->pixelData()[1]), 127.5, 0.5);
    Raster storage2;
    const Raster* sixteen = patternTileInFormat(grey, RGBA16, storage2);
    ASSERT_NE(sixteen, nullptr);
    std::uint16_t px[4];
    // Copied out rather than read through a cast pointer, since the pixel data is exposed as
    // bytes.
    std::memcpy(px, sixteen->pixelData(), 8);
    EXPECT_EQ(px[0], px[2]);
    // Multiplying by 257 repeats the byte in both halves of the word, so 0 stays 0 and 255 becomes
    // exactly 65535.
    EXPECT_EQ(px[0], grey.pixelData()[0] * 257u);
    EXPECT_EQ(px[3], 65535);
    Raster same(3, 3, RGBA8, rgb(0, 0, 0));
    // A tile already in the wanted format comes back as itself, by address, not as a converted
    // copy.
    EXPECT_EQ(patternTileInFormat(same, RGBA8, storage), &same);

    // End to end: a 16-bit tile in 8-bit and 16-bit renders.
    Graphic g = rectangle(0, 0, 6, 6);
    placeByDefault(g);
    g.material = patternFill(patternOf(wide, Pattern::Object, Pattern::Repeat));
    for (unsigned bpc : {1u, 2u}) {
        Buffer buf(6, 6, bpc);
        GraphicRenderer r;
        // The format has to match the buffer's bytes per channel, as the renderer writes straight
        // into its rows.
        r.setFormat(bpc == 1 ? RGBA8 : RGBA16);
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        EXPECT_EQ(buf.at(3, 3)[2], bpc == 1 ? 255u : 65535u);
    }
}

TEST(PatternFillTest, DirectFillsPremultiplyTheTileInPremultipliedRenders)
{
    Graphic g = rectangle(0, 0, 6, 6);
    placeByDefault(g);
    g.material = patternFill(patternOf(Raster(1, 1, RGBA8, rgb(1, 0, 0, 0.5)), Pattern::Object, Pattern::Repeat));
    Buffer buf(6, 6);
    GraphicRenderer r;
    r.render_pre(buf.rows, &g, trans_affine(), bounds_d());
    // Full red at half alpha is stored as about 128 once premultiplied; a tile copied as it stands
    // would leave 255 here.
    EXPECT_NEAR(double(buf.at(3, 3)[2]), 128.0, 1.0);
    EXPECT_NEAR(double(buf.at(3, 3)[3]), 128.0, 1.0);
}

TEST(PatternFillTest, SamplingMatrixModes)
{
    Pattern p = patternOf(rampTile(8), Pattern::Object, Pattern::Repeat);
    // Fill transform: one unit onto a box 16 wide at (4, 2).
    const trans_affine fill = trans_affine::scaling(16) * trans_affine::translation(4, 2);
    // The inverse fill takes x = 12 to (12 - 4) / 16 = 0.5 of the unit box, and Object mode
    // multiplies that by the tile's width of 8.
    point_d q = patternSamplingMatrix(fill.inverted(), trans_affine(), p).map(point_d(12, 2));
    EXPECT_NEAR(q.x, 4.0, 1e-9); // halfway across: half the tile's 8 pixels
    p.setScaleMode(Pattern::Texture);
    q = patternSamplingMatrix(fill.inverted(), trans_affine(), p).map(point_d(12, 2));
    EXPECT_NEAR(q.x, 8.0, 1e-9); // one tile pixel per object unit
    // The rotation of the fill transform survives in Texture mode.
    const trans_affine turned = trans_affine::rotation(M_PI / 2) * fill;
    q = patternSamplingMatrix(turned.inverted(), trans_affine(), p).map(turned.map(point_d(0.5, 0)));
    EXPECT_NEAR(q.x, 8.0, 1e-9);
    EXPECT_NEAR(q.y, 0.0, 1e-9);
}

TEST(PatternFillTest, DegenerateTransformsStayInsideTheTile)
{
    // Four matrices without a usable inverse: all zero, a determinant that underflows to zero, one
    // of rank one (1 * 4 - 2 * 2 = 0), and a determinant that overflows to infinity.
    for (const trans_affine& f : {trans_affine(0, 0, 0, 0, 0, 0), trans_affine(1e-300, 0, 0, 1e-300, 0, 0),
                                 trans_affine(1, 2, 2, 4, 0, 0), trans_affine(1e300, 0, 0, 1e300, 0, 0)}) {
        for (Pattern::ScaleMode mode : {Pattern::Object, Pattern::Texture}) {
            Pattern p = patternOf(rampTile(3), mode, Pattern::Reflect);
            p.setTransform(f);
            Graphic g = rectangle(0, 0, 10, 10);
            placeByDefault(g);
            g.material = patternFill(p);
            // The same matrix serves as the pattern's own transform and as the graphic's fill
            // transform, so both inputs to the sampling are degenerate at once.
            g.fillTransform = f;
            g.inheritFillTransform = false;
            Buffer buf(10, 10);
            GraphicRenderer r;
            r.render(buf.rows, &g, trans_affine(), bounds_d());
            // The ramp's columns are opaque, so full alpha shows that the middle of the shape was
            // still painted from the tile.
            EXPECT_EQ(buf.alpha(5, 5), 255u);
        }
    }
}

} // namespace pattern_fill_test
