/*
 * Draws small hand-built graphics into pixel buffers and rasters and compares the resulting bytes
 * with expected or separately drawn ones. A test builds a Graphic, gives it a paint and passes it,
 * with a transform and a clip, to render for straight pixels or to render_pre for premultiplied
 * ones. Opacity clearly below one, or the blending mode Source, sends the drawing through a layer,
 * so some tests draw the same shape with and without one. Helpers that add a child rebuild the
 * parent's bounds afterwards, before it is drawn. The last tests feed in geometry that is not
 * finite or lies far away.
 */
#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

namespace graphic_renderer_test {

using namespace krel;
using namespace krel::test;

const trans_affine identity;

// Takes the channels in the order in which they lie in memory, so the result compares directly
// with Buffer::at: opaque red is bgra(0, 0, 255, 255), with red at index 2 and alpha at index 3.
std::array<unsigned, 4> bgra(unsigned b, unsigned g, unsigned r, unsigned a)
{
    return {b, g, r, a};
}

TEST(GraphicRendererTest, UnsetClipCoversTheWholeBufferAndAZeroWidthClipDrawsNothing)
{
    // The rectangle overhangs the 16 x 12 buffer on each side, so no pixel lies on an antialiased
    // edge and full coverage means exactly 192 non-zero pixels.
    Graphic g = rectangle(-10, -10, 100, 100);
    paintFill(g, rgb(1, 0, 0));
    {
        Buffer buf(16, 12);
        GraphicRenderer r;
        r.render(buf.rows, &g, identity, bounds_d());
        EXPECT_EQ(buf.nonZeroPixels(), 16u * 12u);
        EXPECT_EQ(buf.at(15, 11), bgra(0, 0, 255, 255));
    }
    {
        Buffer buf(16, 12);
        GraphicRenderer r;
        // This clip is set, but runs from x = 5 to x = 5. It must stay distinct from the unset
        // clip above: taken as unset, it would fill the whole buffer.
        r.render(buf.rows, &g, identity, bounds_d(5, 0, 5, 12));
        EXPECT_TRUE(buf.allZero());
    }
    {
        // A clip handed to renderLayer directly is used as it is: unset
        // draws nothing there.
        Buffer buf(16, 12);
        GraphicRenderer r;
        r.renderLayer(buf.rows, &g, identity, bounds_d(), false);
        EXPECT_TRUE(buf.allZero());
    }
    {
        // Only inside a clip rectangle.
        Buffer buf(16, 12);
        GraphicRenderer r;
        // The right and bottom edges are exclusive: columns 4 to 7 and rows 3 to 5 are painted, 12
        // pixels, which is why (8, 3) is still empty.
        r.render(buf.rows, &g, identity, bounds_d(4, 3, 8, 6));
        EXPECT_EQ(buf.nonZeroPixels(), 4u * 3u);
        EXPECT_EQ(buf.alpha(4, 3), 255u);
        EXPECT_EQ(buf.alpha(8, 3), 0u);
    }
}

TEST(GraphicRendererTest, EachRenderRewritesThePremultiplyState)
{
    Graphic g = rectangle(0, 0, 4, 4);
    Buffer buf(8, 8);
    GraphicRenderer r;
    // The flag is first set to the opposite of what the call should leave behind; otherwise the
    // check would also pass if the call did not write it.
    r.setPremultiply(false);
    r.render_pre(buf.rows, &g, identity, bounds_d());
    EXPECT_TRUE(r.premultiply);
    r.setPremultiply(true);
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_FALSE(r.premultiply);
}

class RendererFormatTest : public ::testing::TestWithParam<int> {};

TEST_P(RendererFormatTest, UnknownFormatsDrawNothing)
{
    Graphic g = rectangle(0, 0, 10, 10);
    paintFill(g, rgb(1, 0, 0));
    g.opacity = 0.5; // would need a layer
    // The opaque twin needs no layer, so an unknown format has to be turned away on the direct way
    // as well as on the layered one.
    Graphic plain = rectangle(0, 0, 10, 10);
    paintFill(plain, rgb(1, 0, 0));
    for (Graphic* graphic : {&g, &plain}) {
        Buffer buf(8, 8, 2);
        GraphicRenderer r;
        r.setFormat(PixelFormat(GetParam()));
        // Both calls share one buffer, so a single check at the end covers the straight and the
        // premultiplied drawing.
        r.render(buf.rows, graphic, identity, bounds_d());
        r.render_pre(buf.rows, graphic, identity, bounds_d());
        EXPECT_TRUE(buf.allZero());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RendererFormatTest, ::testing::Values(0, 3, 64));

// Every pixel format of the raster model, drawn into a raster of that
// format, plainly and at half opacity (through a layer), straight and
// premultiplied: the pixels are those of the same drawing into a
// four-channel raster of the depth holding the same opaque pixels, in the
// target's layout (grey as the raster model's grey of the colour). Grey
// targets were once drawn with four channels per pixel, past their rows;
// targets without alpha got nothing.
struct TargetCase {
    PixelFormat format;
    double opacity;
    bool premultiplied;
};

class RendererTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RendererTargets, GetThePixelsOfTheFourChannelDrawing)
{
    const TargetCase c = GetParam();
    const PixelFormatInfo info = pixelFormatInfo(c.format);
    // The channel size is in bits; at 16 a channel takes two bytes, which is what word counts
    // below.
    const bool wide = info.channelSize == 16;
    Raster target(13, 11, c.format, rgb(0.2, 0.4, 0.6));
    Raster reference(13, 11, wide ? RGBA16 : RGBA8, rgb(0.2, 0.4, 0.6));
    // The reference starts from the target's own pixels.
    const unsigned word = wide ? 2 : 1;
    // Reads channel i of a pixel at byte offset y * scanWidth + x * pitch + i * word. With 8 bytes
    // per pixel, channel 3 of x = 2 in row 0 is at 16 + 6 = 22. The 16-bit value goes through
    // memcpy because a byte pointer must not simply be read as a uint16_t.
    auto channel = [&](const Raster& r, unsigned x, unsigned y, unsigned i) {
        const unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch() + i * word;
        if (!wide)
            return std::uint64_t(*p);
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return std::uint64_t(v);
    };
    // The counterpart of channel. The narrowing casts lose nothing here, because the values were
    // read from a raster of the same depth.
    auto put = [&](Raster& r, unsigned x, unsigned y, unsigned i, std::uint64_t v) {
        unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch() + i * word;
        if (!wide) {
            *p = std::uint8_t(v);
            return;
        }
        const std::uint16_t w = std::uint16_t(v);
        std::memcpy(p, &w, 2);
    };
    const bool grey = info.channelCount == 1;
    // Only the three colour channels are copied; the reference keeps the alpha it was built with.
    // A grey target's single channel goes into all three, so both drawings start from the same
    // grey and not from a colour that was rounded differently.
    for (unsigned y = 0; y < 11; ++y)
        for (unsigned x = 0; x < 13; ++x)
            for (unsigned i = 0; i < 3; ++i)
                put(reference, x, y, i, channel(target, x, y, grey ? 0 : i));

    // The fractional edges leave the border pixels partly covered: column 2 by a half, row 1 by
    // three quarters. The comparison therefore takes in blending at the edges as well as in the
    // middle.
    Graphic g = rectangle(2.5, 1.25, 9.75, 8.5);
    paintFill(g, rgb(0.9, 0.3, 0.1));
    g.opacity = c.opacity;
    for (Raster* r : {&target, &reference}) {
        GraphicRenderer renderer;
        renderer.setFormat(r->format());
        r->setIsPremultiplied(c.premultiplied);
        if (c.premultiplied)
            renderer.render_pre(r->buffer(), &g, identity, bounds_d());
        else
            renderer.render(r->buffer(), &g, identity, bounds_d());
    }
    const std::uint64_t full = wide ? 65535 : 255;
    for (unsigned y = 0; y < 11; ++y)
        for (unsigned x = 0; x < 13; ++x) {
            std::uint64_t v[3];
            for (unsigned i = 0; i < 3; ++i)
                v[i] = channel(reference, x, y, i);
            // Drawing over an opaque background must leave it opaque. The comparison below relies
            // on this, since it expects full in a target's alpha instead of reading it from the
            // reference.
            ASSERT_EQ(channel(reference, x, y, 3), full);
            if (grey) {
                // Channel 2 is red, 1 is green and 0 is blue. The weights add up to 16384, which
                // the shift by 14 divides out, so white stays white; adding 8192 rounds to the
                // nearest value. A pure red of 255 gives (4915 * 255 + 8192) >> 14 = 76.
                EXPECT_EQ(channel(target, x, y, 0), (4915 * v[2] + 9667 * v[1] + 1802 * v[0] + 8192) >> 14)
                    << x << ", " << y;
            } else {
                // Runs over three or four channels, depending on the format; a fourth one is
                // compared with full alpha.
                for (unsigned i = 0; i < info.channelCount; ++i)
                    EXPECT_EQ(channel(target, x, y, i), i < 3 ? v[i] : full) << x << ", " << y << " channel " << i;
            }
        }
    // The drawing is there: red over the blue-grey background.
    EXPECT_GT(channel(reference, 5, 5, 2), channel(reference, 0, 0, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RendererTargets,
    ::testing::Values(TargetCase {RGB8, 1.0, false}, TargetCase {RGB8, 0.5, true}, TargetCase {RGBA8, 0.5, false},
                      TargetCase {RGB16, 1.0, true}, TargetCase {RGB16, 0.5, false}, TargetCase {RGBA16, 0.5, true},
                      TargetCase {Gray8, 1.0, false}, TargetCase {Gray8, 0.5, true}, TargetCase {Gray16, 1.0, true},
                      TargetCase {Gray16, 0.5, false}),
    [](const ::testing::TestParamInfo<TargetCase>& info) {
        // GoogleTest wants parameter names that are unique and made of letters, digits and
        // underscores, so the format goes in as its number, followed by words for opacity and
        // alpha kind.
        return std::to_string(int(info.param.format)) + (info.param.opacity < 1.0 ? "Half" : "Opaque")
            + (info.param.premultiplied ? "Pre" : "Straight");
    });

// A buffer wider than a raster may be: a graphic at half opacity is drawn
// through layers, which cover the columns past 16384 too, in every depth
// and in a grey buffer.
struct WideCase {
    PixelFormat format;
    // Sets the row stride of the test buffer and finds the last byte of a pixel; it has to agree
    // with format.
    unsigned bytesPerPixel;
};

class RendererWideBuffers : public ::testing::TestWithParam<WideCase> {};

TEST_P(RendererWideBuffers, AreDrawnAcrossTheirWholeWidth)
{
    const WideCase c = GetParam();
    // Widths just below, at and just past 16384, and one almost twice as large, so that a gap at a
    // seam or a missing right-hand part would show.
    for (const unsigned width : {16380u, 16384u, 16390u, 32000u}) {
        std::vector<std::uint8_t> bytes(std::size_t(width) * 3 * c.bytesPerPixel, 0);
        row_accessor<unsigned char> rows(bytes.data(), width, 3, int(width * c.bytesPerPixel));
        Graphic g = rectangle(0, 0, width, 3);
        paintFill(g, rgb(1, 1, 1));
        g.opacity = 0.5;
        GraphicRenderer r;
        r.setFormat(c.format);
        r.render(rows, &g, identity, bounds_d());
        // Counts the pixels whose last byte is still zero. In RGBA8 that byte is the alpha: for x
        // = 2 in row 0 it is at 2 * 4 + 3 = 11. In Gray8 it is the grey value itself. White at
        // half opacity leaves it near 128, so zero means that the pixel was not reached. One count
        // per width keeps a failure from printing thousands of lines.
        std::size_t blank = 0;
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < width; ++x)
                blank += bytes[std::size_t(y) * width * c.bytesPerPixel + std::size_t(x) * c.bytesPerPixel
                               + c.bytesPerPixel - 1] == 0 ? 1 : 0;
        EXPECT_EQ(blank, 0u) << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RendererWideBuffers,
                         ::testing::Values(WideCase {RGBA8, 4}, WideCase {RGBA16, 8}, WideCase {Gray8, 1}),
                         [](const ::testing::TestParamInfo<WideCase>& info) {
                             return std::to_string(int(info.param.format));
                         });

TEST(GraphicRendererTest, OpacityBarelyBelowOneNeedsNoLayer)
{
    // An opacity this close to one has to give full alpha. At 0.999 the exact alpha would be 0.999
    // * 255 = 254.7, so the second half asks only for a value from 251 to 254 and leaves room for
    // rounding in the layer.
    Graphic g = rectangle(0, 0, 10, 10);
    paintFill(g, rgb(1, 0, 0));
    g.opacity = 1.0 - 1e-13;
    Buffer direct(8, 8);
    GraphicRenderer r;
    r.render_pre(direct.rows, &g, identity, bounds_d());
    EXPECT_EQ(direct.alpha(3, 3), 255u);

    g.opacity = 0.999;
    Buffer layered(8, 8);
    r.render_pre(layered.rows, &g, identity, bounds_d());
    EXPECT_LT(layered.alpha(3, 3), 255u);
    EXPECT_GT(layered.alpha(3, 3), 250u);
}

// A red parent square over [0, 10) x [0, 10) with a blue child covering
// [0, 20) x [0, 10): where they overlap the order shows.
Graphic parentWithChild(int renderOrder)
{
    Graphic parent = rectangle(0, 0, 10, 10);
    paintFill(parent, rgb(1, 0, 0));
    parent.renderOrder = RenderOrder(renderOrder);
    Graphic child = rectangle(0, 0, 20, 10);
    paintFill(child, rgb(0, 0, 1));
    parent.addChild(child, trans_affine());
    // Has to follow addChild: bounds worked out earlier could not know of the child, which reaches
    // x = 20 while the parent's own square ends at 10.
    parent.recalculate();
    parent.rebuildBounds(true);
    return parent;
}

TEST(GraphicRendererTest, RenderOrderPlacesChildrenUnderOverOrNowhere)
{
    struct Case {
        int order;
        // Expected at (5, 5), where parent and child overlap.
        std::array<unsigned, 4> overlap;
        // Expected at (15, 5), which only the child covers.
        std::array<unsigned, 4> childOnly;
    };
    // With order 0 the child lies under the parent, so red wins the overlap and blue shows beyond
    // it. With 1 the child lies on top. With 2 it is not drawn, and the pixel beyond the parent
    // stays empty.
    const Case cases[] = {
        {0, bgra(0, 0, 255, 255), bgra(255, 0, 0, 255)},
        {1, bgra(255, 0, 0, 255), bgra(255, 0, 0, 255)},
        {2, bgra(0, 0, 255, 255), bgra(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        Graphic g = parentWithChild(c.order);
        Buffer buf(24, 12);
        GraphicRenderer r;
        r.render(buf.rows, &g, identity, bounds_d());
        EXPECT_EQ(buf.at(5, 5), c.overlap) << "order " << c.order;
        EXPECT_EQ(buf.at(15, 5), c.childOnly) << "order " << c.order;
    }
}

// A red 10x10 parent clipping a blue child that covers [0, 20) x [0, 20).
Graphic clippingParent(ClipMode clipMode, bool withChild = true)
{
    Graphic parent = rectangle(0, 0, 10, 10);
    paintFill(parent, rgb(1, 0, 0));
    parent.clipMode = clipMode;
    if (withChild) {
        Graphic child = rectangle(0, 0, 20, 20);
        // The child is half transparent, so a pixel inside tells whether the parent's red was
        // drawn beneath it: alpha is about 128 without the red and 255 with it.
        paintFill(child, rgb(0, 0, 1, 0.5));
        parent.addChild(child, trans_affine());
    }
    parent.recalculate();
    parent.rebuildBounds(true);
    return parent;
}

TEST(GraphicRendererTest, ClipModesShowChildrenOnlyUnderTheShape)
{
    for (bool pre : {false, true}) {
        {
            Graphic g = clippingParent(ClipMode::ClipHidden);
            Buffer buf(24, 24);
            GraphicRenderer r;
            pre ? r.render_pre(buf.rows, &g, identity, bounds_d()) : r.render(buf.rows, &g, identity, bounds_d());
            const auto inside = buf.at(5, 5);
            EXPECT_EQ(inside[2], 0u) << "the shape itself is not drawn";
            // Half of 255 is 127.5, so either way of rounding is accepted. The two points checked
            // next lie in the child but outside the parent, where clipping must leave nothing.
            EXPECT_NEAR(double(inside[3]), 128.0, 1.0);
            EXPECT_EQ(buf.alpha(15, 15), 0u);
            EXPECT_EQ(buf.alpha(15, 5), 0u);
        }
        {
            Graphic g = clippingParent(ClipMode::ClipAndDraw);
            Buffer buf(24, 24);
            GraphicRenderer r;
            pre ? r.render_pre(buf.rows, &g, identity, bounds_d()) : r.render(buf.rows, &g, identity, bounds_d());
            // Half-opaque blue over opaque red leaves roughly 128 of each, and full alpha.
            const auto inside = buf.at(5, 5);
            EXPECT_GT(inside[2], 100u) << "the shape shows under the children";
            EXPECT_GT(inside[0], 100u);
            EXPECT_EQ(inside[3], 255u);
            EXPECT_EQ(buf.alpha(15, 15), 0u);
        }
    }
}

TEST(GraphicRendererTest, ClipModeTwoUsesTheFillAloneAndModesWithoutChildren)
{
    // Clip mode 2 ignores the graphic's paint: a transparent fill still clips.
    Graphic g = clippingParent(ClipMode::ClipByShape);
    Material invisible;
    invisible.setFillColor(rgb(1, 0, 0, 0.0));
    invisible.setStrokeFill(NoFill);
    g.material = invisible;
    Buffer buf(24, 24);
    GraphicRenderer r;
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_NEAR(double(buf.alpha(5, 5)), 128.0, 1.0);
    EXPECT_EQ(buf.alpha(15, 15), 0u);

    // Without children there is nothing for the hidden shape to clip, so the buffer stays empty;
    // ClipAndDraw below still paints its own shape.
    Graphic alone1 = clippingParent(ClipMode::ClipHidden, false);
    Buffer b1(24, 24);
    r.render(b1.rows, &alone1, identity, bounds_d());
    EXPECT_TRUE(b1.allZero());

    Graphic alone3 = clippingParent(ClipMode::ClipAndDraw, false);
    Buffer b3(24, 24);
    r.render(b3.rows, &alone3, identity, bounds_d());
    EXPECT_EQ(b3.at(5, 5), bgra(0, 0, 255, 255));
    EXPECT_EQ(b3.alpha(12, 12), 0u);
}

TEST(GraphicRendererTest, ChildInALayeredParentLandsWhereItWouldWithoutTheLayer)
{
    const bounds_d clips[] = {bounds_d(), bounds_d(3, 2, 17, 19), bounds_d(7, 9, 30, 30)};
    for (const bounds_d& clip : clips) {
        // The child ends up at x 7 to 13 and y 8 to 13, wholly outside the parent's own 2 x 2
        // square, so a layer sized from that square alone would lose it. The second clip starts
        // where the parent ends, at x = 3; the third cuts off the child's first row and reaches
        // past the buffer.
        Graphic parent = rectangle(0, 0, 2, 2);
        paintFill(parent, rgb(0, 1, 0));
        Graphic child = rectangle(0, 0, 6, 5);
        paintFill(child, rgb(0, 0, 1));
        parent.addChild(child, trans_affine::translation(6, 7));
        parent.recalculate();
        parent.rebuildBounds(true);

        Buffer plain(24, 24);
        GraphicRenderer r;
        r.render_pre(plain.rows, &parent, trans_affine::translation(1, 1), clip);
        // Only the blending mode changes between the two drawings. The colours are opaque and the
        // buffer starts empty, so replacing pixels and blending over them give the same bytes.
        parent.blendingMode = BlendingModes::Source; // composited through a layer
        Buffer layered(24, 24);
        r.render_pre(layered.rows, &parent, trans_affine::translation(1, 1), clip);
        EXPECT_EQ(plain.bytes, layered.bytes);
        EXPECT_FALSE(plain.allZero());
    }
}

TEST(GraphicRendererTest, CulledGraphicsAndTheirChildrenAreSkipped)
{
    Graphic g = parentWithChild(0);
    Buffer buf(10, 10);
    GraphicRenderer r;
    // Moves the pair to x = 500 and beyond, far past the 10-pixel-wide buffer.
    r.render(buf.rows, &g, trans_affine::translation(500, 0), bounds_d());
    EXPECT_TRUE(buf.allZero());
    Graphic empty;
    r.render(buf.rows, &empty, identity, bounds_d());
    EXPECT_TRUE(buf.allZero());
    // Nothing can be compared in a buffer without pixels; the test is that the call returns.
    Buffer none(0, 0);
    r.render(none.rows, &g, identity, bounds_d());
}

TEST(GraphicRendererTest, PremultNeedComesFromJunctionsAndPatterns)
{
    GraphicRenderer r;
    Graphic g = rectangle(0, 0, 4, 4);
    paintFill(g, rgb(1, 0, 0));
    EXPECT_FALSE(r.graphicRequiresPremult(&g));
    g.flags |= HasJunctions;
    EXPECT_TRUE(r.graphicRequiresPremult(&g));
    // Each cause is taken away before the next one is tried, so that each true result has a single
    // reason.
    g.flags &= ~HasJunctions;
    g.material.setFill(PatternFill);
    EXPECT_TRUE(r.graphicRequiresPremult(&g));
    paintFill(g, rgb(1, 0, 0));
    Material m;
    Gradient along;
    along.type = Gradient::AlongStroke;
    m.setStrokeGradient(along);
    m.setStrokeFill(GradientFill);
    r.setMaterial(m);
    EXPECT_TRUE(r.graphicRequiresPremult(&g)) << "the renderer's own material decides strips";
}

// Stored span geometry the renderer may meet in a graphic that was never
// recalculated: each case damages one value of the first span of a filled
// and stroked square's child.
struct DamagedSpan {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. It changes the span in
    // place and nothing recalculates the span afterwards.
    void (*damage)(Span&);
};

class RendererOnDamagedSpans : public ::testing::TestWithParam<DamagedSpan> {
};

TEST_P(RendererOnDamagedSpans, OtherGraphicsStillDraw)
{
    Graphic parent = rectangle(0, 0, 10, 10);
    paintFill(parent, rgb(1, 0, 0));
    Graphic child = rectangle(12, 0, 20, 8);
    Material m;
    m.setFillColor(rgb(0, 0, 1));
    m.setFill(ColorFill);
    m.setStrokeColor(rgb(0, 1, 0));
    m.setStrokeFill(ColorFill);
    child.material = m;
    Span& span = child.segments.front().spans.front();
    // Converted before the damage is done, so that the control points the cases overwrite belong
    // to a curve.
    span.convertToType(Span::Curve);
    GetParam().damage(span);
    parent.addChild(child, trans_affine());
    parent.rebuildBounds(false);

    for (bool pre : {false, true}) {
        Buffer buf(24, 12);
        GraphicRenderer r;
        if (pre)
            r.render_pre(buf.rows, &parent, identity, bounds_d());
        else
            r.render(buf.rows, &parent, identity, bounds_d());
        // (5, 5) belongs to the parent, while the child starts at x = 12. The test only asks that
        // the damaged child does not spoil its parent; what becomes of the child is left open.
        EXPECT_EQ(buf.at(5, 5), bgra(0, 0, 255, 255)) << GetParam().name;
    }
}

// Besides NaN and infinity there are finite values that fail later: 1e308 overflows a double as
// soon as it is added to itself, and -4e9 lies below the smallest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Values, RendererOnDamagedSpans,
    ::testing::Values(DamagedSpan{"nan_start", [](Span& s) { s.startPosition.x = std::nan(""); }},
                      DamagedSpan{"inf_end", [](Span& s) { s.endPosition.y = HUGE_VAL; }},
                      DamagedSpan{"huge_control", [](Span& s) { s.controlOut = vector_d(1e308, 1e308); }},
                      DamagedSpan{"far_control", [](Span& s) { s.controlIn = vector_d(-4e9, 0.0); }},
                      DamagedSpan{"nan_control", [](Span& s) { s.controlIn = vector_d(0.0, std::nan("")); }}),
    [](const ::testing::TestParamInfo<DamagedSpan>& info) { return std::string(info.param.name); });

// The rasteriser itself leaves out vertices that are not finite and pulls
// far ones in, so no stroker's overflow reaches AGG's integer conversion.
TEST(GraphicRendererTest, RasteriserLeavesOutNonFiniteVertices)
{
    RasterizerDbl ras;
    ras.clip_box(0.0, 0.0, 10.0, 10.0);
    // The NaN and infinite vertices drop out, while 1e300 is finite and is pulled in. What remains
    // is a triangle from (1, 1) to the far right and back to (1, 9), so there are scanlines to
    // sweep and their extent stays within the clip box.
    ras.move_to_d(1.0, 1.0);
    ras.line_to_d(std::nan(""), 5.0);
    ras.line_to_d(HUGE_VAL, 1.0);
    ras.line_to_d(1e300, 9.0);
    ras.line_to_d(1.0, 9.0);
    ras.close_polygon();
    ASSERT_TRUE(ras.rewind_scanlines());
    EXPECT_GE(ras.min_x(), 0);
    EXPECT_LE(ras.max_x(), 10);
}

} // namespace graphic_renderer_test
