// Trim, pixelate, delete, fill and the null raster: extents, block
// mosaics, clearing and filling, in graphs and in a raster scene.

#include "pixel_scene_fixture.h"

#include "plugins/pixels/plugin/raster_views.h"

#include <gtest/gtest.h>

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace krel::test {
namespace canvas_test {

// Checks the kinds that trim, pixelate, delete, fill or pass on a raster by comparing single
// pixels with values worked out by hand or by a second calculation. Most tests feed a raster to a
// node through PixelGraph, LoneKind stands for a node with nothing connected, and PixelScene adds
// a scene whose size and format a node can take over. Inputs that must come out unchanged are
// copied before the graph gets them. Pixel values are listed in memory order, which for colour is
// blue, green, red, alpha.
Raster* onePixel(unsigned w, unsigned h, unsigned x, unsigned y)
{
    Raster* r = solidRaster(w, h, RGBA8, {0, 0, 0, 0});
    // Rows are scanWidth bytes apart, which need not equal the width times 4. The casts widen the
    // offset before it is multiplied.
    unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * 4;
    p[0] = 10;
    p[1] = 20;
    p[2] = 30;
    p[3] = 255;
    return r;
}

// Position of the one opaque pixel in a raster of 20 x 12.
struct TrimCase {
    unsigned x, y;
};

class TrimAroundOnePixel : public ::testing::TestWithParam<TrimCase> {};

// One pixel with a padding of 3 on both sides is 1 + 2 * 3 = 7 across. The padding is not clipped
// to the source: for the pixel at 0, 0 the output starts at -3, -3.
TEST_P(TrimAroundOnePixel, PaddingThreeGivesSevenBySevenCentredOnIt)
{
    const TrimCase c = GetParam();
    PixelGraph g(TrimRasterNode::IdType, onePixel(20, 12, c.x, c.y));
    g.set(TrimRasterNode::PaddingParameter, 3);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 7u);
    ASSERT_EQ(out->height(), 7u);
    EXPECT_EQ(out->position.x, double(c.x) - 3.0);
    EXPECT_EQ(out->position.y, double(c.y) - 3.0);
    // Only the centre may be opaque, so padding that lies outside the source has to be transparent
    // and not left unset.
    for (unsigned y = 0; y < 7; ++y)
        for (unsigned x = 0; x < 7; ++x)
            EXPECT_EQ(pixelAt(*out, x, y)[3], x == 3 && y == 3 ? 255 : 0) << x << "," << y;
    EXPECT_EQ(pixelAt(*out, 3, 3), (std::vector<int> {10, 20, 30, 255}));
}

// One pixel well inside and three in corners. From 19, 11 the output runs from 16, 8 to 23, 15,
// past the right and bottom edges of the source.
INSTANTIATE_TEST_SUITE_P(Canvas, TrimAroundOnePixel,
                         ::testing::Values(TrimCase {9, 6}, TrimCase {0, 0}, TrimCase {19, 11}, TrimCase {0, 11}));

TEST(TrimRaster, TransparentBecomesEmptyAndRgbStays)
{
    {
        // The colour is not zero but the alpha is: transparency alone decides what gets trimmed
        // away.
        PixelGraph g(TrimRasterNode::IdType, solidRaster(9, 9, RGBA8, {5, 5, 5, 0}));
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        // The output pointer is still valid; it is the raster behind it that is empty.
        EXPECT_TRUE(out->isNull());
    }
    {
        Raster* input = randomRaster(9, 7, RGB8, 3);
        const Raster copy(*input);
        PixelGraph g(TrimRasterNode::IdType, input);
        // A format without alpha has no transparent edge to find, so the raster passes unchanged
        // and even the padding is not added.
        g.set(TrimRasterNode::PaddingParameter, 4);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->format(), RGB8);
        EXPECT_TRUE(samePixels(*out, copy));
    }
    {
        // Unconnected: nothing to trim.
        LoneKind lone(TrimRasterNode::IdType);
        const Raster* out = lone.run();
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->isNull());
    }
}

// The expected mosaic of one view: blocks sampled at the nearest source
// sample, an index past the last reading the last.
TEST(Pixelate, TwoByTwoBlocksTakeTheOuterSamples)
{
    Raster* input = randomRaster(4, 4, Gray8, 9);
    const Raster in(*input);
    PixelGraph g(PixelateNode::IdType, input);
    // 4 / 2 leaves two samples per axis. They are spread from the first to the last source pixel,
    // a step of 3 / 1 = 3, so pixels 1 and 2 are not sampled at all.
    g.set(PixelateNode::SizeParameter, 2);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    // Down: columns 0 and 3; up: 0, 0, 1, 1.
    const unsigned source[4] = {0, 0, 3, 3};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(*out, x, y), pixelAt(in, source[x], source[y])) << x << "," << y;
}

TEST(Pixelate, SquareIgnoresWidthAndHeightOnColourAndGrey)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        SCOPED_TRACE(int(format));
        // Both graphs get a raster from the same seed and so the same pixels; any difference in
        // the result comes from the parameters.
        PixelGraph square(PixelateNode::IdType, randomRaster(37, 23, format, 5));
        square.set(PixelateNode::SizeParameter, 4);
        // 9 and 2 would give quite different blocks, so a match with the 4 x 4 run shows that they
        // are ignored while square is on, as it is by default.
        square.set(PixelateNode::WidthParameter, 9);
        square.set(PixelateNode::HeightParameter, 2);
        PixelGraph blocks(PixelateNode::IdType, randomRaster(37, 23, format, 5));
        blocks.set(PixelateNode::SquareParameter, false);
        blocks.set(PixelateNode::WidthParameter, 4);
        blocks.set(PixelateNode::HeightParameter, 4);
        const Raster* a = square.run();
        const Raster* b = blocks.run();
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(samePixels(*a, *b));
    }
}

TEST(Pixelate, BlockLargerThanTheImageChangesNothing)
{
    // 38 is the first size above the width of 37: 37 / 38 is 0 whole blocks, and with no sample to
    // take the raster is left as it is.
    for (int size : {38, 100}) {
        Raster* input = randomRaster(37, 23, RGBA8, 7);
        const Raster copy(*input);
        PixelGraph g(PixelateNode::IdType, input);
        g.set(PixelateNode::SizeParameter, size);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, copy));
    }
}

TEST(Pixelate, OneBlockColumnColoursWholeRowsAndOneBlockRowWholeColumns)
{
    const std::unique_ptr<Raster> input(randomRaster(10, 6, RGBA8, 11));
    // Makes the pixels opaque. With an alpha of 255 the straight and premultiplied values are the
    // same, so the output can be compared exactly.
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 10; ++x)
            input->pixelData()[std::size_t(y) * input->scanWidth() + x * 4 + 3] = 255;
    const Raster in(*input);
    {
        PixelGraph g(PixelateNode::IdType, new Raster(in));
        g.set(PixelateNode::SquareParameter, false);
        // 10 / 6 gives one block column, and a height of 1 keeps the 6 rows apart. A single column
        // samples the first pixel, so each row takes the colour at x = 0.
        g.set(PixelateNode::WidthParameter, 6);
        g.set(PixelateNode::HeightParameter, 1);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 10; ++x)
                EXPECT_EQ(pixelAt(*out, x, y), pixelAt(in, 0, y)) << x << "," << y;
    }
    {
        PixelGraph g(PixelateNode::IdType, new Raster(in));
        g.set(PixelateNode::SquareParameter, false);
        g.set(PixelateNode::WidthParameter, 1);
        // The same the other way round: 6 / 4 gives one block row, which samples y = 0, while a
        // width of 1 keeps the columns.
        g.set(PixelateNode::HeightParameter, 4);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 10; ++x)
                EXPECT_EQ(pixelAt(*out, x, y), pixelAt(in, x, 0)) << x << "," << y;
    }
}

// Every output pixel against the nearest-neighbour round trip worked out
// for it alone (down to W / bw by H / bh samples and back up), over random
// pixels, odd shapes and block sizes, whole rasters and inner regions.
TEST(Pixelate, EveryPixelIsItsBlocksSampleOnOddShapes)
{
    // Maps index i among to samples onto the nearest of from samples, with first on first and last
    // on last. For 37 columns in blocks of 10 there are 3 samples: column 20 goes to round(20 * 2
    // / 36) = 1, and sample 1 goes back to column 18. The inner max calls avoid dividing by zero
    // when one side has a single sample; the min then keeps the index in range.
    const auto nearest = [](long i, long from, long to) {
        const double scale = double(std::max(from - 1, 1L)) / double(std::max(to - 1, 1L));
        return std::min(long(std::round(double(i) * scale)), from - 1);
    };
    // Covers uneven divisions, blocks of 1 that change nothing, rasters one pixel high or wide,
    // and a block as wide as the raster.
    const struct {
        unsigned w, h;
        int bw, bh;
    } cases[] = {{37, 23, 10, 10}, {37, 23, 3, 7}, {17, 13, 1, 1}, {64, 1, 5, 1}, {1, 64, 1, 5}, {29, 31, 29, 2}};
    quint32 seed = 300;
    for (PixelFormat format : {RGBA8, Gray8})
        for (const auto& c : cases)
            for (bool region : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(format) << " " << c.w << "x" << c.h << " blocks " << c.bw << "x"
                                                << c.bh << (region ? " region" : ""));
                const std::unique_ptr<Raster> in(randomRaster(c.w, c.h, format, ++seed));
                Raster out(*in);
                // The region leaves a margin at the left, top and bottom but reaches the right
                // edge; x2 and y2 are exclusive. For 37 x 23 it is 9, 5 to 37, 19, so 28 x 14
                // pixels.
                const bounds_i cut = region ? bounds_i(int(c.w / 4), int(c.h / 4), int(c.w), int(c.h) - int(c.h / 5))
                                            : bounds_i(0, 0, int(c.w), int(c.h));
                // Calls pixelateView directly rather than through a node, so that the test can
                // choose the region itself. It works in place, which is why the source is kept in
                // a second raster.
                if (format == Gray8)
                    pixelateView(regionViewOf<gray8_view>(out, cut), c.bw, c.bh);
                else
                    pixelateView(regionViewOf<bgra8_view>(out, cut), c.bw, c.bh);
                const long W = cut.x2 - cut.x1;
                const long H = cut.y2 - cut.y1;
                // Whole blocks only. In the region of the 29 x 31 case W is 22, and 22 / 29 gives
                // 0.
                const long w = W / c.bw;
                const long h = H / c.bh;
                for (unsigned y = 0; y < c.h; ++y)
                    for (unsigned x = 0; x < c.w; ++x) {
                        const long i = long(x) - cut.x1;
                        const long j = long(y) - cut.y1;
                        unsigned sx = x;
                        unsigned sy = y;
                        // Pixels outside the region, and whole regions too small for one block on
                        // either axis, are expected to keep their value.
                        if (i >= 0 && i < W && j >= 0 && j < H && w > 0 && h > 0) {
                            // The inner call goes from the pixel to its block sample, the outer
                            // one from there to a source column; adding cut.x1 turns the region's
                            // column into the raster's.
                            sx = unsigned(cut.x1 + nearest(nearest(i, w, W), W, w));
                            sy = unsigned(cut.y1 + nearest(nearest(j, h, H), H, h));
                        }
                        ASSERT_EQ(pixelAt(out, x, y), pixelAt(*in, sx, sy)) << x << "," << y;
                    }
            }
}

TEST(DeletePixels, ClearsEightBitAndLeavesSixteenBit)
{
    for (PixelFormat format : {RGBA8, Gray8, RGBA16, Gray16}) {
        SCOPED_TRACE(int(format));
        Raster* input = randomRaster(21, 13, format, 2);
        const Raster copy(*input);
        PixelGraph g(DeletePixelsNode::IdType, input);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        // A colour depth of 1 marks the 16-bit formats, which this kind passes on unchanged. In
        // the 8-bit formats every channel goes to 0, alpha included.
        if (copy.colorDepth() == 1) {
            EXPECT_TRUE(samePixels(*out, copy));
            continue;
        }
        for (unsigned y = 0; y < 13; ++y)
            for (unsigned x = 0; x < 21; ++x)
                for (int v : pixelAt(*out, x, y))
                    ASSERT_EQ(v, 0);
    }
}

TEST(DeletePixels, UnderAMaskOnlyTheMaskedPixelsGo)
{
    PixelGraph g(DeletePixelsNode::IdType, solidRaster(10, 10, RGBA8, {1, 2, 3, 255}));
    // The mask covers columns 0 to 4 of 10, so x = 2 lies under it and x = 7 does not.
    feedPort(g, RasterModifierNode::MaskInputPort, solidRaster(5, 10, Gray8, {255}));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_EQ(pixelAt(*out, 2, 5)[3], 0);
    EXPECT_EQ(pixelAt(*out, 7, 5), (std::vector<int> {1, 2, 3, 255}));
}

// Delete and fill write every pixel of an unmasked 8-bit raster, so their
// output may start from a blank raster instead of a copy of the input: the
// output keeps the input's size, format and settings as the copy had them
// (the input made straight as these kinds work), every 8-bit pixel is
// written and 16-bit rasters, which these kinds leave alone, come out as
// they went in; for straight and premultiplied inputs.
TEST(OverwritingKinds, OutputKeepsSettingsAndEveryPixelIsWritten)
{
    const Color fillColor(0.2, 0.4, 0.6, 0.0, 1.0, Color::RGB);
    const QByteArray kinds[] = {DeletePixelsNode::IdType, FillPixelsNode::IdType};
    for (const QByteArray& id : kinds) {
        for (PixelFormat format : {RGBA8, Gray8, RGBA16, Gray16}) {
            for (bool premultiplied : {false, true}) {
                SCOPED_TRACE(id.toStdString() + " " + std::to_string(int(format)) + (premultiplied ? " pre" : ""));
                Raster* input = randomRaster(23, 11, format, 7, premultiplied);
                // Gives the settings unusual values, so that an output started from a blank raster
                // passes only if they are carried over.
                input->position = point_d(-3, 5);
                input->colorSpace = QColorSpace(QColorSpace::SRgbLinear);
                input->color = Color(0.1, 0.2, 0.3, 0.0, 1.0);
                input->setAttributes(0x4, true);
                input->hasAlpha = !input->hasAlpha;
                // Taken after the settings are in place and before the graph gets the input. A
                // premultiplied input is expected to come out straight, even in the 16-bit formats
                // whose pixels are otherwise left alone.
                Raster expected(*input);
                if (expected.isPremultiplied())
                    expected.demultiply();
                PixelGraph g(id, input);
                g.set(FillPixelsNode::ColorParameter, QVariant::fromValue(fillColor));
                const Raster* out = g.run();
                ASSERT_TRUE(out);
                // This equality can't include the pixels: expected still holds the random ones,
                // while an 8-bit output has been cleared or filled. They are checked separately
                // below.
                EXPECT_TRUE(*out == expected);
                EXPECT_EQ(out->colorSpace, expected.colorSpace);
                EXPECT_EQ(out->attributes(), expected.attributes());
                EXPECT_EQ(out->hasAlpha, expected.hasAlpha);
                // Has to hold before the memcmp, which would otherwise read past the end of the
                // smaller buffer.
                ASSERT_EQ(out->byteSize, expected.byteSize);
                if (expected.colorDepth() == 1) { // 16-bit
                    EXPECT_EQ(std::memcmp(out->pixelData(), expected.pixelData(), std::size_t(out->byteSize)), 0);
                    continue;
                }
                // For a grey fill this first pixel stays the expected value, so only evenness is
                // checked there. Colour is checked in full: 0.6, 0.4 and 0.2 times 255 give 153,
                // 102 and 51, blue first.
                std::vector<int> want = pixelAt(*out, 0, 0);
                if (id == DeletePixelsNode::IdType)
                    want.assign(want.size(), 0);
                else if (format == RGBA8)
                    want = {153, 102, 51, 255};
                for (unsigned y = 0; y < 11; ++y)
                    for (unsigned x = 0; x < 23; ++x)
                        ASSERT_EQ(pixelAt(*out, x, y), want) << x << ',' << y;
            }
        }
    }
}

TEST(NullRaster, CopiesAConnectedInputAndIsEmptyWithout)
{
    Raster* input = randomRaster(12, 8, RGBA8, 4);
    const Raster copy(*input);
    // With an input the kind hands on its pixels; only without one is the result empty.
    PixelGraph g(NullRaster::IdType, input);
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(samePixels(*out, copy));
    LoneKind lone(NullRaster::IdType);
    const Raster* none = lone.run();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isNull());
}

TEST(FillPixels, NothingConnectedFillsTheScenesSizeAndFormat)
{
    for (PixelFormat format : {RGBA8, Gray8}) {
        SCOPED_TRACE(int(format));
        // With neither input nor mask the only source for an extent is the scene, so 40 x 30 and
        // the format have to come from there.
        PixelScene s(40, 30, format);
        Node* fill = s.add(FillPixelsNode::IdType);
        fill->setParameterValue(FillPixelsNode::ColorParameter, QVariant::fromValue(Color(1.0, 0.0, 0.0, 0.0, 1.0)));
        s.pass();
        const Raster* out = s.output(fill);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), 40u);
        EXPECT_EQ(out->height(), 30u);
        EXPECT_EQ(out->format(), format);
        if (format == RGBA8) {
            // The last pixel shows that the fill reaches the far corner. Red is the third byte.
            EXPECT_EQ(pixelAt(*out, 39, 29), (std::vector<int> {0, 0, 255, 255}));
        }
    }
}

TEST(FillPixels, OutsideAnySceneWithoutAMaskGivesNothing)
{
    LoneKind lone(FillPixelsNode::IdType);
    const Raster* out = lone.run();
    ASSERT_TRUE(out);
    // Without a scene there is no size to fall back on, so the result is a valid pointer to an
    // empty raster.
    EXPECT_TRUE(out->isNull());
}

TEST(FillPixels, AMaskReachingOutsideGrowsTheCanvasOnlyWhenAsked)
{
    for (bool expand : {true, false}) {
        SCOPED_TRACE(expand);
        PixelScene s(64, 48);
        Node* fill = s.add(FillPixelsNode::IdType);
        fill->setParameterValue(FillPixelsNode::ColorParameter, QVariant::fromValue(Color(0.0, 0.0, 1.0, 0.0, 1.0)));
        fill->setParameterValue(FillPixelsNode::ExpandParameter, expand);
        s.feed(fill, 0, solidRaster(10, 10, RGBA8, {0, 255, 0, 255}));
        // Port 0 takes the raster and port 2 the mask. Placed at 5, 5 the mask covers 5 to 14 on
        // both axes and sticks out 5 pixels beyond the input.
        s.feed(fill, 2, solidRaster(10, 10, Gray8, {255}, {5.0, 5.0}));
        s.pass();
        const Raster* out = s.output(fill);
        ASSERT_TRUE(out);
        ASSERT_FALSE(out->isNull());
        if (expand) {
            // The union of the input's 0 to 10 and the mask's 5 to 15. The scene's 64 x 48 plays
            // no part once a raster is connected.
            EXPECT_EQ(out->integerBounds(), bounds_i(0, 0, 15, 15));
            EXPECT_EQ(pixelAt(*out, 12, 12), (std::vector<int> {255, 0, 0, 255}));
            // Added area outside the mask stays transparent.
            EXPECT_EQ(pixelAt(*out, 12, 2)[3], 0);
        } else {
            // Without expanding, the input's extent stays and only the overlap, 5 to 9 on both
            // axes, is filled; 7, 7 lies in it.
            EXPECT_EQ(out->integerBounds(), bounds_i(0, 0, 10, 10));
            EXPECT_EQ(pixelAt(*out, 7, 7), (std::vector<int> {255, 0, 0, 255}));
        }
        // Outside the mask the input stays.
        EXPECT_EQ(pixelAt(*out, 2, 2), (std::vector<int> {0, 255, 0, 255}));
    }
}

TEST(FillPixels, SixteenBitInputsAreLeftAlone)
{
    Raster* input = randomRaster(9, 9, RGBA16, 8);
    // The fill colour is left at its default; the output has to match this copy whatever that
    // colour is.
    const Raster copy(*input);
    PixelScene s;
    Node* fill = s.add(FillPixelsNode::IdType);
    s.feed(fill, 0, input);
    s.pass();
    const Raster* out = s.output(fill);
    ASSERT_TRUE(out);
    EXPECT_TRUE(samePixels(*out, copy));
}

} // namespace canvas_test
} // namespace krel::test
