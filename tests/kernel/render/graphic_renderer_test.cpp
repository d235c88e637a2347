#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

namespace graphic_renderer_test {

using namespace krel;
using namespace krel::test;

const trans_affine identity;

std::array<unsigned, 4> bgra(unsigned b, unsigned g, unsigned r, unsigned a)
{
    return {b, g, r, a};
}

TEST(GraphicRendererTest, UnsetClipCoversTheWholeBufferAndAZeroWidthClipDrawsNothing)
{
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
    r.setPremultiply(false);
    r.render_pre(buf.rows, &g, identity, bounds_d());
    EXPECT_TRUE(r.premultiply);
    r.setPremultiply(true);
    r.render(buf.rows, &g, identity, bounds_d());
    EXPECT_FALSE(r.premultiply);
}

class RendererFormatTest : public ::testing::TestWithParam<int> {};

TEST_P(RendererFormatTest, FormatsWithoutAlphaDrawNothing)
{
    Graphic g = rectangle(0, 0, 10, 10);
    paintFill(g, rgb(1, 0, 0));
    g.opacity = 0.5; // would need a layer
    Graphic plain = rectangle(0, 0, 10, 10);
    paintFill(plain, rgb(1, 0, 0));
    for (Graphic* graphic : {&g, &plain}) {
        Buffer buf(8, 8, 2);
        GraphicRenderer r;
        r.setFormat(PixelFormat(GetParam()));
        r.render(buf.rows, graphic, identity, bounds_d());
        r.render_pre(buf.rows, graphic, identity, bounds_d());
        EXPECT_TRUE(buf.allZero());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RendererFormatTest, ::testing::Values(1, 4, 0, 64));

TEST(GraphicRendererTest, SixteenBitAndGreyDepthsDrawFourChannels)
{
    Graphic g = rectangle(0, 0, 10, 10);
    paintFill(g, rgb(0, 1, 0));
    for (PixelFormat f : {RGBA16, Gray16}) {
        Buffer buf(4, 4, 2);
        GraphicRenderer r;
        r.setFormat(f);
        r.render(buf.rows, &g, identity, bounds_d());
        EXPECT_EQ(buf.at(1, 1), bgra(0, 65535, 0, 65535));
    }
    Buffer buf(4, 4);
    GraphicRenderer r;
    r.setFormat(Gray8);
    g.opacity = 0.5; // layer of four channels for the grey depth
    r.render_pre(buf.rows, &g, identity, bounds_d());
    EXPECT_NEAR(double(buf.at(1, 1)[1]), 128.0, 1.0);
    EXPECT_NEAR(double(buf.alpha(1, 1)), 128.0, 1.0);
}

TEST(GraphicRendererTest, OpacityBarelyBelowOneNeedsNoLayer)
{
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
    parent.recalculate();
    parent.rebuildBounds(true);
    return parent;
}

TEST(GraphicRendererTest, RenderOrderPlacesChildrenUnderOverOrNowhere)
{
    struct Case {
        int order;
        std::array<unsigned, 4> overlap;
        std::array<unsigned, 4> childOnly;
    };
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
            EXPECT_NEAR(double(inside[3]), 128.0, 1.0);
            EXPECT_EQ(buf.alpha(15, 15), 0u);
            EXPECT_EQ(buf.alpha(15, 5), 0u);
        }
        {
            Graphic g = clippingParent(ClipMode::ClipAndDraw);
            Buffer buf(24, 24);
            GraphicRenderer r;
            pre ? r.render_pre(buf.rows, &g, identity, bounds_d()) : r.render(buf.rows, &g, identity, bounds_d());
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
    r.render(buf.rows, &g, trans_affine::translation(500, 0), bounds_d());
    EXPECT_TRUE(buf.allZero());
    Graphic empty;
    r.render(buf.rows, &empty, identity, bounds_d());
    EXPECT_TRUE(buf.allZero());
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
        EXPECT_EQ(buf.at(5, 5), bgra(0, 0, 255, 255)) << GetParam().name;
    }
}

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
