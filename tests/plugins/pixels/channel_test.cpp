// Extract channel, invert, multiply alpha and swap channels evaluated as
// nodes, with QImage's premultiplied conversion as the peer of multiply.

#include "pixels_fixture.h"

#include "plugins/pixels/plugin/raster_views.h"

#include "studio/core/core.h"

#include <QImage>

#include <gtest/gtest.h>

namespace krel::test {
namespace channel_test {

TEST(ExtractChannel, PortsAndParameter)
{
    ensurePixelKinds();
    // The node stands alone here with no PixelGraph around it, so the unique_ptr has to release
    // it. ASSERT_TRUE stops the test on a null node or port before the lines below dereference it.
    std::unique_ptr<Node> node(Node::makeKind(ExtractChannelNode::IdType, true));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->attributes() & 0x800, 0x800);
    ASSERT_TRUE(node->dataPort(0));
    ASSERT_TRUE(node->dataPort(1));
    EXPECT_EQ(node->dataPort(0)->name(), translate(47));
    EXPECT_EQ(node->dataPort(1)->name(), translate(24));
    EXPECT_TRUE(node->dataPort(0)->isInput());
    EXPECT_EQ(node->parameterData(ExtractChannelNode::ChannelParameter, Parameter::NameRole).toString(),
              QStringLiteral("Channel"));
}

// An opaque pixel has the largest word of its depth as alpha, so the result must be 255 in Gray8
// or 65535 in Gray16: the depth follows the input while the channel count drops to one. Pixels (0,
// 0) and (139, 109) are opposite corners, so a strip left unwritten at either end shows up, with
// one strip as with six.
TEST(ExtractChannel, AlphaOfOpaqueColourIsFullGreyOfTheSameSizeAndPlace)
{
    struct Case {
        PixelFormat in;
        std::initializer_list<int> pixel;
        PixelFormat out;
        int full;
    };
    for (const Case& c : {Case {RGBA8, {1, 2, 3, 255}, Gray8, 255}, Case {RGBA16, {1, 2, 3, 65535}, Gray16, 65535}}) {
        for (int strips : {1, 6}) {
            // The strip count is a named object in the loop body, so it is still alive when run()
            // evaluates the graph further down.
            StripCount count(strips);
            PixelGraph g(ExtractChannelNode::IdType, solidRaster(140, 110, c.in, c.pixel, {-3.0, 8.0}));
            g.set(ExtractChannelNode::ChannelParameter, 3);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_EQ(out->format(), c.out);
            EXPECT_EQ(out->width(), 140u);
            EXPECT_EQ(out->height(), 110u);
            EXPECT_EQ(out->position, point_d(-3.0, 8.0));
            EXPECT_EQ(pixelAt(*out, 0, 0), (std::vector<int> {c.full}));
            EXPECT_EQ(pixelAt(*out, 139, 109), (std::vector<int> {c.full}));
        }
    }
}

// Extraction reads the stored word and does not undo premultiplication. With red 128 at alpha 128
// the straight red would be 128 * 255 / 128 = 255, so a result of 128 proves that no division took
// place.
TEST(ExtractChannel, ChannelsAreCopiedAsStored)
{
    // Premultiplied half-transparent red: red is stored as 128.
    Raster* in = solidRaster(5, 4, RGBA8, {0, 0, 128, 128});
    in->setIsPremultiplied(true);
    PixelGraph g(ExtractChannelNode::IdType, in);
    g.set(ExtractChannelNode::ChannelParameter, 2);
    EXPECT_EQ(pixelAt(*g.run(), 4, 3), (std::vector<int> {128}));
    // The four words differ, so picking a wrong channel cannot give the right answer by chance.
    // Channel numbers here are positions in memory, blue, green, red, alpha: channel 2 gives 33,
    // the red word.
    const int expected[] = {11, 22, 33, 44};
    for (int channel = 0; channel < 4; ++channel) {
        PixelGraph each(ExtractChannelNode::IdType, solidRaster(3, 3, RGBA8, {11, 22, 33, 44}));
        each.set(ExtractChannelNode::ChannelParameter, channel);
        EXPECT_EQ(pixelAt(*each.run(), 1, 1), (std::vector<int> {expected[channel]})) << channel;
    }
}

TEST(ExtractChannel, GreyThreeChannelAndOutOfRangeChannels)
{
    struct Case {
        PixelFormat format;
        std::initializer_list<int> pixel;
        int channel;
        int expected;
    };
    // Grey answers with its one word for channels 0 to 3, so Gray8 77 asked for channel 3 is still
    // 77. Three-channel formats store no alpha, and channel 3 yields the full word of the depth,
    // 255 or 65535. Channels 9 and -1 lie outside the range and yield 0 instead of failing.
    const Case cases[] = {
        {Gray8, {77}, 0, 77},      {Gray8, {77}, 3, 77},         {Gray16, {7777}, 2, 7777},
        {RGB8, {5, 6, 7}, 2, 7},   {RGB8, {5, 6, 7}, 3, 255},    {RGB16, {5, 6, 7}, 3, 65535},
        {RGBA8, {1, 2, 3, 4}, 9, 0}, {RGB8, {5, 6, 7}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(int(c.format)).arg(c.channel).toStdString());
        ensurePixelKinds();
        Raster* in = solidRaster(6, 5, c.format, c.pixel);
        // extractChannel is called directly, without a graph, so the caller keeps the input and
        // also owns the result. The input is deleted before the result is read, which means the
        // result must hold pixels of its own.
        std::unique_ptr<Raster> out(extractChannel(*in, c.channel));
        delete in;
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 6u);
        EXPECT_EQ(pixelAt(*out, 5, 4), (std::vector<int> {c.expected}));
    }
}

// Random pixels of every format, cut into strips, for channels in and out
// of range: each output word is the pixel's word of that channel, grey's
// only word, a full word for the alpha of three channels, or zero.
TEST(ExtractChannel, EveryFormatAndChannelOverRandomPixels)
{
    ensurePixelKinds();
    StripCount count(6);
    for (PixelFormat format : {Gray8, Gray16, RGB8, RGB16, RGBA8, RGBA16}) {
        const std::unique_ptr<Raster> in(randomRaster(110, 100, format, 21));
        const int channels = int(in->channelCount());
        // A colorDepth() of 1 stands for 16-bit words here, so it selects 65535 as the full word;
        // otherwise the full word is 255.
        const int full = in->colorDepth() == 1 ? 65535 : 255;
        // The range goes one step past both ends of the valid channels 0 to 3, so -1 and 4
        // exercise the zero result.
        for (int channel = -1; channel <= 4; ++channel) {
            SCOPED_TRACE(testing::Message() << int(format) << " channel " << channel);
            const std::unique_ptr<Raster> out(extractChannel(*in, channel));
            ASSERT_TRUE(out);
            for (unsigned y = 0; y < in->height(); ++y)
                for (unsigned x = 0; x < in->width(); ++x) {
                    const std::vector<int> p = pixelAt(*in, x, y);
                    int want = 0;
                    // Grey has to be tested first: with one channel the next condition would
                    // accept channel 0 alone and channels 1 to 3 would wrongly expect zero. For
                    // RGB8, channel 3 fails channel < channels and reaches the last branch, which
                    // expects 255; for RGBA8 it passes and expects the stored alpha.
                    if (channels == 1 && channel >= 0 && channel <= 3)
                        want = p[0];
                    else if (channel >= 0 && channel < channels)
                        want = p[std::size_t(channel)];
                    else if (channel == 3 && channels == 3)
                        want = full;
                    // The assertion leaves the test at the first wrong pixel, so one mistake does
                    // not print thousands of failures for a 110 by 100 raster.
                    ASSERT_EQ(pixelAt(*out, x, y), std::vector<int> {want}) << x << "," << y;
                }
        }
    }
}

// Rows of one pixel, columns of one pixel and odd sizes, every format and
// channel, each word checked against the input's pixel.
TEST(ExtractChannel, OddShapesOnEveryFormatCopyTheChosenWord)
{
    StripCount count(3);
    // The shapes with one or two rows have fewer rows than the three strips asked for, and the odd
    // widths keep row lengths from being round numbers.
    const struct {
        unsigned w, h;
    } shapes[] = {{17, 13}, {1, 37}, {37, 1}, {1, 1}, {33, 2}};
    quint32 seed = 70;
    for (const auto& shape : shapes)
        for (PixelFormat format : {Gray8, Gray16, RGB8, RGB16, RGBA8, RGBA16}) {
            // The seed advances with each raster, so no two shape and format pairs share their
            // random sequence; the five shapes and six formats use seeds 71 to 100. The raster is
            // const and serves all six channel values.
            const std::unique_ptr<Raster> in(randomRaster(shape.w, shape.h, format, ++seed));
            const int channels = int(in->channelCount());
            const int full = in->colorDepth() == 1 ? 65535 : 255;
            for (int channel = -1; channel <= 4; ++channel) {
                SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h << " format " << int(format) << " channel "
                                                << channel);
                const std::unique_ptr<Raster> out(extractChannel(*in, channel));
                ASSERT_EQ(out->width(), shape.w);
                ASSERT_EQ(out->height(), shape.h);
                for (unsigned y = 0; y < shape.h; ++y)
                    for (unsigned x = 0; x < shape.w; ++x) {
                        const std::vector<int> p = pixelAt(*in, x, y);
                        int want = 0;
                        if (channels == 1 && channel >= 0 && channel <= 3)
                            want = p[0];
                        else if (channel >= 0 && channel < channels)
                            want = p[std::size_t(channel)];
                        else if (channel == 3 && channels == 3)
                            want = full;
                        ASSERT_EQ(pixelAt(*out, x, y), std::vector<int> {want}) << x << "," << y;
                    }
            }
        }
}

// With no parameter set, the colour switches are on and the alpha switch is off: 10, 20, 30 become
// 255 - 10 = 245, 235 and 225, while alpha stays 200.
TEST(InvertChannels, DefaultsInvertColourAndKeepAlpha)
{
    PixelGraph g(InvertChannelNode::IdType, solidRaster(4, 4, RGBA8, {10, 20, 30, 200}));
    EXPECT_EQ(pixelAt(*g.run(), 3, 3), (std::vector<int> {245, 235, 225, 200}));
}

TEST(InvertChannels, GreyInvertsWithAllSwitchesOffAndSixteenBitStays)
{
    PixelGraph g(InvertChannelNode::IdType, solidRaster(4, 4, Gray8, {40}));
    // The loop relies on the switch ids being consecutive, with RedParameter the lowest and
    // AlphaParameter the highest. Grey ignores the switches, so 40 still becomes 255 - 40 = 215.
    for (unsigned id = InvertChannelNode::RedParameter; id <= InvertChannelNode::AlphaParameter; ++id)
        g.set(id, false);
    EXPECT_EQ(pixelAt(*g.run(), 1, 2), (std::vector<int> {215}));

    Raster* wide = solidRaster(4, 4, RGBA16, {10, 20, 30, 65535});
    // The copy is taken before the graph receives the raster, so a change made in place would
    // still be noticed. The colour switches keep their defaults here, so the pixels stay because
    // of the 16-bit format and not because of the switches.
    const Raster copy(*wide);
    PixelGraph w(InvertChannelNode::IdType, wide);
    EXPECT_TRUE(samePixels(*w.run(), copy));
}

// Alpha goes from 255 to 0 and the colour bytes still read 10, 20, 30: inverting alpha does not
// rescale or clear the colour.
TEST(InvertChannels, AlphaSwitchAlone)
{
    PixelGraph g(InvertChannelNode::IdType, solidRaster(2, 2, RGBA8, {10, 20, 30, 255}));
    g.set(InvertChannelNode::RedParameter, false);
    g.set(InvertChannelNode::GreenParameter, false);
    g.set(InvertChannelNode::BlueParameter, false);
    g.set(InvertChannelNode::AlphaParameter, true);
    EXPECT_EQ(pixelAt(*g.run(), 0, 0), (std::vector<int> {10, 20, 30, 0}));
}

// Every combination of switches over random pixels, on whole rasters and on
// a region whose rows do not follow each other; bytes outside the region
// stay.
TEST(InvertChannels, EverySwitchCombinationFlipsExactlyTheChosenBytes)
{
    StripCount count(3);
    quint32 seed = 90;
    for (const auto& shape : {std::pair<unsigned, unsigned> {37, 23}, {1, 9}, {9, 1}})
        for (int bits = 0; bits < 16; ++bits) {
            // The bits follow the byte order in memory, so bit c belongs to byte c of a pixel and
            // the expected value below can test bits & (1 << c). For example, bits 5 turns on blue
            // (bit 0) and red (bit 2). Reordering these lines would break that match.
            InvertSwitches switches;
            switches.blue = bits & 1;
            switches.green = bits & 2;
            switches.red = bits & 4;
            switches.alpha = bits & 8;
            const std::unique_ptr<Raster> in(randomRaster(shape.first, shape.second, RGBA8, ++seed));
            for (bool region : {false, true}) {
                SCOPED_TRACE(testing::Message() << shape.first << "x" << shape.second << " switches " << bits
                                                << (region ? " region" : " whole"));
                // The work is done on a fresh copy, so the region pass does not start from bytes
                // the whole-raster pass has flipped, and the untouched input remains to compute
                // the expected values from.
                Raster out(*in);
                // Half-open: x2 and y2 are the first pixels past the cut.
                const bounds_i cut = region ? bounds_i(int(shape.first / 3), int(shape.second / 3), int(shape.first),
                                                       int(shape.second) - 1)
                                            : bounds_i(0, 0, int(shape.first), int(shape.second));
                // For 37 by 23 the region covers columns 12 to 36 and rows 7 to 21, so a row of
                // the region is 25 pixels while the raster's is 37 and the step to the next row
                // must use the raster's. For 9 by 1, y1 and y2 are both 0: the region is empty and
                // no byte may change.
                invertChannels(regionViewOf<bgra8_view>(out, cut), switches);
                for (unsigned y = 0; y < shape.second; ++y)
                    for (unsigned x = 0; x < shape.first; ++x) {
                        const bool inside = int(x) >= cut.x1 && int(x) < cut.x2 && int(y) >= cut.y1 && int(y) < cut.y2;
                        std::vector<int> want = pixelAt(*in, x, y);
                        if (inside)
                            for (int c = 0; c < 4; ++c)
                                if (bits & (1 << c))
                                    want[std::size_t(c)] = 255 - want[std::size_t(c)];
                        ASSERT_EQ(pixelAt(out, x, y), want) << x << "," << y;
                    }
            }
        }
}

TEST(RasterMultiply, MultiplyMarksAnOpaqueRasterPremultipliedAndKeepsItsValues)
{
    Raster* in = randomRaster(60, 50, RGBA8, 3);
    // Alpha is the fourth byte of a pixel, and rows are scanWidth() bytes apart. At alpha 255 the
    // product c * 255 / 255 is c again, so multiplying may change the premultiplied flag but no
    // value. This must come before the copy, which is the expected result.
    for (unsigned y = 0; y < in->height(); ++y)
        for (unsigned x = 0; x < in->width(); ++x)
            in->pixelData()[y * in->scanWidth() + x * 4 + 3] = 255;
    const Raster copy(*in);
    PixelGraph g(RasterMultiplyNode::IdType, in);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isPremultiplied());
    EXPECT_TRUE(samePixels(*out, copy));
    EXPECT_EQ(g.node->parameterData(RasterMultiplyNode::ModeParameter, Parameter::NameRole).toString(), translate(14));
}

// The straight value is 64 * 255 / 128 = 127.5, and the expected 127 fixes that the fraction is
// dropped and not rounded up. Alpha stays 128 and the flag is cleared.
TEST(RasterMultiply, DemultiplyGivesStraightPixels)
{
    Raster* in = solidRaster(3, 3, RGBA8, {64, 64, 64, 128});
    in->setIsPremultiplied(true);
    PixelGraph g(RasterMultiplyNode::IdType, in);
    g.set(RasterMultiplyNode::ModeParameter, int(RasterMultiplyNode::Demultiply));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->isPremultiplied());
    EXPECT_EQ(pixelAt(*out, 2, 2), (std::vector<int> {127, 127, 127, 128}));
}

// QImage's conversion to premultiplied ARGB32 of the same straight pixels.
// Both round c * a / 255 to nearest, but Qt adds its rounding term after the
// correction term, so a few values land one lower or higher.
TEST(RasterMultiply, MatchesQImagePremultipliedConversionOnARandomCorpus)
{
    for (int strips : {1, 6}) {
        StripCount count(strips);
        for (quint32 seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(seed);
            Raster* in = randomRaster(173, 89, RGBA8, seed);
            // This QImage is a view on the raster's own buffer, and it can be one because
            // Format_ARGB32 lies in memory as blue, green, red, alpha on little-endian machines.
            // The conversion makes a separate image, and it has to happen before the graph runs,
            // since the node may change the raster.
            const QImage straight(in->pixelData(), int(in->width()), int(in->height()), int(in->scanWidth()),
                                  QImage::Format_ARGB32);
            const QImage expected = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The mode is left unset, so this also relies on multiply being the default.
            PixelGraph g(RasterMultiplyNode::IdType, in);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            int worst = 0;
            long differing = 0;
            for (int y = 0; y < expected.height(); ++y) {
                const auto* e = expected.constScanLine(y);
                const auto* o = out->pixelData() + std::size_t(y) * out->scanWidth();
                for (int i = 0; i < expected.width() * 4; ++i) {
                    const int d = std::abs(int(e[i]) - int(o[i]));
                    worst = std::max(worst, d);
                    differing += d != 0;
                }
            }
            // The two bounds work together: no byte may be off by more than one, and the bytes
            // that are off must stay under one percent. For 173 by 89 pixels that is fewer than
            // 615 of 61588 bytes.
            EXPECT_LE(worst, 1);
            EXPECT_LT(differing, long(expected.width()) * expected.height() * 4 / 100);
        }
    }
}

TEST(SwapChannels, DefaultsAreTheIdentityAndRedBlueTrade)
{
    Raster* in = randomRaster(120, 100, RGBA8, 5);
    const Raster copy(*in);
    StripCount count(6);
    PixelGraph g(SwapRasterChannelNode::IdType, in);
    EXPECT_TRUE(samePixels(*g.run(), copy));

    PixelGraph t(SwapRasterChannelNode::IdType, solidRaster(3, 3, RGBA8, {10, 20, 30, 40}));
    // The options count red 0, green 1, blue 2, alpha 3, which is not the byte order in memory.
    // Red takes option 2 (blue) and blue takes option 0 (red), so the bytes 10, 20, 30, 40 become
    // 30, 20, 10, 40.
    t.set(SwapRasterChannelNode::RedParameter, 2);
    t.set(SwapRasterChannelNode::BlueParameter, 0);
    EXPECT_EQ(pixelAt(*t.run(), 1, 1), (std::vector<int> {30, 20, 10, 40}));
}

TEST(SwapChannels, AlphaFromRedCopiesStraightRed)
{
    // Premultiplied input: the node works on straight pixels.
    Raster* in = solidRaster(3, 3, RGBA8, {0, 0, 100, 200});
    in->setIsPremultiplied(true);
    PixelGraph g(SwapRasterChannelNode::IdType, in);
    g.set(SwapRasterChannelNode::AlphaParameter, 0);
    // Undoing the premultiplication gives 100 * 255 / 200 = 127.5, cut to 127. Alpha then takes
    // this straight red, and the expected pixel holds 127 in both places, so the red is not
    // multiplied by the new alpha.
    const int straightRed = std::min(255, 100 * 255 / 200);
    EXPECT_EQ(pixelAt(*g.run(), 2, 0), (std::vector<int> {0, 0, straightRed, straightRed}));
}

TEST(SwapChannels, OutOfRangeSourcesGiveZeroAndOtherFormatsStay)
{
    Raster* in = solidRaster(4, 4, RGBA8, {1, 2, 3, 4});
    Raster view(*in);
    // ChannelSources lists byte positions in memory order, one for each of blue, green, red and
    // alpha. Sources 7 and -1 name no byte, so blue and green become 0, while red and alpha keep 3
    // and 4.
    swapChannels(rasterView<bgra8_view>(view), ChannelSources {7, -1, 2, 3});
    EXPECT_EQ(pixelAt(view, 0, 0), (std::vector<int> {0, 0, 3, 4}));
    delete in;
    // An option past alpha maps to -1, which is one of the sources that swapChannels turns into
    // zero.
    EXPECT_EQ(memoryChannelOfOption(4), -1);

    for (PixelFormat format : {Gray8, RGBA16}) {
        Raster* other = solidRaster(3, 3, format, format == Gray8 ? std::initializer_list<int> {40}
                                                                    : std::initializer_list<int> {1, 2, 3, 65535});
        const Raster copy(*other);
        PixelGraph g(SwapRasterChannelNode::IdType, other);
        // Red from alpha would turn the 16-bit red 3 into 65535 if the node acted on this format,
        // so equal pixels show that it did not.
        g.set(SwapRasterChannelNode::RedParameter, 3);
        EXPECT_TRUE(samePixels(*g.run(), copy)) << int(format);
    }
}

// Every choice of sources, in and out of range, over a raster cut into
// strips: each byte comes from the pixel's own chosen byte, or is zero.
TEST(SwapChannels, EverySourceChoiceMovesTheChosenBytes)
{
    const std::unique_ptr<Raster> in(randomRaster(110, 100, RGBA8, 9));
    StripCount count(6);
    // Six choices for four destinations make 1296 combinations, including several destinations
    // reading the same source.
    const int choices[] = {-1, 0, 1, 2, 3, 7};
    for (int b : choices)
        for (int g : choices)
            for (int r : choices)
                for (int a : choices) {
                    Raster out(*in);
                    swapChannels(rasterView<bgra8_view>(out), ChannelSources {b, g, r, a});
                    Raster want(*in);
                    const int from[4] = {b, g, r, a};
                    for (unsigned y = 0; y < in->height(); ++y) {
                        // Sources are read from the untouched input and not from the raster being
                        // built. With sources 2, 1, 0, 3, byte 0 is overwritten first, and byte 2
                        // would then pick up the new value instead of the original blue.
                        const unsigned char* s = in->pixelData() + std::size_t(y) * in->scanWidth();
                        unsigned char* w = want.pixelData() + std::size_t(y) * want.scanWidth();
                        for (unsigned x = 0; x < in->width(); ++x)
                            for (unsigned c = 0; c < 4; ++c)
                                w[x * 4 + c] = from[c] >= 0 && from[c] <= 3 ? s[x * 4 + unsigned(from[c])] : 0;
                    }
                    ASSERT_TRUE(samePixels(out, want)) << b << " " << g << " " << r << " " << a;
                }
}

} // namespace channel_test
} // namespace krel::test
