// What every kind of the plug-in shares: the same bytes whatever the
// strip count, records that read back byte for byte, parameter names and
// groups; and the strip-parallel alpha conversion the kinds use.

#include "pixels_fixture.h"

#include "studio/core/core.h"

#include "kernel/raster/premultiply.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace kinds_test {

// A non-default setting per kind, so the seams are crossed on real work.
void configure(PixelGraph& g, const QByteArray& id)
{
    // A kind without a branch here, such as RasterMultiplyNode, runs on its default settings.
    if (id == BlackAndWhiteNode::IdType)
        g.set(BlackAndWhiteNode::GreenParameter, 80.0);
    else if (id == BrightnessContrastNode::IdType)
        g.set(BrightnessContrastNode::ContrastParameter, 170.0);
    else if (id == ColorSpaceConvertNode::IdType)
        g.set(ColorSpaceConvertNode::ColorSpaceParameter, 3);
    else if (id == TintNode::IdType)
        g.set(TintNode::ColorParameter, QVariant::fromValue(Color(0.1, 0.6, 0.3, 0.0, 0.7)));
    else if (id == ExtractChannelNode::IdType)
        g.set(ExtractChannelNode::ChannelParameter, 1);
    else if (id == InvertChannelNode::IdType)
        g.set(InvertChannelNode::AlphaParameter, true);
    else if (id == SwapRasterChannelNode::IdType)
        g.set(SwapRasterChannelNode::GreenParameter, 3);
}

Raster* corpusRaster(PixelFormat format, quint32 seed)
{
    // Neither side divides evenly by six (301 = 6 * 50 + 1, 203 = 6 * 33 + 5), so six strips
    // cannot all be the same size.
    Raster* r = randomRaster(301, 203, format, seed);
    r->position = {5.0, -7.0};
    r->colorSpace = QColorSpace(QColorSpace::SRgb);
    return r;
}

// The test parameter is an index into pixelKinds(), not a node id.
class EveryKind : public ::testing::TestWithParam<int> {
protected:
    NodeInformation info() const { return pixelKinds().at(GetParam()); }
};

TEST_P(EveryKind, SameBytesAtOneAndSixStripsInEveryFormat)
{
    const QByteArray id = info().id;
    for (PixelFormat format : {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16}) {
        SCOPED_TRACE(int(format));
        std::unique_ptr<Raster> first;
        for (int strips : {1, 6}) {
            // Declared ahead of the graph and alive until the end of the pass, so it is in place
            // while the graph is built and run.
            StripCount count(strips);
            PixelGraph g(id, corpusRaster(format, 17));
            configure(g, id);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_FALSE(out->isNull());
            // The one-strip result becomes the yardstick for six strips. It is copied because the
            // graph that produced it goes away at the end of the pass.
            if (!first)
                first.reset(new Raster(*out));
            else
                EXPECT_TRUE(samePixels(*first, *out));
        }
    }
}

TEST_P(EveryKind, RecordReadsBackByteForByte)
{
    ensurePixelKinds();
    const QByteArray id = info().id;
    std::unique_ptr<Node> node(Node::makeKind(id, true));
    ASSERT_TRUE(node);
    // An empty raster is enough, since the graph is not run here; the record is taken from the
    // configured node.
    PixelGraph g(id, new Raster());
    configure(g, id);
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << g.node;
    }
    Node* read = nullptr;
    {
        QDataStream in(written);
        in >> read;
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    // Owned before the assertions that follow, so a failure that returns early from them still
    // deletes the node.
    std::unique_ptr<Node> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nodeType(), id);
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << read;
    }
    // Comparing records covers every stored field without naming it. A configured setting that was
    // written but not restored would fall back to its default and change the second record.
    EXPECT_EQ(again, written);
}

TEST_P(EveryKind, ParametersAreNamedAndGroupedFromTwoOn)
{
    ensurePixelKinds();
    std::unique_ptr<Node> node(Node::makeKind(info().id, true));
    ASSERT_TRUE(node);
    int own = 0;
    for (Parameter* parameter : node->parameters()) {
        const unsigned int id = parameter->id();
        // Ids from 2 up to, but not including, FirstUserParameter are the kind's own; the rest are
        // not checked.
        if (id < 2 || id >= Node::FirstUserParameter)
            continue;
        ++own;
        // Literal names, but multiply's common word (empty without a
        // language file).
        const QString name = node->parameterData(id, Parameter::NameRole).toString();
        if (info().id == RasterMultiplyNode::IdType)
            EXPECT_EQ(name, translate(14));
        else
            EXPECT_FALSE(name.isEmpty()) << id;
        // The whole value is compared, so an extra flag fails as well as a missing one.
        EXPECT_EQ(parameter->dirty(), 0x82u) << id;
    }
    // Without this, a kind with no parameters of its own would pass with nothing checked.
    EXPECT_GT(own, 0);
}

// The end of the range is exclusive: this covers indexes 0 to 8, and a kind added after them needs
// a larger end to be tested.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::Range(0, 9));

TEST(StripAlpha, PremultiplyAndDemultiplyRoundAsSpecified)
{
    struct Case {
        int colour;
        int alpha;
        int premultiplied;
        int back;
    };
    // The second case shows the loss: 2 * 128 / 255 is just over 1 and gives 1, then 1 * 255 / 128
    // is about 1.99 and is cut to 1, not rounded up to 2. Full alpha changes nothing, and zero
    // alpha loses the colour for good.
    const Case cases[] = {{255, 128, 128, 255}, {2, 128, 1, 1}, {77, 255, 77, 77}, {200, 0, 0, 0}};
    for (int strips : {1, 6}) {
        StripCount count(strips);
        for (const Case& c : cases) {
            // Packs both inputs into one number, so colour 2 with alpha 128 is traced as 2128.
            SCOPED_TRACE(c.colour * 1000 + c.alpha);
            Raster r(120, 100, RGBA8, Color());
            const auto view = rasterView<bgra8_view>(r);
            forEachPixel(view, [&c](auto& p) {
                p[0] = p[1] = p[2] = std::uint8_t(c.colour);
                p[3] = std::uint8_t(c.alpha);
            });
            concurrentPremultiply(view);
            // The last pixel is checked here and the first one after demultiplying, so both ends
            // of the strip division are looked at.
            EXPECT_EQ(pixelAt(r, 119, 99), (std::vector<int> {c.premultiplied, c.premultiplied, c.premultiplied, c.alpha}));
            // The conversion works on the view's bytes and leaves the raster's own flag as it was.
            EXPECT_FALSE(r.isPremultiplied());
            concurrentDemultiply(view);
            EXPECT_EQ(pixelAt(r, 0, 0), (std::vector<int> {c.back, c.back, c.back, c.alpha}));
        }
    }
    // Demultiplying alpha 0 clears every channel.
    Raster zero(2, 2, RGBA8, Color());
    const auto view = rasterView<bgra8_view>(zero);
    // The colours are set to non-zero values under alpha 0 on purpose. In the table's zero-alpha
    // case premultiplying has already cleared them, so demultiplying had nothing left to clear
    // there.
    forEachPixel(view, [](auto& p) {
        p[0] = 9;
        p[1] = 8;
        p[2] = 7;
        p[3] = 0;
    });
    concurrentDemultiply(view);
    EXPECT_EQ(pixelAt(zero, 1, 1), (std::vector<int> {0, 0, 0, 0}));
}

} // namespace kinds_test
} // namespace krel::test
