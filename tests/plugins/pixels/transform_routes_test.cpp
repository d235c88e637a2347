// Transform pixels paints onto a clear output in Source mode for speed;
// every output must keep the bytes of painting in SourceOver mode, the
// route each case took before. A seeded corpus of rasters, transforms and
// masks runs through both routes and the results are compared whole:
// bytes, size, position, format, premultiplied flag and colour space.

#include "pixels_fixture.h"

#include "plugins/pixels/nodes/transform_pixels_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace krel::test {
namespace transform_routes_test {

using namespace krel::pixels;

// The SourceOver route for as long as it lives, whatever a test asserts.
struct OverRoute {
    // The switch is one setting for all calls, not one per raster. The destructor sets it to false
    // instead of restoring an earlier value, so these guards must not be nested. Copying is
    // deleted because the first copy to die would end the route early.
    OverRoute() { forceOverTransformPainting(true); }
    ~OverRoute() { forceOverTransformPainting(false); }
    OverRoute(const OverRoute&) = delete;
    OverRoute& operator=(const OverRoute&) = delete;
};

// Qt's own premultiplying of 16-bit rasters for as long as it lives.
struct QtWordsRoute {
    // A separate switch from OverRoute's, with the same rule: one guard at a time, closed before
    // the run it is compared with.
    QtWordsRoute() { forceQtPremultipliedWords(true); }
    ~QtWordsRoute() { forceQtPremultipliedWords(false); }
    QtWordsRoute(const QtWordsRoute&) = delete;
    QtWordsRoute& operator=(const QtWordsRoute&) = delete;
};

// One set of arguments for transformPixels. The case owns its rasters, so it can be moved but not
// copied. A null mask means no mask, and scale is in percent, so the defaults leave size and angle
// unchanged.
struct TransformCase {
    std::unique_ptr<Raster> input;
    std::unique_ptr<Raster> mask;
    point_d position;
    point_d pivot;
    double rotation = 0.0;
    point_d scale {100.0, 100.0};
    std::string text;
};

bool isWide(PixelFormat f)
{
    return f == RGBA16 || f == Gray16;
}

// Random channels with alpha drawn as 0, full or anything, a fully clear
// block, and, premultiplied, colour never above alpha.
Raster* corpusRaster(std::mt19937& rng, unsigned w, unsigned h, PixelFormat format, bool premultiplied)
{
    // The caller owns the returned raster.
    auto* r = new Raster(w, h, format, Color(false));
    const bool wide = isWide(format);
    const unsigned full = wide ? 65535u : 255u;
    // Pitch is the bytes of one pixel, so dividing by the bytes of a channel gives the channel
    // count: 8 / 2 = 4 for RGBA16.
    const unsigned channels = r->pitch() / (wide ? 2u : 1u);
    const unsigned clearX = rng() % w, clearY = rng() % h;
    // One draw in three gives a width of 0 and so no clear block. The block may reach past the
    // right or bottom edge, since only pixels inside the raster are tested against it.
    const unsigned clearW = rng() % 3 == 0 ? 0 : 1 + rng() % w, clearH = 1 + rng() % h;
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = r->pixelData() + std::size_t(y) * r->scanWidth();
        for (unsigned x = 0; x < w; ++x) {
            const bool clear = x >= clearX && x < clearX + clearW && y >= clearY && y < clearY + clearH;
            const unsigned pick = rng() % 4;
            // Outside the block a quarter of the pixels get alpha 0, a quarter full alpha, and
            // half a random value.
            const unsigned alpha = clear || pick == 0 ? 0u : pick == 1 ? full : unsigned(rng() % (full + 1));
            for (unsigned c = 0; c < channels; ++c) {
                unsigned v = unsigned(rng() % (full + 1));
                // Capping at alpha keeps premultiplied colour valid: a draw of 200 with alpha 64
                // becomes 64. In the clear block it makes colour 0 as well. A straight pixel with
                // alpha 0 outside the block keeps its random colour, so the routes are also
                // compared on colour hidden under zero alpha.
                if (c + 1 == channels) // alpha, or the grey value that moves like it
                    v = alpha;
                else if (premultiplied || clear)
                    v = std::min(v, alpha);
                unsigned char* p = row + std::size_t(x) * r->pitch() + c * (wide ? 2 : 1);
                if (wide) {
                    const quint16 word = quint16(v);
                    // Copying the bytes writes the word in the machine's own order without needing
                    // an aligned pointer.
                    std::memcpy(p, &word, 2);
                } else {
                    *p = static_cast<unsigned char>(v);
                }
            }
        }
    }
    r->setIsPremultiplied(premultiplied);
    return r;
}

// The quarters are exact in binary, while 0.1 and 0.3333 are not, so positions meet both exact and
// rounded arithmetic.
double fraction(std::mt19937& rng)
{
    static const double steps[] = {0.0, 0.25, 0.5, 0.75, 0.1, 0.3333};
    return steps[rng() % 6];
}

TransformCase makeCase(unsigned index)
{
    // Each index seeds its own generator, so a failing case can be rebuilt alone from its number,
    // and both corpus tests meet the same cases. Adding, removing or moving a draw below changes
    // the cases that follow from it.
    std::mt19937 rng(7919u * index + 17u);
    TransformCase c;
    static const PixelFormat formats[] = {RGBA8, RGBA16, Gray8, Gray16};
    const PixelFormat format = formats[rng() % 4];
    // Grey formats are never marked premultiplied, and they skip this draw.
    const bool premultiplied = (format == RGBA8 || format == RGBA16) && rng() % 2 == 0;
    // Mostly small, now and then up to 300 x 200.
    const bool large = rng() % 5 == 0;
    // Adding 1 keeps both sides above zero, which corpusRaster needs because it takes remainders
    // by them.
    const unsigned w = 1 + rng() % (large ? 300 : 48);
    const unsigned h = 1 + rng() % (large ? 200 : 40);
    c.input.reset(corpusRaster(rng, w, h, format, premultiplied));
    c.input->position = point_d(int(rng() % 41) - 20 + fraction(rng), int(rng() % 41) - 20 + fraction(rng));

    // Percentages per axis. A negative value mirrors, and {100, 100} leaves the size alone, so a
    // case drawn as a pure scale can still change nothing.
    static const point_d scales[] = {{200, 200}, {50, 50}, {37, 37}, {150, 70}, {-100, 100},
                                     {100, -100}, {-200, 50}, {100, 100}, {300, 300}, {81, 123}};
    static const double angles[] = {45.0, 0.5, 3.0, -7.0, 90.0, 180.0, -90.0, 30.0, 135.0, 270.0};
    switch (rng() % 5) {
    case 0: // a pure scale
        c.scale = scales[rng() % 10];
        break;
    case 1: // a pure rotation
        c.rotation = angles[rng() % 10];
        break;
    case 2: // both
        c.scale = scales[rng() % 10];
        c.rotation = angles[rng() % 10];
        break;
    case 3: // a move by fractions only
        break;
    default: // anything
        // Each axis runs from -200 to 199 and can be 0, so an output without pixels is possible;
        // the tests compare isNull for this.
        c.scale = point_d(double(int(rng() % 400) - 200), double(int(rng() % 400) - 200));
        // Gives -180 to 179.95 degrees in steps of 0.05.
        c.rotation = double(rng() % 7200) / 20.0 - 180.0;
        break;
    }
    c.position = point_d(int(rng() % 21) - 10 + fraction(rng), int(rng() % 21) - 10 + fraction(rng));
    // The pivot shares the coordinates of the raster's position and falls within it or, with the
    // fraction, just past its far edge. The other half of the cases keep the default pivot.
    if (rng() % 2)
        c.pivot = point_d(c.input->position.x + double(rng() % (w + 1)) + fraction(rng),
                          c.input->position.y + double(rng() % (h + 1)) + fraction(rng));

    // Two cases in five get a mask.
    if (rng() % 5 < 2) {
        // Bounds anywhere about the raster, partly outside or off it.
        const unsigned mw = 1 + rng() % (w + 10), mh = 1 + rng() % (h + 10);
        // The mask has the same channel depth as the raster.
        const PixelFormat maskFormat = isWide(format) ? Gray16 : Gray8;
        c.mask.reset(corpusRaster(rng, mw, mh, maskFormat, false));
        // The mask starts from 10 pixels before the raster's edge to 9 past its far edge. For a
        // width of 48 that is -10 to 57, so it can miss the raster altogether.
        c.mask->position = point_d(c.input->position.x + double(int(rng() % (w + 20)) - 10) + fraction(rng),
                                   c.input->position.y + double(int(rng() % (h + 20)) - 10) + fraction(rng));
    }

    std::ostringstream text;
    text << "case " << index << ": format " << int(format) << (premultiplied ? " premultiplied" : " straight") << ' '
         << w << 'x' << h << " at " << c.input->position.x << ',' << c.input->position.y << " rotation " << c.rotation
         << " scale " << c.scale.x << ',' << c.scale.y << " position " << c.position.x << ',' << c.position.y
         << " pivot " << c.pivot.x << ',' << c.pivot.y << (c.mask ? " masked" : "");
    // The tests put this text in their trace, so a failure names its case in full.
    c.text = text.str();
    return c;
}

// The caller owns the result. Both routes go through this one call, so only the switches can make
// their results differ.
Raster* run(const TransformCase& c)
{
    return transformPixels(*c.input, c.mask.get(), c.position, c.pivot, c.rotation, c.scale);
}

// Rows whose pixel bytes differ; padding past the last pixel is ignored.
int differingRows(const Raster& a, const Raster& b)
{
    // Both rasters are read by the size and pitch of a, so callers must first assert that the
    // sizes match. Each keeps its own scanWidth, since row strides may differ.
    int rows = 0;
    const std::size_t bytes = std::size_t(a.width()) * a.pitch();
    for (unsigned y = 0; y < a.height(); ++y)
        rows += std::memcmp(a.pixelData() + std::size_t(y) * a.scanWidth(),
                            b.pixelData() + std::size_t(y) * b.scanWidth(), bytes)
            != 0;
    return rows;
}

constexpr unsigned CorpusSize = 360;

TEST(TransformPixelsRoutes, EveryCorpusCaseKeepsTheSourceOverBytes)
{
    int paintedClear = 0;
    for (unsigned i = 0; i < CorpusSize; ++i) {
        const TransformCase c = makeCase(i);
        SCOPED_TRACE(c.text);
        std::unique_ptr<Raster> expected;
        {
            // The inner scope ends the guard before the second run; without it both runs would
            // take the SourceOver route and the test would compare a route with itself.
            OverRoute over;
            expected.reset(run(c));
        }
        std::unique_ptr<Raster> actual(run(c));
        ASSERT_TRUE(expected && actual);
        EXPECT_EQ(actual->format(), expected->format());
        EXPECT_EQ(actual->isPremultiplied(), expected->isPremultiplied());
        EXPECT_EQ(actual->colorSpace, expected->colorSpace);
        EXPECT_EQ(actual->position.x, expected->position.x);
        EXPECT_EQ(actual->position.y, expected->position.y);
        // Fatal, unlike the checks above, because differingRows would read out of bounds on
        // rasters of different sizes.
        ASSERT_EQ(actual->width(), expected->width());
        ASSERT_EQ(actual->height(), expected->height());
        ASSERT_EQ(actual->isNull(), expected->isNull());
        if (!expected->isNull()) {
            EXPECT_EQ(differingRows(*actual, *expected), 0);
        }
        // Counted from the case's arguments, not reported by the painting: no mask, and a real
        // turn or scale. By the odds in makeCase about 168 of the 360 cases qualify, so 120 leaves
        // room for chance.
        if (!c.mask && (c.rotation != 0.0 || c.scale.x != 100.0 || c.scale.y != 100.0))
            ++paintedClear;
    }
    // The corpus reaches the Source route often, not by luck.
    EXPECT_GE(paintedClear, 120);
}

// A fatal assertion here returns only from this helper; the calling test goes on with its next
// case.
void expectSameRaster(const Raster& actual, const Raster& expected)
{
    EXPECT_EQ(actual.format(), expected.format());
    EXPECT_EQ(actual.isPremultiplied(), expected.isPremultiplied());
    EXPECT_EQ(actual.colorSpace, expected.colorSpace);
    EXPECT_EQ(actual.position.x, expected.position.x);
    EXPECT_EQ(actual.position.y, expected.position.y);
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    ASSERT_EQ(actual.isNull(), expected.isNull());
    if (!expected.isNull()) {
        EXPECT_EQ(differingRows(actual, expected), 0);
    }
}

// 16-bit rasters premultiplied before painting and unpremultiplied after
// it by the plug-in must keep the words Qt's own conversions give.
TEST(TransformPixelsRoutes, EveryCorpusCaseKeepsQtsWordConversions)
{
    int wordCases = 0;
    for (unsigned i = 0; i < CorpusSize; ++i) {
        const TransformCase c = makeCase(i);
        SCOPED_TRACE(c.text);
        std::unique_ptr<Raster> expected;
        {
            // Only the reference run converts through Qt; the guard is gone before the plug-in's
            // own run.
            QtWordsRoute qt;
            expected.reset(run(c));
        }
        std::unique_ptr<Raster> actual(run(c));
        ASSERT_TRUE(expected && actual);
        expectSameRaster(*actual, *expected);
        // As in the test above, but for 16-bit rasters only. These are about half of the cases, so
        // the bound is half as large too.
        if (!c.mask && (c.input->format() == RGBA16 || c.input->format() == Gray16)
            && (c.rotation != 0.0 || c.scale.x != 100.0 || c.scale.y != 100.0))
            ++wordCases;
    }
    EXPECT_GE(wordCases, 60);
}

// Premultiplied words whose colours exceed their alpha are no mix Qt
// meets from proper rasters, but it unpremultiplies them all the same.
TEST(TransformPixelsRoutes, ColoursAboveAlphaKeepQtsWordConversions)
{
    // One generator feeds both rasters, so the premultiplied and the straight one hold different
    // bytes.
    std::mt19937 rng(4242);
    for (const bool premultiplied : {true, false}) {
        const std::unique_ptr<Raster> input(new Raster(67, 45, RGBA16, Color(false)));
        for (unsigned y = 0; y < input->height(); ++y) {
            auto* row = input->pixelData() + std::size_t(y) * input->scanWidth();
            // Eight bytes a pixel are four 16-bit words. Every byte is random, with nothing tying
            // colour to alpha, so many colours exceed it.
            for (unsigned i = 0; i < input->width() * 8; ++i)
                row[i] = static_cast<unsigned char>(rng());
        }
        input->setIsPremultiplied(premultiplied);
        // Zero leaves a pure scale, 30 adds a turn, so the words are checked under both kinds of
        // transform.
        for (const double rotation : {0.0, 30.0}) {
            SCOPED_TRACE(std::string(premultiplied ? "premultiplied" : "straight") + " rotation "
                         + std::to_string(rotation));
            std::unique_ptr<Raster> expected;
            {
                QtWordsRoute qt;
                expected.reset(transformPixels(*input, nullptr, point_d(0.5, 0), point_d(30, 20), rotation,
                                               point_d(200, 150)));
            }
            const std::unique_ptr<Raster> actual(
                transformPixels(*input, nullptr, point_d(0.5, 0), point_d(30, 20), rotation, point_d(200, 150)));
            expectSameRaster(*actual, *expected);
        }
    }
}

// The cases a node meets most, one by one: large rasters of every format
// turned and scaled as the benchmarks do.
struct CommonTransform {
    PixelFormat format;
    bool premultiplied;
    double rotation;
    point_d scale;
};

// Each TEST_P on this fixture runs once for every value in the list at the end.
class TransformPixelsCommonCases : public ::testing::TestWithParam<CommonTransform> {};

TEST_P(TransformPixelsCommonCases, KeepTheSourceOverBytes)
{
    const CommonTransform t = GetParam();
    std::mt19937 rng(unsigned(t.rotation * 10) + unsigned(t.format));
    const std::unique_ptr<Raster> input(corpusRaster(rng, 257, 193, t.format, t.premultiplied));
    // The fractions put the raster's edges off the pixel grid, so edge pixels are partly covered.
    input->position = point_d(-3.5, 2.25);
    std::unique_ptr<Raster> expected;
    {
        OverRoute over;
        expected.reset(transformPixels(*input, nullptr, point_d(1.5, -0.75), point_d(128, 96), t.rotation, t.scale));
    }
    const std::unique_ptr<Raster> actual(
        transformPixels(*input, nullptr, point_d(1.5, -0.75), point_d(128, 96), t.rotation, t.scale));
    // Equal bounds mean equal sizes, which differingRows needs.
    ASSERT_EQ(actual->integerBounds(), expected->integerBounds());
    EXPECT_EQ(actual->format(), t.format);
    // The output is straight even when the input was premultiplied.
    EXPECT_FALSE(actual->isPremultiplied());
    EXPECT_EQ(differingRows(*actual, *expected), 0);
}

// Uses the same inputs as the test above, with Qt's word conversions as the reference. The 8-bit
// formats run here too and must match just the same.
TEST_P(TransformPixelsCommonCases, KeepQtsWordConversions)
{
    const CommonTransform t = GetParam();
    std::mt19937 rng(unsigned(t.rotation * 10) + unsigned(t.format));
    const std::unique_ptr<Raster> input(corpusRaster(rng, 257, 193, t.format, t.premultiplied));
    input->position = point_d(-3.5, 2.25);
    std::unique_ptr<Raster> expected;
    {
        QtWordsRoute qt;
        expected.reset(transformPixels(*input, nullptr, point_d(1.5, -0.75), point_d(128, 96), t.rotation, t.scale));
    }
    const std::unique_ptr<Raster> actual(
        transformPixels(*input, nullptr, point_d(1.5, -0.75), point_d(128, 96), t.rotation, t.scale));
    expectSameRaster(*actual, *expected);
}

// Twelve values and two tests make 24 runs. A test's name ends in the value's index, so inserting
// a value in the middle renames the runs after it.
INSTANTIATE_TEST_SUITE_P(Formats, TransformPixelsCommonCases,
                         ::testing::Values(CommonTransform {RGBA8, false, 45.0, {100, 100}},
                                           CommonTransform {RGBA8, false, 0.0, {200, 200}},
                                           CommonTransform {RGBA8, true, 45.0, {100, 100}},
                                           CommonTransform {RGBA8, true, 0.0, {200, 200}},
                                           CommonTransform {RGBA16, false, 45.0, {100, 100}},
                                           CommonTransform {RGBA16, true, 0.0, {200, 200}},
                                           CommonTransform {RGBA16, false, -30.0, {37, 50}},
                                           CommonTransform {RGBA16, false, 0.0, {200, 200}},
                                           CommonTransform {RGBA16, true, 45.0, {100, 100}},
                                           CommonTransform {Gray16, false, 0.0, {150, 250}},
                                           CommonTransform {Gray8, false, 90.0, {-100, 100}},
                                           CommonTransform {Gray16, false, 200.0, {150, 70}}));

} // namespace transform_routes_test
} // namespace krel::test
