// The raster noise node through a scene pass: the grey of its defaults,
// the placement of the noise in raster space whatever the raster's size or
// strip count, the bounds it takes without an input, saturation, and the
// formats the scene may ask for.

#include "tests/plugins/standard/noise_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
using namespace krel::standard;
namespace raster_noise_test {

using Noise = RasterNoiseNode;

// The grey the node writes for a mapped value v (before clamping).
std::uint8_t grey8(double v)
{
    // The order of conversions matters for exact equality: to float first, then the clamp, then a
    // cut instead of rounding, so 0.5 gives 127.5 and then 127. The comparison with 0 also sends
    // NaN to black.
    float f = float(v);
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    return std::uint8_t(f * 255.0f);
}

std::uint16_t grey16(double v)
{
    // Clamped in float as in grey8, but multiplied in double, where the product is exact. A float
    // product could round up to the next whole number just before the cut and be one too high.
    float f = float(v);
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    return std::uint16_t(double(f) * 65535.0);
}

// Pixels whose grey (first channel) differs from the node's formula.
int wrongPixels(const Raster& out, NodeCache* cache)
{
    // Takes the generator from the node's cache, so the expected values follow the parameters of
    // the run being checked; out and cache must belong to the same run.
    auto g = generatorOf(cache, Noise::NoiseBase);
    int wrong = 0;
    for (unsigned y = 0; y < out.height(); ++y)
        for (unsigned x = 0; x < out.width(); ++x) {
            // The noise is sampled at the pixel's corner in scene space, without the half pixel
            // the deform node adds. The position is a double, so the unsigned index is converted
            // and -7 + 3 is -4 instead of wrapping.
            const double v = g->noise1D(out.position.x + x, out.position.y + y);
            if (out.channelSize() == 8) {
                const unsigned char* p = pixelAt(out, x, y);
                bool ok = p[0] == grey8(v);
                // Four-channel results must repeat the grey and be opaque; for other channel
                // counts only the first channel is compared.
                if (out.channelCount() == 4)
                    ok = ok && p[1] == p[0] && p[2] == p[0] && p[3] == 255;
                wrong += ok ? 0 : 1;
            } else {
                bool ok = wordAt(out, x, y, 0) == grey16(v);
                if (out.channelCount() == 4)
                    ok = ok && wordAt(out, x, y, 1) == wordAt(out, x, y, 0) && wordAt(out, x, y, 3) == 65535;
                wrong += ok ? 0 : 1;
            }
        }
    return wrong;
}

TEST(RasterNoise, DefaultsGiveOpaqueGreyOfTheRawNoiseOverTheTruncatedSceneBounds)
{
    // The fractions are dropped, not rounded: 50.7 x 40.2 gives 50 x 40.
    NoiseScene s(50.7, 40.2, RGBA8);
    Node* node = s.add(Noise::IdType);
    s.pass();
    const Raster* out = s.output(node);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 50u);
    EXPECT_EQ(out->height(), 40u);
    EXPECT_EQ(out->position, point_d(0, 0));
    EXPECT_EQ(out->format(), RGBA8);
    NodeCache* cache = s.cacheOf(node);
    int wrong = 0;
    int distinct = 0;
    for (unsigned y = 0; y < out->height(); ++y)
        for (unsigned x = 0; x < out->width(); ++x) {
            const double raw = rawNoise(cache, Noise::NoiseBase, x, y);
            const unsigned char* p = pixelAt(*out, x, y);
            // Written out from the raw noise instead of through noise1D, so that the default
            // mapping itself is under test: raw -1 is 0, raw 0 is 127 and raw 1 is 255.
            const auto g = std::uint8_t(float((raw + 1.0) / 2.0) * 255.0f);
            wrong += (p[0] == g && p[1] == g && p[2] == g && p[3] == 255) ? 0 : 1;
            // Counts pixels unlike the first one; without it a constant raster could pass
            // unnoticed.
            distinct += p[0] != pixelAt(*out, 0, 0)[0] ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(distinct, 0) << "the noise varies over the raster";
}

TEST(RasterNoise, TheSamePositionGivesTheSamePixelWhateverTheSizeOrStrips)
{
    NoiseScene small(50, 50, Gray8);
    Node* a = small.add(Noise::IdType);
    a->setParameterValue(Noise::NoiseBase + NoiseNodeFeatures::Mode, 3);
    small.pass();
    const Raster* one = small.output(a);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->width(), 50u);

    // Eight strips over 4096 rows put a seam at each multiple of 512. The small scene is run
    // before this setting begins.
    NoiseStrips strips(8);
    NoiseScene big(4096, 4096, Gray8);
    Node* b = big.add(Noise::IdType);
    b->setParameterValue(Noise::NoiseBase + NoiseNodeFeatures::Mode, 3);
    big.pass();
    const Raster* many = big.output(b);
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(many->width(), 4096u);
    int wrong = 0;
    for (unsigned y = 0; y < 50; ++y)
        for (unsigned x = 0; x < 50; ++x)
            wrong += pixelAt(*one, x, y)[0] == pixelAt(*many, x, y)[0] ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    // Rows on both sides of every strip seam follow the formula too.
    auto g = generatorOf(big.cacheOf(b), Noise::NoiseBase);
    // Checks the last row of one strip and the first of the next, from 511 and 512 up to 3583 and
    // 3584. Every seventh column is enough to show a shifted strip and keeps the test short.
    for (unsigned k = 1; k < 8; ++k)
        for (unsigned y : {512u * k - 1u, 512u * k})
            for (unsigned x = 0; x < 4096; x += 7)
                wrong += pixelAt(*many, x, y)[0] == grey8(g->noise1D(x, y)) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
}

TEST(RasterNoise, AnInputGivesItsShapeAndPlacesTheNoiseAtItsPosition)
{
    NoiseScene s(64, 48, RGBA8);
    Node* node = s.add(Noise::IdType);
    // The input lies partly left of the scene, and its pixels are random: the output must keep the
    // whole shape unclipped and show only noise, nothing of the input.
    s.feed(node, Noise::InputPort, randomNoiseRaster(30, 20, RGBA8, 7, point_d(-7, 13)));
    s.pass();
    const Raster* out = s.output(node);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 30u);
    EXPECT_EQ(out->height(), 20u);
    EXPECT_EQ(out->position, point_d(-7, 13));
    EXPECT_EQ(wrongPixels(*out, s.cacheOf(node)), 0);
}

TEST(RasterNoise, AMaskWithoutInputGivesTheMasksBounds)
{
    NoiseScene s(64, 48, RGBA8);
    Node* node = s.add(Noise::IdType);
    // The mask is fully white, so it sets the bounds, (5, 6) to (5 + 12, 6 + 9), without changing
    // the noise values.
    s.feed(node, Noise::MaskInputPort, solidNoiseRaster(12, 9, Gray8, {255}, point_d(5, 6)));
    s.pass();
    const Raster* out = s.output(node);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->integerBounds(), bounds_i(5, 6, 17, 15));
    EXPECT_EQ(wrongPixels(*out, s.cacheOf(node)), 0);
}

TEST(RasterNoise, ValuesOutsideTheUnitRangeSaturate)
{
    NoiseScene s(40, 40, Gray8);
    Node* node = s.add(Noise::IdType);
    // With the maximum left at 1, the range -1..1 maps raw noise onto itself, so negative raw
    // values fall below 0 and must be clamped to black.
    node->setParameterValue(Noise::NoiseBase + NoiseNodeFeatures::Minimum, -1.0);
    s.pass();
    const Raster* out = s.output(node);
    ASSERT_NE(out, nullptr);
    NodeCache* cache = s.cacheOf(node);
    int below = 0;
    int wrong = 0;
    for (unsigned y = 0; y < 40; ++y)
        for (unsigned x = 0; x < 40; ++x)
            if (rawNoise(cache, Noise::NoiseBase, x, y) < 0.0) {
                ++below;
                wrong += pixelAt(*out, x, y)[0] == 0 ? 0 : 1;
            }
    // Guards the check below it: with no negative raw noise at all, wrong would be 0 without
    // anything tested.
    EXPECT_GT(below, 0);
    EXPECT_EQ(wrong, 0) << "every pixel with negative raw noise is black";

    // The node keeps its parameters between runs, so the minimum has to be put back. The range
    // 0..2 maps raw to raw + 1: raw 0.25 becomes 1.25 and must clamp to 255.
    node->setParameterValue(Noise::NoiseBase + NoiseNodeFeatures::Minimum, 0.0);
    node->setParameterValue(Noise::NoiseBase + NoiseNodeFeatures::Maximum, 2.0);
    // The output is fetched anew after the rerun. The raw noise does not depend on the range, so
    // the same cache serves both halves.
    out = s.rerun(node);
    ASSERT_NE(out, nullptr);
    int white = 0;
    wrong = 0;
    for (unsigned y = 0; y < 40; ++y)
        for (unsigned x = 0; x < 40; ++x)
            if (rawNoise(cache, Noise::NoiseBase, x, y) > 0.0) {
                ++white;
                wrong += pixelAt(*out, x, y)[0] == 255 ? 0 : 1;
            }
    EXPECT_GT(white, 0);
    EXPECT_EQ(wrong, 0) << "every pixel with positive raw noise is white";
}

// Carries no state of its own; it only hands each test the scene format to use.
class RasterNoiseFormats : public ::testing::TestWithParam<PixelFormat>
{
};

// Three-channel scenes come out through the frame's four-channel copy;
// 16-bit scenes get the noise as 16-bit values.
TEST_P(RasterNoiseFormats, EverySceneFormatComesOutFilled)
{
    NoiseScene s(33, 21, GetParam());
    Node* node = s.add(Noise::IdType);
    s.pass();
    const Raster* out = s.output(node);
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(out->isNull());
    EXPECT_EQ(out->width(), 33u);
    EXPECT_EQ(out->height(), 21u);
    const PixelFormatInfo asked = pixelFormatInfo(GetParam());
    EXPECT_EQ(out->channelSize(), asked.channelSize);
    // Only grey against colour is compared, not the exact count, because an RGB8 scene comes back
    // with four channels.
    EXPECT_EQ(out->channelCount() == 1, asked.channelCount == 1);
    EXPECT_EQ(wrongPixels(*out, s.cacheOf(node)), 0);
}

// Each value becomes a separate test, so a failure names its format.
INSTANTIATE_TEST_SUITE_P(Formats, RasterNoiseFormats, ::testing::Values(RGBA8, Gray8, RGB8, RGBA16, Gray16));

// An input of every format gives the noise its shape; three-channel inputs
// come out through the frame's four-channel copy.
TEST(RasterNoise, EveryInputFormatComesOutFilled)
{
    for (PixelFormat format : {RGB8, RGB16, RGBA16, Gray16, Gray8}) {
        // Runs the node in a graph without a scene, so the format and bounds can come only from
        // the input; the result is then read from the cache, not through a scene's output.
        NoiseGraph g;
        Node* node = g.add(Noise::IdType);
        g.feed(node, Noise::InputPort, randomNoiseRaster(25, 17, format, 3, point_d(4, -6)));
        g.run();
        NodeCache* cache = g.cacheOf(node);
        ASSERT_NE(cache, nullptr);
        const auto* out = static_cast<const Raster*>(cache->data(Noise::OutputPort, 0));
        ASSERT_NE(out, nullptr);
        // 25 x 17 pixels at (4, -6) end at (29, 11). The negative row also checks that the noise
        // is placed by position.
        ASSERT_EQ(out->integerBounds(), bounds_i(4, -6, 29, 11)) << format;
        EXPECT_EQ(out->channelSize(), pixelFormatInfo(format).channelSize) << format;
        EXPECT_EQ(wrongPixels(*out, cache), 0) << format;
    }
}

TEST(RasterNoise, ASceneWithoutExtentGivesAnEmptyRaster)
{
    NoiseScene s(0, 0, RGBA8);
    Node* node = s.add(Noise::IdType);
    s.pass();
    const Raster* out = s.output(node);
    // A missing output and a null raster both count as empty.
    EXPECT_TRUE(!out || out->isNull());
}

TEST(RasterNoise, RegistrationRecordAndParameters)
{
    const NodeInformation info = Noise::info();
    EXPECT_EQ(info.id, QByteArray("krel.plugin.node.raster.noise"));
    EXPECT_EQ(info.categories, (QVector<QByteArray>{NodeInformation::NodeCategoryIds::Raster,
                                                    NodeInformation::NodeCategoryIds::Generator}));
    EXPECT_EQ(info.attributes, 1);
    EXPECT_EQ(info.outputType, 1);
    // Input type 0 goes with the optional port checked below: the node is a generator and must
    // work with nothing connected.
    EXPECT_EQ(info.inputType, 0);
    ensureNoiseKinds();
    std::unique_ptr<Node> node(Node::makeKind(Noise::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->dataPort(0)->isOptional());
    // Plain index numbers, so that a change in the parameter order fails here. These defaults, 0
    // and 1, are what the first test's (raw + 1) / 2 rests on.
    EXPECT_EQ(node->parameterValue(15).toDouble(), 0.0);
    EXPECT_EQ(node->parameterValue(16).toDouble(), 1.0);
    EXPECT_EQ(node->parameterValue(2).toDouble(), 1.0);
    EXPECT_EQ(node->parameterData(16, Parameter::NameRole).toString(), QStringLiteral("Maximum"));
}

} // namespace raster_noise_test
} // namespace krel::test
