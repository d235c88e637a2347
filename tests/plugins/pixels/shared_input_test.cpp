// A held raster reaches the kinds without being copied: its node's output
// reads the held pixels in place. No kind may change them, and the kinds
// that write their output from the input instead of a copy of it must give
// the pixels the copy gave.

#include "pixels_fixture.h"

#include "pixel_scene_fixture.h"

#include "plugins/pixels/nodes/masked_alpha.h"
#include "plugins/pixels/plugin/raster_views.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace krel::test {
namespace shared_input_test {

// Every byte of both, rows' padding aside, and the settings.
bool sameRaster(const Raster& a, const Raster& b)
{
    return a == b && samePixels(a, b);
}

const Raster* heldOutput(PixelGraph& g, StaticRasterNode* source)
{
    NodeCache* c = g.cache ? g.cache->cacheForNode(source, false) : nullptr;
    return c ? static_cast<const Raster*>(c->data(StaticRasterNode::OutputPort, 0)) : nullptr;
}

// Every kind of the plug-in with its defaults, over every format straight
// and premultiplied, with and without a mask: the held rasters come out of
// the pass as they went in, while the held node's output reads them in
// place.
TEST(StaticInput, NoKindChangesTheHeldPixels)
{
    StripCount count(4);
    for (const NodeInformation& info : pixelKinds()) {
        for (PixelFormat format : {RGBA8, RGBA16, Gray8, Gray16}) {
            for (int variant = 0; variant < 3; ++variant) {
                SCOPED_TRACE(info.id.toStdString() + " " + std::to_string(int(format)) + " " + std::to_string(variant));
                const bool premultiplied = variant == 1;
                const bool masked = variant == 2;
                Raster* input = randomRaster(131, 97, format, 11 + quint32(format), premultiplied);
                input->position = point_d(-4, 3);
                const Raster before(*input);
                PixelGraph g(info.id, input);
                StaticRasterNode* maskSource = nullptr;
                std::unique_ptr<Raster> maskBefore;
                if (masked && (dynamic_cast<RasterModifierNode*>(g.node) || info.id == ExtractRasterNode::IdType)) {
                    Raster* mask = randomRaster(60, 50, Gray8, 3);
                    mask->position = point_d(10, 20);
                    maskBefore.reset(new Raster(*mask));
                    maskSource = feedPort(g, RasterModifierNode::MaskInputPort, mask);
                }
                g.run();
                EXPECT_TRUE(sameRaster(*g.source->raster(), before));
                const Raster* out = heldOutput(g, g.source);
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(out->pixelData(), g.source->raster()->pixelData());
                if (maskSource) {
                    EXPECT_TRUE(sameRaster(*maskSource->raster(), *maskBefore));
                }
            }
        }
    }
}

// The held raster replaced after a pass: the output of that pass stays
// readable, and the next pass reads the new content.
TEST(StaticInput, ReplacingTheHeldRasterKeepsTheLastOutputReadable)
{
    Raster* first = randomRaster(40, 30, RGBA8, 1);
    const Raster firstCopy(*first);
    PixelGraph g(InvertChannelNode::IdType, first);
    g.run();
    const Raster* published = heldOutput(g, g.source);
    ASSERT_NE(published, nullptr);
    Raster* second = randomRaster(20, 10, RGBA8, 2);
    const Raster secondCopy(*second);
    g.source->setRaster(second);
    // The old content now lives only through the cache's output.
    EXPECT_TRUE(sameRaster(*published, firstCopy));
    g.run();
    const Raster* next = heldOutput(g, g.source);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(sameRaster(*next, secondCopy));
}

// Swap channels writes its RGBA8 output from the input: over odd sizes,
// whole and fractional positions (the latter start from a copy), strips and
// random choices of sources, the pixels are those of rebuilding a copy of
// the straight input in place over the region the base hands over.
TEST(SwapChannels, NodeMatchesRebuildingACopyOnARandomCorpus)
{
    QRandomGenerator random(77);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        StripCount count(round % 2 ? 6 : 1);
        const unsigned w = 1 + random.bounded(173u);
        const unsigned h = 1 + random.bounded(151u);
        const bool premultiplied = round % 3 == 0;
        Raster* input = randomRaster(w, h, RGBA8, quint32(round), premultiplied);
        input->position = round % 4 == 1 ? point_d(2.5, -1.25) : point_d(random.bounded(9) - 4, 7);
        Raster want(*input);
        want.demultiply();
        const int options[4] = {random.bounded(4), random.bounded(4), random.bounded(4), random.bounded(4)};
        // Every fifth round keeps the defaults: every channel from itself.
        PixelGraph g(SwapRasterChannelNode::IdType, input);
        if (round % 5 != 0) {
            g.set(SwapRasterChannelNode::RedParameter, options[0]);
            g.set(SwapRasterChannelNode::GreenParameter, options[1]);
            g.set(SwapRasterChannelNode::BlueParameter, options[2]);
            g.set(SwapRasterChannelNode::AlphaParameter, options[3]);
            ChannelSources sources;
            sources.red = memoryChannelOfOption(options[0]);
            sources.green = memoryChannelOfOption(options[1]);
            sources.blue = memoryChannelOfOption(options[2]);
            sources.alpha = memoryChannelOfOption(options[3]);
            // Over the pixels the base hands to the hook: a fractional
            // position leaves the last column or row of a copy as it was.
            swapChannels(regionViewOf<bgra8_view>(want, RasterModifierNode::truncatedRegion(want.bounds())), sources);
        }
        const Raster* out = g.run();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(sameRaster(*out, want));
    }
}

// Multiply writes a straight RGBA8 input premultiplied into its output
// instead of converting a copy: over odd sizes, whole and fractional
// positions, strips, straight and premultiplied inputs and both modes, the
// output is the copy converted in place, settings and pixels alike.
TEST(RasterMultiply, NodeMatchesConvertingACopyOnARandomCorpus)
{
    QRandomGenerator random(31);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        StripCount count(round % 2 ? 6 : 1);
        const unsigned w = 1 + random.bounded(181u);
        const unsigned h = 1 + random.bounded(149u);
        const bool premultiplied = round % 3 == 2;
        const bool demultiply = round % 5 == 4;
        Raster* input = randomRaster(w, h, RGBA8, quint32(100 + round), premultiplied);
        input->position = round % 4 == 1 ? point_d(-0.5, 3.75) : point_d(random.bounded(9) - 4, -2);
        input->colorSpace = QColorSpace(QColorSpace::SRgbLinear);
        input->setAttributes(0x2, true);
        Raster want(*input);
        want.demultiply();
        if (!demultiply)
            want.premultiply();
        PixelGraph g(RasterMultiplyNode::IdType, input);
        if (demultiply)
            g.set(RasterMultiplyNode::ModeParameter, int(RasterMultiplyNode::Demultiply));
        const Raster* out = g.run();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(sameRaster(*out, want));
        EXPECT_EQ(out->colorSpace, want.colorSpace);
        EXPECT_EQ(out->isPremultiplied(), !demultiply);
    }
}

// Weighing alpha by an 8-bit mask, selected and unselected, over 8-bit
// rasters the mask covers in part, at odd sizes and offsets: every byte is
// the per-pixel arithmetic's, alpha times the mask's weight or its
// complement, a weight of 0 outside the mask.
TEST(MaskedAlpha, EightBitWeighingMatchesThePerPixelArithmetic)
{
    QRandomGenerator random(5);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const PixelFormat format = round % 2 ? Gray8 : RGBA8;
        const unsigned w = 1 + random.bounded(97u);
        const unsigned h = 1 + random.bounded(61u);
        std::unique_ptr<Raster> raster(randomRaster(w, h, format, quint32(round)));
        raster->position = point_d(random.bounded(7) - 3, random.bounded(7) - 3);
        const unsigned mw = 1 + random.bounded(80u);
        const unsigned mh = 1 + random.bounded(50u);
        std::unique_ptr<Raster> mask(randomRaster(mw, mh, Gray8, quint32(50 + round)));
        mask->position = point_d(random.bounded(30) - 10, random.bounded(20) - 10);
        const bounds_i region(random.bounded(20) - 10, random.bounded(20) - 10, 40 + random.bounded(60),
                              30 + random.bounded(40));
        const bool selected = round % 4 < 2;
        Raster want(*raster);
        const std::size_t offset = format == RGBA8 ? 3 : 0;
        const int px = int(raster->position.x), py = int(raster->position.y);
        const int mx = int(mask->position.x), my = int(mask->position.y);
        for (int y = std::max(region.y1, py); y < std::min(region.y2, py + int(h)); ++y)
            for (int x = std::max(region.x1, px); x < std::min(region.x2, px + int(w)); ++x) {
                const bool inside = x >= mx && y >= my && x < mx + int(mask->width()) && y < my + int(mask->height());
                const unsigned char* at = mask->pixelData() + std::size_t(y - my) * mask->scanWidth();
                const double m = inside ? at[x - mx] / 255.0 : 0.0;
                unsigned char* p = want.pixelData() + std::size_t(y - py) * want.scanWidth()
                    + std::size_t(x - px) * want.pitch() + offset;
                *p = std::uint8_t(double(*p) * (selected ? m : -m + 1.0));
            }
        weighAlphaByMask(*raster, region, *mask, selected ? MaskWeighting::Selected : MaskWeighting::Unselected);
        EXPECT_TRUE(samePixels(*raster, want));
    }
}

// Delete pixels on a raster whose integer region the int range cuts short:
// the pixels the pass cannot reach are transparent, never left unwritten.
TEST(OverwritingKinds, PixelsBeyondTheIntRangeAreTransparent)
{
    Raster* input = solidRaster(64, 8, RGBA8, {9, 8, 7, 255});
    input->position = point_d(2147483647.0 - 20.0, 0.0);
    PixelGraph g(DeletePixelsNode::IdType, input);
    const Raster* out = g.run();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 64u);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 64; ++x)
            ASSERT_EQ(pixelAt(*out, x, y), (std::vector<int> {0, 0, 0, 0})) << x << ',' << y;
}

} // namespace shared_input_test
} // namespace krel::test
