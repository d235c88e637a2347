// The raster noise deform node through a scene pass: the margin it grows
// by, the resampling checked against a plain bilinear remap with the same
// unnormalised weights, the mask's reach and value, row strips, and the
// formats and amounts that must neither misread pixels nor overflow.

#include "tests/plugins/standard/noise_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace krel::test {
using namespace krel::standard;
namespace raster_noise_deform_test {

using Deform = RasterNoiseDeformNode;

// The bilinear weight of subpixel offset k (0..511) in the unnormalised
// table: 16384 at the pixel itself, and 64 in place of 0 at entry 0.
int tableWeight(int k)
{
    // Entries k and k + 256 are the two weights of one axis, and they sum to 16384 for k = 1..255:
    // k = 64 gives 4096 and 320 gives 12288. At k = 0 the sum is 64 + 16384 = 16448, so even an
    // unmoved sample takes a little from its right and lower neighbours.
    if (k == 0)
        return 64;
    // Distance from the centre entry 256, so the weight falls off evenly on both sides: 128 and
    // 384 both give 8192.
    const int i = k >= 256 ? k - 256 : 256 - k;
    return int(std::lround(16384.0 * (1.0 - i / 256.0)));
}

int subpixel(double v)
{
    // Rounds to the nearest 1/256, halves away from zero, because the cast cuts towards zero. -1.5
    // becomes -384.5 and then -384; adding 0.5 on the negative side too would give -383.
    return int(v < 0.0 ? v * 256.0 - 0.5 : v * 256.0 + 0.5);
}

// A plain remap loop over a grey raster with the node's displacements and
// weights: what the AGG pipeline must give for an unmasked grey pass.
Raster remapGray(const Raster& grown, const NoiseGenerator& g)
{
    Raster out(grown.width(), grown.height(), Gray8, Color());
    const int w = int(grown.width());
    const int h = int(grown.height());
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The noise is asked at pixel centres counted from the grown raster's own corner. The
            // raster's position takes no part, which the warp test checks with an input at (2,
            // -3).
            const double x = i + 0.5;
            const double y = j + 0.5;
            const point_d d = g.noise(x, y);
            // The clamp keeps the product inside int for a huge displacement, yet still lands
            // outside the raster: -2.0 gives -512 - 128 = -640, hence columns -3 and -2, which
            // read as 0. Taking off 128, half a pixel, makes an unmoved centre fall on its own
            // pixel with fraction 0.
            const int sx = subpixel(std::clamp(x + d.x, -2.0, w + 2.0)) - 128;
            const int sy = subpixel(std::clamp(y + d.y, -2.0, h + 2.0)) - 128;
            // The shift rounds down for negative values too, and the mask below gives the matching
            // fraction in 0..255: -1 is pixel -1 with fraction 255. A division would round towards
            // zero and misplace samples left of the raster.
            const int xl = sx >> 8;
            const int yl = sy >> 8;
            const int fx = sx & 255;
            const int fy = sy & 255;
            long sum = 0;
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a) {
                    // The left pixel takes the entry at fx + 256 and the right one the entry at
                    // fx, so with fx = 64 the left weighs 12288 and the right 4096.
                    const int wx = a ? tableWeight(fx) : tableWeight(fx + 256);
                    const int wy = b ? tableWeight(fy) : tableWeight(fy + 256);
                    const int px = xl + a;
                    const int py = yl + b;
                    // Neighbours outside the raster count as 0 rather than repeating the edge, so
                    // the edges fade to black.
                    const int v = px >= 0 && py >= 0 && px < w && py < h ? pixelAt(grown, px, py)[0] : 0;
                    // Each product is rounded back to 14 bits by itself, before it meets the pixel
                    // value. Rounding the whole sum once would give other bytes, and the warp test
                    // asks for equality. The largest product, 16384 * 16384, still fits an int.
                    sum += long((wx * wy + 8192) >> 14) * v;
                }
            // The sum is cut, not rounded. The limit matters because the weights can exceed 16384:
            // four white pixels at fraction 0 give 255 * 16512 >> 14 = 256, which would wrap to 0
            // in a byte.
            out.pixelData()[std::size_t(j) * out.scanWidth() + i] = std::uint8_t(std::min(255L, sum >> 14));
        }
    return out;
}

int largestStep(const Raster& a, const Raster& b)
{
    // Walks the bytes of a's rows and assumes that b has the same format and is at least as large,
    // so callers compare bounds first. It suits 8-bit channels only: the 16-bit values 255 and 256
    // are one apart, but their low bytes differ by 255.
    int most = 0;
    for (unsigned y = 0; y < a.height(); ++y)
        for (unsigned x = 0; x < a.width() * a.pitch(); ++x)
            most = std::max(most, std::abs(int(pixelAt(a, 0, y)[x]) - int(pixelAt(b, 0, y)[x])));
    return most;
}

bool samePixels(const Raster& a, const Raster& b)
{
    // Size and format must agree before rows are compared, or memcmp would read past the smaller
    // raster. Position is not compared, so tests that care about placement check the bounds
    // themselves.
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    // Row by row over the visible bytes, so that padding at the end of a scan line cannot make
    // equal rasters differ.
    for (unsigned y = 0; y < a.height(); ++y)
        if (std::memcmp(pixelAt(a, 0, y), pixelAt(b, 0, y), std::size_t(a.width()) * a.pitch()) != 0)
            return false;
    return true;
}

// One deform of `input` (with `mask` when given) in a fresh scene.
struct DeformRun {
    DeformRun(Raster* input, double amount, Raster* mask = nullptr)
    {
        // The amount and the inputs have to be in place before the pass. Without a mask the mask
        // port is left unfed, which is a different case from feeding a white one.
        node = s.add(Deform::IdType);
        node->setParameterValue(Deform::NoiseBase + NoiseNodeFeatures::Amount, amount);
        s.feed(node, Deform::InputPort, input);
        if (mask)
            s.feed(node, Deform::MaskInputPort, mask);
        s.pass();
        out = s.output(node);
    }
    // The scene comes first because node and out point to things reached through it: they are good
    // only while this object lives.
    NoiseScene s {64, 48, RGBA8};
    Node* node = nullptr;
    const Raster* out = nullptr;
};

TEST(RasterNoiseDeform, TheAmountRoundedUpIsTheMarginOnEverySide)
{
    // The input covers (5, 5) to (25, 15); 3.2 rounds up to 4, which gives (1, 1) to (29, 19).
    DeformRun run(randomNoiseRaster(20, 10, RGBA8, 1, point_d(5, 5)), 3.2);
    ASSERT_NE(run.out, nullptr);
    EXPECT_EQ(run.out->integerBounds(), bounds_i(1, 1, 29, 19));

    DeformRun negative(randomNoiseRaster(20, 10, RGBA8, 1, point_d(5, 5)), -3.2);
    ASSERT_NE(negative.out, nullptr);
    EXPECT_EQ(negative.out->integerBounds(), bounds_i(5, 5, 25, 15)) << "a negative amount grows nothing";
    // The same arguments rebuild the input's pixels. A difference above 2 is more than the
    // resampling of an unmoved raster leaves, as the amount zero test shows, so it proves
    // movement.
    std::unique_ptr<Raster> input(randomNoiseRaster(20, 10, RGBA8, 1, point_d(5, 5)));
    EXPECT_GT(largestStep(*negative.out, *input), 2) << "but still displaces";
}

TEST(RasterNoiseDeform, TheMarginStaysWithinTheRasterLimit)
{
    // The longer side sets the limit: for 10 x 20 the margin stops at (16384 - 20) / 2 = 8182, and
    // a side already at 16384 leaves 0. Negative and NaN amounts give 0 as well.
    EXPECT_EQ(Deform::margin(3.2, 10, 10), 4);
    EXPECT_EQ(Deform::margin(-1.0, 10, 10), 0);
    EXPECT_EQ(Deform::margin(std::nan(""), 10, 10), 0);
    EXPECT_EQ(Deform::margin(1e300, 10, 20), (16384 - 20) / 2);
    EXPECT_EQ(Deform::margin(5.0, 16384, 1), 0);
}

TEST(RasterNoiseDeform, TheWarpMatchesAPlainBilinearRemap)
{
    // The margins are 1, 8 and 0, so the remap is checked with a whole, a rounded up and a missing
    // margin.
    for (double amount : {1.0, 7.5, -4.0}) {
        DeformRun run(randomNoiseRaster(40, 30, Gray8, 3, point_d(2, -3)), amount);
        ASSERT_NE(run.out, nullptr);
        const int n = Deform::margin(amount, 40, 30);
        std::unique_ptr<Raster> input(randomNoiseRaster(40, 30, Gray8, 3, point_d(2, -3)));
        std::unique_ptr<Raster> grown(input->resizedDelta(size_i(n, n)));
        // The node's own generator is used, so both sides share one noise and the comparison can
        // be exact.
        auto g = generatorOf(run.s.cacheOf(run.node), Deform::NoiseBase);
        const Raster expected = remapGray(*grown, *g);
        EXPECT_TRUE(samePixels(*run.out, expected)) << amount;
    }
}

TEST(RasterNoiseDeform, AmountZeroKeepsTheInputWithinTwoSteps)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        DeformRun run(randomNoiseRaster(30, 30, format, 5), 0.0);
        ASSERT_NE(run.out, nullptr);
        std::unique_ptr<Raster> input(randomNoiseRaster(30, 30, format, 5));
        ASSERT_EQ(run.out->integerBounds(), input->integerBounds());
        // Equality would be too strict: at fraction 0 the neighbours still weigh 64 each, so a
        // pixel of 100 beside two of 255 comes out as 101.
        EXPECT_LE(largestStep(*run.out, *input), 2) << format;
    }
}

TEST(RasterNoiseDeform, MasksThatLeaveEveryPixelInPlaceGiveTheGrownInput)
{
    std::unique_ptr<Raster> input(randomNoiseRaster(30, 20, RGBA8, 9, point_d(4, 4)));
    std::unique_ptr<Raster> grown(input->resizedDelta(size_i(6, 6)));

    // The mask spans -10 to 50 both ways and so covers the whole grown raster, (-2, -2) to (40,
    // 30). The pixels stay in place but are still resampled, hence the tolerance of 2.
    DeformRun black(new Raster(*input), 6.0, solidNoiseRaster(60, 60, Gray8, {0}, point_d(-10, -10)));
    ASSERT_NE(black.out, nullptr);
    EXPECT_EQ(black.out->integerBounds(), grown->integerBounds());
    EXPECT_LE(largestStep(*black.out, *grown), 2);

    // A transparent white mask pixel weighs nothing.
    DeformRun clear(new Raster(*input), 6.0, solidNoiseRaster(60, 60, RGBA8, {255, 255, 255, 0}, point_d(-10, -10)));
    ASSERT_NE(clear.out, nullptr);
    EXPECT_TRUE(samePixels(*clear.out, *black.out));

    // Here mask and raster do not meet, nothing is resampled, and the grown input must come back
    // byte for byte.
    DeformRun apart(new Raster(*input), 6.0, solidNoiseRaster(10, 10, Gray8, {255}, point_d(200, 200)));
    ASSERT_NE(apart.out, nullptr);
    EXPECT_TRUE(samePixels(*apart.out, *grown)) << "a mask away from the raster renders nothing";
}

TEST(RasterNoiseDeform, AnOpaqueWhiteMaskWarpsInsideItsBoundsOnly)
{
    std::unique_ptr<Raster> input(randomNoiseRaster(40, 30, RGBA8, 11));
    DeformRun whole(new Raster(*input), 3.0);
    // The mask's corner lies inside the raster, off the raster's own corner.
    DeformRun masked(new Raster(*input), 3.0, solidNoiseRaster(15, 12, Gray8, {255}, point_d(10, 8)));
    ASSERT_NE(whole.out, nullptr);
    ASSERT_NE(masked.out, nullptr);
    std::unique_ptr<Raster> grown(input->resizedDelta(size_i(3, 3)));
    ASSERT_EQ(masked.out->integerBounds(), grown->integerBounds());
    // Turns pixel indices into scene coordinates, in which the mask is placed: with left = -3,
    // index 13 is scene column 10.
    const int left = int(masked.out->position.x);
    const int top = int(masked.out->position.y);
    int wrongInside = 0;
    int wrongOutside = 0;
    for (int y = 0; y < int(masked.out->height()); ++y)
        for (int x = 0; x < int(masked.out->width()); ++x) {
            const bool inside = x + left >= 10 && x + left < 25 && y + top >= 8 && y + top < 20;
            // Both runs grow by 3, so one index means the same place in all three rasters. Inside
            // the mask the pixels must equal the unmasked warp, outside it the untouched grown
            // input.
            const Raster& reference = inside ? *whole.out : *grown;
            (inside ? wrongInside : wrongOutside) += std::memcmp(pixelAt(*masked.out, x, y), pixelAt(reference, x, y), 4) ? 1 : 0;
        }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);

    // A three-channel mask is its luminance, with nothing cleared.
    DeformRun rgb(new Raster(*input), 3.0, solidNoiseRaster(15, 12, RGB8, {255, 255, 255}, point_d(10, 8)));
    ASSERT_NE(rgb.out, nullptr);
    EXPECT_TRUE(samePixels(*rgb.out, *masked.out));
}

TEST(RasterNoiseDeform, AGreyMaskScalesTheDisplacement)
{
    std::unique_ptr<Raster> input(randomNoiseRaster(40, 30, Gray8, 12));
    DeformRun half(new Raster(*input), 8.0, solidNoiseRaster(80, 80, Gray8, {128}, point_d(-20, -20)));
    DeformRun halfAmount(new Raster(*input), 8.0 * 128.0 / 255.0);
    ASSERT_NE(half.out, nullptr);
    ASSERT_NE(halfAmount.out, nullptr);
    // The same displacement over a raster grown by the full amount.
    auto g = generatorOf(half.s.cacheOf(half.node), Deform::NoiseBase);
    // Mask value 128 scales the displacement to 8 * 128 / 255, about 4.02, but not the margin. The
    // expected raster is therefore grown by 8, where an amount of 4.02 would give only 5.
    g->setAmount(8.0 * 128.0 / 255.0);
    std::unique_ptr<Raster> grown(input->resizedDelta(size_i(8, 8)));
    EXPECT_TRUE(samePixels(*half.out, remapGray(*grown, *g)));
}

TEST(RasterNoiseDeform, RowStripsGiveTheSinglePassPixels)
{
    for (bool withMask : {false, true}) {
        std::unique_ptr<Raster> input(randomNoiseRaster(300, 200, RGBA8, 21, point_d(3, 1)));
        // Makes a new mask for each run. Its fractional position checks that strips agree on where
        // a mask off the pixel grid lies.
        auto mask = [&] { return withMask ? solidNoiseRaster(120, 90, Gray8, {200}, point_d(40.5, 30.25)) : nullptr; };
        std::unique_ptr<DeformRun> single;
        {
            // The block ends the one-strip setting before the six-strip one begins, while the
            // pointer outside keeps the first run's scene and output alive for the comparison.
            NoiseStrips one(1);
            single = std::make_unique<DeformRun>(new Raster(*input), 5.5, mask());
        }
        NoiseStrips six(6);
        DeformRun strips(new Raster(*input), 5.5, mask());
        ASSERT_NE(single->out, nullptr);
        ASSERT_NE(strips.out, nullptr);
        EXPECT_TRUE(samePixels(*single->out, *strips.out)) << withMask;
    }
}

TEST(RasterNoiseDeform, ThreeChannelRastersAreWarpedAndKeepTheirFormat)
{
    for (PixelFormat format : {RGB8, RGB16}) {
        std::unique_ptr<Raster> input(randomNoiseRaster(30, 20, format, 4));
        DeformRun still(new Raster(*input), 0.0);
        ASSERT_NE(still.out, nullptr);
        EXPECT_EQ(still.out->format(), format);
        // RGB16 is left out because largestStep compares bytes, not 16-bit values.
        if (format == RGB8) {
            EXPECT_LE(largestStep(*still.out, *input), 2);
        }
        DeformRun moved(new Raster(*input), 4.0);
        ASSERT_NE(moved.out, nullptr);
        EXPECT_EQ(moved.out->format(), format);
        EXPECT_EQ(moved.out->width(), 38u);
    }
}

TEST(RasterNoiseDeform, SixteenBitRastersAreWarped)
{
    for (PixelFormat format : {RGBA16, Gray16}) {
        std::unique_ptr<Raster> input(randomNoiseRaster(30, 20, format, 8));
        DeformRun run(new Raster(*input), 0.0);
        ASSERT_NE(run.out, nullptr);
        EXPECT_EQ(run.out->format(), format);
        int most = 0;
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned x = 0; x < 30; ++x)
                for (unsigned c = 0; c < input->channelCount(); ++c)
                    most = std::max(most, std::abs(int(wordAt(*run.out, x, y, c)) - int(wordAt(*input, x, y, c))));
        // One 8-bit step is 65535 / 255 = 257 in 16 bits, so this is the same tolerance of two
        // steps.
        EXPECT_LE(most, 2 * 257);
    }
}

TEST(RasterNoiseDeform, AHugeAmountStaysWithinTheLimitAndOverflowsNothing)
{
    // The width leaves room for (16384 - 16000) / 2 = 192 on each side. The height gets the same
    // margin although it could grow further: 2 + 384 = 386.
    DeformRun run(solidNoiseRaster(16000, 2, Gray8, {90}), 1e6);
    ASSERT_NE(run.out, nullptr);
    EXPECT_EQ(run.out->width(), 16384u);
    EXPECT_EQ(run.out->height(), 2u + 2u * 192u);
}

TEST(RasterNoiseDeform, NoInputGivesAnEmptyRaster)
{
    NoiseScene s;
    Node* node = s.add(Deform::IdType);
    s.pass();
    const Raster* out = s.output(node);
    // Either no output or a null raster will do; the test fixes only that no pixels appear.
    EXPECT_TRUE(!out || out->isNull());
}

TEST(RasterNoiseDeform, RegistrationRecordAndParameters)
{
    const NodeInformation info = Deform::info();
    EXPECT_EQ(info.id, QByteArray("krel.plugin.node.raster.noise_deform"));
    EXPECT_EQ(info.categories, (QVector<QByteArray>{NodeInformation::NodeCategoryIds::Raster,
                                                    NodeInformation::NodeCategoryIds::Deformer}));
    EXPECT_EQ(info.attributes, 1);
    EXPECT_EQ(info.inputType, 1);
    EXPECT_EQ(info.outputType, 1);
    // Must come before makeKind, which finds the node by its id; this test may also run alone, so
    // it cannot rely on another one for it.
    ensureNoiseKinds();
    std::unique_ptr<Node> node(Node::makeKind(Deform::IdType, true));
    ASSERT_NE(node, nullptr);
    // The indices are plain numbers on purpose of the check: if parameters or ports shift, these
    // lines fail.
    EXPECT_EQ(node->parameterValue(2).toDouble(), 1.0);
    EXPECT_EQ(node->parameterValue(15).toDouble(), -1.0);
    EXPECT_EQ(node->dataPort(2)->name(), QStringLiteral("Mask Input"));
}

} // namespace raster_noise_deform_test
} // namespace krel::test
