// Black and white and brightness/contrast evaluated as nodes.

#include "pixels_fixture.h"

#include "plugins/pixels/plugin/raster_views.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace tone_test {

// Black and white and brightness/contrast are run through a PixelGraph, or their kernels directly
// on raster views, and the resulting levels are compared with hand-worked numbers or with the same
// arithmetic redone in doubles. The parameterised cases use solid rasters, where one pixel tells
// the result. The random cases work out the expected pixels from an input the node or kernel does
// not write to, with toneReference() as the yardstick for brightness/contrast. Where the strip
// count matters, a StripCount is declared before the graph and stays in scope through its run.
// Pixels are listed in memory order, blue first.
struct GreyCase {
    std::vector<int> pixel; // B, G, R, A
    bool converting;
    int expected; // grey, or each colour channel in place
};

class BlackAndWhiteWeights : public ::testing::TestWithParam<GreyCase> {};

// Only red has weight, so pure red and pure blue show whether the two channels are swapped. The
// paths differ in scale: converting divides the weighted sum by three, so red 255 gives 255 / 3 =
// 85, while in place the sum is used as it is and red stays 255.
TEST_P(BlackAndWhiteWeights, RedWeighsRedInBothPaths)
{
    const GreyCase& c = GetParam();
    PixelGraph g(BlackAndWhiteNode::IdType, solidRaster(4, 3, RGBA8, {c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]}));
    g.set(BlackAndWhiteNode::RedParameter, 100.0);
    g.set(BlackAndWhiteNode::GreenParameter, 0.0);
    g.set(BlackAndWhiteNode::BlueParameter, 0.0);
    g.set(BlackAndWhiteNode::ConvertParameter, c.converting);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    const int alpha = c.pixel[3];
    if (c.converting) {
        EXPECT_EQ(out->format(), Gray8);
        EXPECT_EQ(pixelAt(*out, 3, 2), (std::vector<int> {c.expected}));
    } else {
        EXPECT_EQ(pixelAt(*out, 3, 2), (std::vector<int> {c.expected, c.expected, c.expected, alpha}));
    }
}

// The last two cases are red with alpha 0, which counts as no colour: the level is 0, not 85 or
// 255.
INSTANTIATE_TEST_SUITE_P(Pixels, BlackAndWhiteWeights,
                         ::testing::Values(GreyCase {{0, 0, 255, 255}, true, 85}, GreyCase {{255, 0, 0, 255}, true, 0},
                                           GreyCase {{0, 0, 255, 255}, false, 255},
                                           GreyCase {{255, 0, 0, 255}, false, 0},
                                           GreyCase {{0, 0, 255, 0}, true, 0}, GreyCase {{0, 0, 255, 0}, false, 0}));

// No weight is set here. Converted white comes to 127, half of 255 truncated, while in place the
// sum is held at its upper limit and white stays white.
TEST(BlackAndWhite, DefaultWeightsOnWhite)
{
    PixelGraph converting(BlackAndWhiteNode::IdType, solidRaster(3, 3, RGBA8, {255, 255, 255, 255}));
    converting.set(BlackAndWhiteNode::ConvertParameter, true);
    EXPECT_EQ(pixelAt(*converting.run(), 0, 0), (std::vector<int> {127}));
    PixelGraph inPlace(BlackAndWhiteNode::IdType, solidRaster(3, 3, RGBA8, {255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(*inPlace.run(), 0, 0), (std::vector<int> {255, 255, 255, 255}));
}

// A third of the full red shows at either depth: 65535 / 3 = 21845 and 255 / 3 = 85. Gray8 input
// has no colours to weigh and keeps its 90. The unequal sides and the position (2, 3) make swapped
// sizes or a lost position show.
TEST(BlackAndWhite, ConvertingKeepsSizePlaceAndDepth)
{
    struct Case {
        PixelFormat in;
        std::initializer_list<int> pixel;
        PixelFormat out;
        int expected;
    };
    // Three-channel input counts as opaque colour.
    const Case cases[] = {
        {RGBA16, {0, 0, 65535, 65535}, Gray16, 21845},
        {RGB8, {0, 0, 255}, Gray8, 85},
        {RGB16, {0, 0, 65535}, Gray16, 21845},
        {Gray8, {90}, Gray8, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.in));
        PixelGraph g(BlackAndWhiteNode::IdType, solidRaster(7, 5, c.in, c.pixel, {2.0, 3.0}));
        g.set(BlackAndWhiteNode::RedParameter, 100.0);
        g.set(BlackAndWhiteNode::GreenParameter, 0.0);
        g.set(BlackAndWhiteNode::BlueParameter, 0.0);
        g.set(BlackAndWhiteNode::ConvertParameter, true);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->format(), c.out);
        EXPECT_EQ(out->width(), 7u);
        EXPECT_EQ(out->height(), 5u);
        EXPECT_EQ(out->position, point_d(2.0, 3.0));
        EXPECT_EQ(pixelAt(*out, 6, 4), (std::vector<int> {c.expected}));
    }
}

// Random pixels of every alpha, 8- and 16-bit, written in place: every
// channel is the per-pixel arithmetic on the demultiplied colour.
TEST(BlackAndWhite, InPlaceEveryPixelIsTheWeightedSumOfItsStraightColour)
{
    // The weights add up to 1.65, so light colours also reach the cap on the sum.
    const GrayWeights w {0.3, 0.9, 0.45};
    for (PixelFormat format : {RGBA8, RGBA16}) {
        SCOPED_TRACE(int(format));
        const double limit = format == RGBA8 ? 255.0 : 65535.0;
        std::unique_ptr<Raster> in(randomRaster(37, 23, format, 57));
        Raster out(*in);
        if (format == RGBA8)
            evalColor(rasterView<bgra8_view>(out), w);
        else
            evalColor(rasterView<bgra16_view>(out), w);
        for (unsigned y = 0; y < in->height(); ++y)
            for (unsigned x = 0; x < in->width(); ++x) {
                const std::vector<int> p = pixelAt(*in, x, y);
                const double a = p[3] / limit;
                double r = p[2] / limit;
                double g = p[1] / limit;
                double b = p[0] / limit;
                // At alpha 0 the division has no usable result, and the factor a makes the level 0
                // anyway; at 1 it would change nothing.
                if (a > 0.0 && a < 1.0) {
                    r /= a;
                    g /= a;
                    b /= a;
                }
                // The sum is capped at 1 before alpha is multiplied back, so a level cannot exceed
                // its alpha. With red 64, alpha 128 and no green or blue in 8 bits, r is 0.5, the
                // sum 0.15, and 0.502 * 0.15 * 255 = 19.2 is truncated to 19.
                const int v = int(a * std::min(1.0, w.red * r + w.green * g + w.blue * b) * limit);
                ASSERT_EQ(pixelAt(out, x, y), (std::vector<int> {v, v, v, p[3]})) << x << "," << y;
            }
    }
}

TEST(BlackAndWhite, RolesOfTheWeights)
{
    ensurePixelKinds();
    std::unique_ptr<Node> node(Node::makeKind(BlackAndWhiteNode::IdType, true));
    EXPECT_EQ(node->parameterData(BlackAndWhiteNode::RedParameter, Parameter::UnitMaskRole).toInt(), 3072);
    EXPECT_EQ(node->parameterData(BlackAndWhiteNode::ConvertParameter, Parameter::NameRole).toString(),
              QStringLiteral("Convert to Grayscale"));
}

// One setting and its level for a grey of 90, whose pivot is 90 / 3 = 30. Brightness 10 adds
// int(25.5) = 25, and contrast 200 gives (115 - 30) * 2 + 30 = 200. A pivot taken after the offset
// would be 38.3 and the level 191.
struct ToneCase {
    double brightness;
    double contrast;
    int expected;
};

class BrightnessContrastOnGrey : public ::testing::TestWithParam<std::tuple<ToneCase, int, bool>> {};

TEST_P(BrightnessContrastOnGrey, PivotIsAThirdOfTheMeanLevelBeforeTheOffset)
{
    const ToneCase& c = std::get<0>(GetParam());
    const int strips = std::get<1>(GetParam());
    const bool grey = std::get<2>(GetParam());
    StripCount count(strips);
    PixelGraph g(BrightnessContrastNode::IdType,
                 grey ? solidRaster(130, 97, Gray8, {90}) : solidRaster(130, 97, RGBA8, {90, 90, 90, 255}));
    g.set(BrightnessContrastNode::BrightnessParameter, c.brightness);
    g.set(BrightnessContrastNode::ContrastParameter, c.contrast);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    const std::vector<int> expected = grey ? std::vector<int> {c.expected}
                                           : std::vector<int> {c.expected, c.expected, c.expected, 255};
    EXPECT_EQ(pixelAt(*out, 0, 0), expected);
    // The last pixel belongs to the last strip, so both ends of the raster must have used the same
    // pivot.
    EXPECT_EQ(pixelAt(*out, 129, 96), expected);
}

// Contrast 0 flattens every level to the pivot, so its two cases give 30 with or without
// brightness.
INSTANTIATE_TEST_SUITE_P(Levels, BrightnessContrastOnGrey,
                         ::testing::Combine(::testing::Values(ToneCase {0.0, 200.0, 150}, ToneCase {10.0, 200.0, 200},
                                                              ToneCase {0.0, 0.0, 30}, ToneCase {60.0, 0.0, 30}),
                                            ::testing::Values(1, 6), ::testing::Bool()));

TEST(BrightnessContrast, PivotDoesNotDependOnTheStripCount)
{
    // Rows of different levels: unequal strips would pull an unweighted
    // mean of strip means away from the image's mean.
    auto make = [] {
        auto* r = new Raster(200, 301, RGBA8, Color());
        for (unsigned y = 0; y < r->height(); ++y)
            for (unsigned x = 0; x < r->width(); ++x) {
                unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + x * 4;
                p[0] = p[1] = p[2] = std::uint8_t(y < 250 ? 30 : 240);
                p[3] = 255;
            }
        return r;
    };
    std::unique_ptr<Raster> results[2];
    int k = 0;
    for (int strips : {1, 6}) {
        StripCount count(strips);
        PixelGraph g(BrightnessContrastNode::IdType, make());
        // With no contrast each pixel becomes the pivot itself, which can then be read from any of
        // them.
        g.set(BrightnessContrastNode::ContrastParameter, 0.0);
        // Copied because the output belongs to the graph, which ends with this round of the loop.
        results[k++].reset(new Raster(*g.run()));
    }
    EXPECT_TRUE(samePixels(*results[0], *results[1]));
    // Mean level (250 * 30 + 51 * 240) / 301, a third of it, truncated.
    const int pivot = int((250.0 * 30 + 51.0 * 240) / 301.0 / 3.0);
    // 19740 / 301 is 65.58 and a third of that 21.86, so the level is 21.
    EXPECT_EQ(pixelAt(*results[0], 0, 0)[0], pivot);
}

// The levels worked out per channel in doubles, the arithmetic the node
// has always done: the offset, then the stretch about a third of the mean
// level before it.
Raster* toneReference(const Raster& in, double brightness, double contrast)
{
    // The caller owns the copy. It is worked on in two passes, because the pivot needs the sum
    // over the whole raster before the first level can be stretched.
    auto* out = new Raster(in);
    const bool grey = in.format() == Gray8;
    const unsigned channels = grey ? 1 : 3;
    // Truncated toward zero: brightness 30 gives 76.5 and so 76, -45.5 gives -116.025 and so -116.
    const int k = int(brightness / 100.0 * 255.0);
    double sum = 0.0;
    for (unsigned y = 0; y < out->height(); ++y) {
        unsigned char* row = out->pixelData() + std::size_t(y) * out->scanWidth();
        for (unsigned x = 0; x < out->width(); ++x)
            for (unsigned c = 0; c < channels; ++c) {
                unsigned char& v = row[x * out->pitch() + c];
                // Summed before v is overwritten, so the mean is the input's. Grey counts three
                // times to match the division by pixels * 3 below, which RGBA8 fills with its
                // three colour channels.
                sum += grey ? 3.0 * double(v) : double(v);
                // Clamping comes before the stretch, so levels that merge here stay merged: with k
                // = 76, both 200 and 240 become 255.
                v = std::uint8_t(std::min(255, std::max(0, v + k)));
            }
    }
    const double pixels = double(out->width()) * double(out->height());
    const double pivot = sum / (pixels * 3) / 3;
    for (unsigned y = 0; y < out->height(); ++y) {
        unsigned char* row = out->pixelData() + std::size_t(y) * out->scanWidth();
        for (unsigned x = 0; x < out->width(); ++x)
            for (unsigned c = 0; c < channels; ++c) {
                unsigned char& v = row[x * out->pitch() + c];
                const double e = (double(v) - pivot) * (contrast / 100.0) + pivot;
                // The limits are tested before the cast, since converting a double outside the
                // byte's range is undefined.
                v = e > 255.0 ? 255 : e < 0.0 ? 0 : std::uint8_t(e);
            }
    }
    return out;
}

TEST(BrightnessContrast, RandomRastersKeepThePerChannelArithmetic)
{
    // Brightness 100 and -100 push all levels to 255 or 0, yet the pivot still comes from the
    // levels before that. The fractional values put the truncation of the offset to the test.
    const double settings[][2] = {{30.0, 100.0}, {-45.5, 173.25}, {0.0, 0.0}, {12.5, 400.0}, {-100.0, 37.5}, {100.0, 250.0}};
    unsigned seed = 11;
    for (const PixelFormat format : {RGBA8, Gray8})
        for (const auto& setting : settings)
            for (const int strips : {1, 6}) {
                SCOPED_TRACE(::testing::Message() << "format " << int(format) << " brightness " << setting[0]
                                                  << " contrast " << setting[1] << " strips " << strips);
                StripCount count(strips);
                ++seed;
                const std::unique_ptr<Raster> in(randomRaster(61 + seed % 7, 43, format, seed));
                const std::unique_ptr<Raster> expected(toneReference(*in, setting[0], setting[1]));
                PixelGraph g(BrightnessContrastNode::IdType, new Raster(*in));
                g.set(BrightnessContrastNode::BrightnessParameter, setting[0]);
                g.set(BrightnessContrastNode::ContrastParameter, setting[1]);
                const Raster* out = g.run();
                ASSERT_TRUE(out);
                EXPECT_TRUE(samePixels(*out, *expected));
            }
}

// One-row, one-column and odd rasters through the node, and a region whose
// rows are apart in memory through the kernel, against the same
// arithmetic; pixels outside the region stay.
TEST(BrightnessContrast, OddShapesAndInnerRegionsKeepThePerChannelArithmetic)
{
    const struct {
        unsigned w, h;
    } shapes[] = {{1, 37}, {37, 1}, {17, 13}, {1, 1}};
    unsigned seed = 500;
    for (const PixelFormat format : {RGBA8, Gray8}) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << " " << shape.w << "x" << shape.h);
            const std::unique_ptr<Raster> in(randomRaster(shape.w, shape.h, format, ++seed));
            const std::unique_ptr<Raster> expected(toneReference(*in, 21.0, 140.0));
            PixelGraph g(BrightnessContrastNode::IdType, new Raster(*in));
            g.set(BrightnessContrastNode::BrightnessParameter, 21.0);
            g.set(BrightnessContrastNode::ContrastParameter, 140.0);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_TRUE(samePixels(*out, *expected));
        }
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << " region");
        const std::unique_ptr<Raster> in(randomRaster(40, 30, format, ++seed));
        // Columns 7 to 32 and rows 5 to 25, the far edges excluded: 26 by 21 pixels, with pixels
        // on every side that must stay.
        const bounds_i region(7, 5, 33, 26);
        const std::unique_ptr<Raster> inner(in->subRaster(region));
        // The reference sees the region alone, so the kernel's pivot must come from the region's
        // pixels and not from the whole raster.
        const std::unique_ptr<Raster> expected(toneReference(*inner, -17.0, 160.0));
        Raster out(*in);
        // The kernel takes fractions where the node and toneReference() take percent: -17 becomes
        // -0.17 and 160 becomes 1.6.
        if (format == Gray8)
            evalBrightnessContrast(regionViewOf<gray8_view>(out, region), -0.17, 1.6);
        else
            evalBrightnessContrast(regionViewOf<bgra8_view>(out, region), -0.17, 1.6);
        for (unsigned y = 0; y < 30; ++y)
            for (unsigned x = 0; x < 40; ++x) {
                const bool inside = int(x) >= region.x1 && int(x) < region.x2 && int(y) >= region.y1 && int(y) < region.y2;
                const std::vector<int> want =
                    inside ? pixelAt(*expected, x - unsigned(region.x1), y - unsigned(region.y1)) : pixelAt(*in, x, y);
                ASSERT_EQ(pixelAt(out, x, y), want) << x << "," << y;
            }
    }
}

// No parameter is set on either node. Black and white is compared for Gray16 only; with RGBA16 the
// loop moves on before that graph runs.
TEST(BrightnessContrast, SixteenBitPassesUnchanged)
{
    for (PixelFormat format : {RGBA16, Gray16}) {
        Raster* in = solidRaster(5, 5, format, format == Gray16 ? std::initializer_list<int> {5000}
                                                                  : std::initializer_list<int> {1, 2, 3, 65535});
        const Raster copy(*in);
        PixelGraph g(BrightnessContrastNode::IdType, in);
        EXPECT_TRUE(samePixels(*g.run(), copy)) << int(format);
        PixelGraph b(BlackAndWhiteNode::IdType, new Raster(copy));
        if (format == RGBA16)
            continue;
        EXPECT_TRUE(samePixels(*b.run(), copy));
    }
}

} // namespace tone_test
} // namespace krel::test
