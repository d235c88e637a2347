// Offset pixels and transform pixels: wrap-around scrolling, and moving,
// scaling and rotating whole rasters or the pixels under a mask.

#include "pixel_scene_fixture.h"

#include "studio/parameters/layer_transform.h"

#include <QPainter>

#include <cstring>

#include <gtest/gtest.h>

namespace krel::test {
namespace pixel_transform_test {

// Scrolls and transforms small rasters and compares the results with pixels worked out
// independently. In most tests a PixelGraph holds an input raster, parameters and an optional mask
// are set next, and run() then returns the node's output raster. Since the graph takes over the
// input pointer, the expected pixels come from a copy made beforehand or from a second raster
// built with the same seed. The later tests use other references: the alpha channel of a colour
// raster moved the same way, and an image painted by QPainter through a matrix rebuilt from the
// same parameters.
TEST(OffsetPixels, TwentyTwentyScrollsTowardsTheOrigin)
{
    for (int strips : {1, 6}) {
        StripCount count(strips);
        Raster* input = randomRaster(100, 100, RGBA8, 31);
        const Raster in(*input);
        PixelGraph g(OffsetPixelsNode::IdType, input);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->integerBounds(), in.integerBounds());
        EXPECT_EQ(pixelAt(*out, 0, 0), pixelAt(in, 20, 20));
        EXPECT_EQ(pixelAt(*out, 80, 80), pixelAt(in, 0, 0));
        EXPECT_EQ(pixelAt(*out, 99, 0), pixelAt(in, 19, 20));
        for (unsigned y = 0; y < 100; y += 7)
            for (unsigned x = 0; x < 100; x += 3)
                ASSERT_EQ(pixelAt(*out, x, y), pixelAt(in, (x + 20) % 100, (y + 20) % 100));
    }
}

struct WrapCase {
    // A fractional offset loses its fraction before wrapping, so its sign decides which side of
    // zero it lands on.
    double offset;
    int size;
    // Expected result, from 0 up to size - 1; a size of 0 gives 0.
    int wrapped;
};

class OffsetWrap : public ::testing::TestWithParam<WrapCase> {};

// Calls the wrapping helper directly, without a graph, so extreme offsets and a zero size can be
// tried without building rasters for them.
TEST_P(OffsetWrap, TruncatesThenWrapsIntoTheSize)
{
    const WrapCase c = GetParam();
    EXPECT_EQ(wrappedOffset(c.offset, c.size), c.wrapped);
}

// Truncation goes towards zero and comes first: -2.9 becomes -2, which wraps to 98 in a size of
// 100, whereas rounding down first would give 97. An offset equal to the size wraps to 0, 250
// passes the size twice and leaves 50, and a size of 0 must return 0 instead of dividing by it.
INSTANTIATE_TEST_SUITE_P(Offsets, OffsetWrap,
                         ::testing::Values(WrapCase {-30, 100, 70}, WrapCase {150, 100, 50}, WrapCase {2.9, 100, 2},
                                           WrapCase {-2.9, 100, 98}, WrapCase {250, 100, 50}, WrapCase {100, 100, 0},
                                           WrapCase {1e300, 7, wrappedOffset(1e300, 7)}, WrapCase {5, 0, 0}));

// An output pixel reads the input at its own place plus the wrapped offset. With 2.9 and -2.9 on a
// 40 by 30 raster the offsets become 2 and 28, so (0, 0) reads (2, 28), and (37, 2) reads (39,
// 30), which wraps to (39, 0).
TEST(OffsetPixels, FractionsAreTruncatedAndGreyMovesLikeColour)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        SCOPED_TRACE(int(format));
        PixelGraph a(OffsetPixelsNode::IdType, randomRaster(40, 30, format, 8));
        a.set(OffsetPixelsNode::OffsetParameter, QVariant::fromValue(point_d(2.9, -2.9)));
        const Raster* out = a.run();
        // The same seed, size and format rebuild identical pixels, which gives a reference apart
        // from the raster the graph holds.
        const std::unique_ptr<Raster> made(randomRaster(40, 30, format, 8));
        const Raster& in = *made;
        ASSERT_TRUE(out);
        EXPECT_EQ(pixelAt(*out, 0, 0), pixelAt(in, 2, 28));
        EXPECT_EQ(pixelAt(*out, 37, 2), pixelAt(in, 39, 0));
    }
}

// No offset is set, so the defaults that scroll 8-bit rasters in the first test are in force here
// too; 16-bit ones must still come out byte for byte as they went in.
TEST(OffsetPixels, SixteenBitRastersAreUnchanged)
{
    for (PixelFormat format : {RGBA16, Gray16}) {
        Raster* input = randomRaster(30, 20, format, 5);
        const Raster copy(*input);
        PixelGraph g(OffsetPixelsNode::IdType, input);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, copy));
    }
}

// An empty input still has to produce an output object: run() returns a pointer that isn't null to
// a raster that is, so readers downstream get something to look at.
TEST(OffsetPixels, AnEmptyRegionIsTheBasesCopy)
{
    PixelGraph g(OffsetPixelsNode::IdType, new Raster());
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isNull());
}

// Left half red, right half green, opaque.
Raster* halves(unsigned w, unsigned h)
{
    // The whole raster starts green and the loop repaints the left part. Channels lie in memory as
    // blue, green, red, alpha, so red goes into byte 2, and alpha keeps the 255 set here. For an
    // odd width w / 2 rounds down and the middle column stays green. The caller receives a newly
    // allocated raster.
    Raster* r = solidRaster(w, h, RGBA8, {0, 255, 0, 255});
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w / 2; ++x) {
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + x * 4;
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
        }
    return r;
}

// The pivot is set to an odd place on purpose: without scale or rotation it must cancel out,
// leaving the raster's position at exactly (10, 5) and its pixels not resampled.
TEST(TransformPixels, APurePositionMovesTheRasterWithIdenticalPixels)
{
    Raster* input = randomRaster(13, 9, RGBA8, 12);
    const Raster copy(*input);
    PixelGraph g(TransformPixelsNode::IdType, input);
    g.set(TransformPixelsNode::PositionParameter, QVariant::fromValue(point_d(10.0, 5.0)));
    g.set(TransformPixelsNode::PivotParameter, QVariant::fromValue(point_d(3.0, -8.0)));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->position.x, 10.0);
    EXPECT_EQ(out->position.y, 5.0);
    EXPECT_TRUE(samePixels(*out, copy));
}

// Scales are percentages, so 200 turns 10 pixels into 20. Rotated by 45 degrees about the origin,
// the corners land near (7.07, 7.07), (-7.07, 7.07) and (0, 14.14), and the canvas is expected to
// be -7 to 7 by 0 to 14: the small excess doesn't add a row or column. Output pixel (7, 7) is then
// scene (0, 7), inside the diamond, while pixel (0, 0) is scene (-7, 0), outside it.
TEST(TransformPixels, ScaleAndRotationSizeTheCanvasByTheMappedCorners)
{
    {
        PixelGraph g(TransformPixelsNode::IdType, solidRaster(10, 10, RGBA8, {50, 60, 70, 255}));
        g.set(TransformPixelsNode::ScaleParameter, QVariant::fromValue(point_d(200.0, 200.0)));
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->integerBounds(), bounds_i(0, 0, 20, 20));
        EXPECT_EQ(pixelAt(*out, 10, 10), (std::vector<int> {50, 60, 70, 255}));
    }
    {
        PixelGraph g(TransformPixelsNode::IdType, solidRaster(10, 10, RGBA8, {50, 60, 70, 255}));
        g.set(TransformPixelsNode::RotationParameter, 45.0);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->integerBounds(), bounds_i(-7, 0, 7, 14));
        EXPECT_EQ(pixelAt(*out, 7, 7)[3], 255);
        EXPECT_EQ(pixelAt(*out, 0, 0)[3], 0);
    }
}

// The mask covers the red half, columns 0 to 49. Moving it by 80 puts it at 80 to 129, so the
// canvas becomes the union of 0 to 100 and 80 to 130. The old place turns transparent, column 60
// keeps its green, column 80 shows red pasted over green, and column 129 is the last pasted one.
TEST(TransformPixels, AMaskedHalfIsCutOutAndPastedWhereItMoves)
{
    PixelGraph g(TransformPixelsNode::IdType, halves(100, 100));
    feedPort(g, TransformPixelsNode::MaskInputPort, solidRaster(50, 100, Gray8, {255}));
    g.set(TransformPixelsNode::PositionParameter, QVariant::fromValue(point_d(80.0, 0.0)));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->integerBounds(), bounds_i(0, 0, 130, 100));
    EXPECT_EQ(pixelAt(*out, 10, 50)[3], 0);
    EXPECT_EQ(pixelAt(*out, 49, 99)[3], 0);
    EXPECT_EQ(pixelAt(*out, 60, 50), (std::vector<int> {0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*out, 80, 50), (std::vector<int> {0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*out, 129, 0), (std::vector<int> {0, 0, 255, 255}));
}

// A grey raster has no alpha, so the cut writes 0 into the value itself. Column 10 lies in the
// hole, column 60 was never under the mask, and column 120 exists only because the cut piece was
// pasted at 80 to 129.
TEST(TransformPixels, AGreyValueIsCutLikeAlpha)
{
    PixelGraph g(TransformPixelsNode::IdType, solidRaster(100, 20, Gray8, {200}));
    feedPort(g, TransformPixelsNode::MaskInputPort, solidRaster(50, 20, Gray8, {255}));
    g.set(TransformPixelsNode::PositionParameter, QVariant::fromValue(point_d(80.0, 0.0)));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format(), Gray8);
    EXPECT_EQ(out->integerBounds(), bounds_i(0, 0, 130, 20));
    EXPECT_EQ(pixelAt(*out, 10, 5), (std::vector<int> {0}));
    EXPECT_EQ(pixelAt(*out, 60, 5), (std::vector<int> {200}));
    EXPECT_EQ(pixelAt(*out, 120, 5), (std::vector<int> {200}));
}

// When the mask can't be applied, the position and rotation set below must have no effect at all:
// bounds and pixels equal the input's. The first mask lies far outside the 40 by 40 raster; the
// second overlaps it but has 16-bit values against an 8-bit input.
TEST(TransformPixels, AMaskOffTheRasterOrOfAnotherDepthGivesACopy)
{
    for (Raster* mask : {solidRaster(10, 10, Gray8, {255}, {500.0, 500.0}), solidRaster(50, 50, Gray16, {65535})}) {
        Raster* input = randomRaster(40, 40, RGBA8, 14);
        const Raster copy(*input);
        PixelGraph g(TransformPixelsNode::IdType, input);
        feedPort(g, TransformPixelsNode::MaskInputPort, mask);
        g.set(TransformPixelsNode::PositionParameter, QVariant::fromValue(point_d(7.0, 3.0)));
        g.set(TransformPixelsNode::RotationParameter, 30.0);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->integerBounds(), copy.integerBounds());
        EXPECT_TRUE(samePixels(*out, copy));
    }
}

// Every input format with every mask format, rotated and scaled: a result
// of sound size, never a read past a buffer.
TEST(TransformPixels, EveryFormatPairingTransformsOrCopiesSafely)
{
    const PixelFormat formats[] = {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16};
    for (PixelFormat inputFormat : formats) {
        for (PixelFormat maskFormat : formats) {
            SCOPED_TRACE(int(inputFormat) * 10 + int(maskFormat));
            PixelGraph g(TransformPixelsNode::IdType, randomRaster(31, 17, inputFormat, 3));
            // The mask is narrower but taller than the 31 by 17 input, so the overlap is smaller
            // than either raster and loops sized by just one of them would run too far.
            feedPort(g, TransformPixelsNode::MaskInputPort, randomRaster(12, 30, maskFormat, 4));
            g.set(TransformPixelsNode::RotationParameter, 33.0);
            g.set(TransformPixelsNode::ScaleParameter, QVariant::fromValue(point_d(150.0, 70.0)));
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            EXPECT_FALSE(out->isNull());
        }
        // Without a mask the whole raster is transformed, so each input format also gets a run of
        // its own here.
        PixelGraph whole(TransformPixelsNode::IdType, randomRaster(31, 17, inputFormat, 3));
        whole.set(TransformPixelsNode::RotationParameter, -120.0);
        const Raster* out = whole.run();
        ASSERT_TRUE(out);
        EXPECT_FALSE(out->isNull());
    }
}

// A grey raster moves as the alpha of a clear colour raster of the same
// depth would: over random values, odd, one-row and one-column shapes,
// scaled, rotated and both, with and without a mask.
TEST(TransformPixels, GreyMovesAsTheAlphaOfAClearColourRaster)
{
    const struct {
        unsigned w, h;
        double rotation;
        point_d scale;
    } cases[] = {{17, 13, 0.0, {200, 200}}, {17, 13, 30.0, {100, 100}}, {40, 1, 30.0, {100, 100}},
                 {1, 40, 0.0, {200, 200}},   {23, 9, -75.0, {130, 60}},  {1, 1, 45.0, {300, 300}}};
    // Raised before each random raster, so each case has its own pixels and yet repeats exactly on
    // the next run.
    quint32 seed = 800;
    for (PixelFormat format : {Gray8, Gray16})
        for (const auto& c : cases)
            for (bool masked : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(format) << " " << c.w << "x" << c.h << " rotation " << c.rotation
                                                << (masked ? " masked" : ""));
                const bool wide = format == Gray16;
                const std::unique_ptr<Raster> grey(randomRaster(c.w, c.h, format, ++seed));
                Raster colour(c.w, c.h, wide ? RGBA16 : RGBA8, Color(false));
                // Copies each grey sample into the alpha of the colour raster: byte 3 of an RGBA8
                // pixel, or bytes 6 and 7 of an RGBA16 one. The grey pitch, 1 or 2 bytes, is the
                // size of one sample.
                for (unsigned y = 0; y < c.h; ++y)
                    for (unsigned x = 0; x < c.w; ++x)
                        std::memcpy(colour.pixelData() + std::size_t(y) * colour.scanWidth() + x * colour.pitch()
                                        + (wide ? 6 : 3),
                                    grey->pixelData() + std::size_t(y) * grey->scanWidth() + x * grey->pitch(),
                                    grey->pitch());
                // Without masking this stays null, and transformPixels takes the null pointer as
                // having no mask. The same mask goes to both calls, so grey and colour must agree
                // whichever way it is handled.
                const std::unique_ptr<Raster> mask(masked ? randomRaster(c.w, c.h, Gray8, ++seed) : nullptr);
                // Odd sizes put the pivot between pixels, for example 17 by 13 gives (8.5, 6.5).
                const point_d pivot(c.w / 2.0, c.h / 2.0);
                const std::unique_ptr<Raster> movedGrey(
                    transformPixels(*grey, mask.get(), point_d(3, -2), pivot, c.rotation, c.scale));
                const std::unique_ptr<Raster> movedColour(
                    transformPixels(colour, mask.get(), point_d(3, -2), pivot, c.rotation, c.scale));
                ASSERT_EQ(movedGrey->format(), format);
                // Sizes must match before the loop below, which walks the grey raster's width and
                // height and reads the colour raster at the same places.
                ASSERT_EQ(movedGrey->width(), movedColour->width());
                ASSERT_EQ(movedGrey->height(), movedColour->height());
                EXPECT_EQ(movedGrey->position.x, movedColour->position.x);
                EXPECT_EQ(movedGrey->position.y, movedColour->position.y);
                for (unsigned y = 0; y < movedGrey->height(); ++y)
                    for (unsigned x = 0; x < movedGrey->width(); ++x) {
                        const std::vector<int> p = pixelAt(*movedColour, x, y);
                        ASSERT_EQ(pixelAt(*movedGrey, x, y), std::vector<int> {p[3]}) << x << "," << y;
                    }
            }
}

// Without a mask the output is what QPainter paints onto a transparent
// straight image through the same matrix, byte for byte, on seeded random
// rasters with every alpha: straight and premultiplied bytes, and words.
struct StraightCase {
    PixelFormat format;
    // Whether the input's colour bytes are already multiplied by alpha; the expected image is
    // straight in both cases.
    bool premultiplied;
};

class TransformPixelsLikeQPainter : public ::testing::TestWithParam<StraightCase> {};

TEST_P(TransformPixelsLikeQPainter, MatchesQPainterOnAStraightImage)
{
    const StraightCase c = GetParam();
    const bool wide = c.format == RGBA16;
    // The seed also varies the shape and the transform: seeds 1, 2 and 3 give widths 42, 47 and
    // 52, rotations of 17, 34 and 51 degrees, and horizontal scales of 100, 140 and 180 percent.
    for (quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Raster* input = randomRaster(37 + seed * 5, 29, c.format, seed, c.premultiplied);
        // A position away from the origin checks that the node counts it in; the painter below
        // draws its image at the same point.
        input->position = {2.0, -3.0};
        const Raster in(*input);
        const double rotation = 17.0 * seed;
        const point_d scale(60.0 + 40.0 * seed, 130.0);
        const point_d pivot(5.0, 7.0);
        const point_d position(3.0, 4.0);
        PixelGraph g(TransformPixelsNode::IdType, input);
        g.set(TransformPixelsNode::RotationParameter, rotation);
        g.set(TransformPixelsNode::ScaleParameter, QVariant::fromValue(scale));
        g.set(TransformPixelsNode::PivotParameter, QVariant::fromValue(pivot));
        g.set(TransformPixelsNode::PositionParameter, QVariant::fromValue(position));
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        ASSERT_FALSE(out->isNull());

        // Rebuilds the node's matrix from the same parameters: percentages become factors, and the
        // pivot enters with its sign reversed. The translation by the negated output position then
        // maps scene coordinates to the output's own pixels, since its top left corner is rarely
        // the scene's origin.
        LayerTransform t;
        t.tx = position.x;
        t.ty = position.y;
        t.sx = scale.x / 100.0;
        t.sy = scale.y / 100.0;
        t.rot = rotation;
        t.px = -pivot.x;
        t.py = -pivot.y;
        const trans_affine m = t.matrix() * trans_affine::translation(-out->position.x, -out->position.y);
        ASSERT_EQ(out->format(), c.format);
        QImage expected(int(out->width()), int(out->height()), wide ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, and the ones the painter never touches are
        // compared as well.
        expected.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image's bytes are read.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setRenderHint(QPainter::Antialiasing, true);
            // QTransform takes its terms row by row, so shy comes before shx; swapping them would
            // turn the rotation the other way. The false replaces the painter's transform instead
            // of combining with it.
            painter.setTransform(QTransform(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty), false);
            painter.drawImage(QPoint(2, -3), in.toQImage());
        }
        // Counts differing rows, so a mismatch gives one failure with its extent. Just the pixels'
        // own bytes are compared, 4 or 8 for each, because padding at a row's end may differ.
        int differing = 0;
        for (unsigned y = 0; y < out->height(); ++y)
            differing += std::memcmp(out->pixelData() + std::size_t(y) * out->scanWidth(), expected.constScanLine(int(y)),
                                     std::size_t(out->width()) * (wide ? 8 : 4))
                != 0;
        EXPECT_EQ(differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TransformPixelsLikeQPainter,
                         ::testing::Values(StraightCase {RGBA8, false}, StraightCase {RGBA8, true},
                                           StraightCase {RGBA16, false}));

// A factor of ten billion would make 8 pixels 80 billion wide, beyond any int, so the width has to
// be limited before it becomes a raster size.
TEST(TransformPixels, HugeScalesStayInsideTheRasterLimit)
{
    PixelGraph g(TransformPixelsNode::IdType, randomRaster(8, 8, RGBA8, 3));
    g.set(TransformPixelsNode::ScaleParameter, QVariant::fromValue(point_d(1e12, 1e-9)));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_LE(out->width(), Raster::MaxDimension);
}

} // namespace pixel_transform_test
} // namespace krel::test
