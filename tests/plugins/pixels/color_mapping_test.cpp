// Colour-space convert, gradient map and tint evaluated as nodes, with
// QImage's colour transform as the peer of the convert.

#include "pixels_fixture.h"

#include "kernel/paint/gradient.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>

#include <gtest/gtest.h>

namespace krel::test {
namespace color_mapping_test {

// This sets the colour space tag and leaves the pixel values alone. It returns the pointer it was
// given, so it can wrap solidRaster() inside the graph's argument list without changing who owns
// the raster.
Raster* withSpace(Raster* r, QColorSpace::NamedColorSpace space)
{
    r->colorSpace = QColorSpace(space);
    return r;
}

// The sRGB value 128 is about 0.502, which is about 0.216 in linear light, and 0.216 * 255 rounds
// to 55. Alpha stays 200 and the colours stay straight: premultiplied they would be near 43.
TEST(ColorSpaceConvert, StraightSRgbToLinear)
{
    for (int strips : {1, 6}) {
        StripCount count(strips);
        PixelGraph g(ColorSpaceConvertNode::IdType,
                     withSpace(solidRaster(120, 100, RGBA8, {128, 128, 128, 200}), QColorSpace::SRgb));
        g.set(ColorSpaceConvertNode::ColorSpaceParameter, 1);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(pixelAt(*out, 0, 0), (std::vector<int> {55, 55, 55, 200}));
        EXPECT_EQ(pixelAt(*out, 119, 99), (std::vector<int> {55, 55, 55, 200}));
        EXPECT_FALSE(out->isPremultiplied());
    }
}

TEST(ColorSpaceConvert, InvalidSourceSixteenBitAndGreyStayUnchanged)
{
    struct Case {
        PixelFormat format;
        std::initializer_list<int> pixel;
        bool space;
    };
    // The first row has a format that the node does convert, so the invalid space alone must keep
    // it unchanged. The other rows have a valid sRGB space, and there the format is the reason.
    const Case cases[] = {
        {RGBA8, {10, 20, 30, 255}, false},
        {RGBA16, {1000, 2000, 3000, 65535}, true},
        {Gray8, {77}, true},
        {Gray16, {7777}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        Raster* in = solidRaster(9, 7, c.format, c.pixel);
        // Rasters start in sRGB; a colour space that is not valid changes nothing.
        in->colorSpace = c.space ? QColorSpace(QColorSpace::SRgb) : QColorSpace();
        const Raster copy(*in);
        PixelGraph g(ColorSpaceConvertNode::IdType, in);
        g.set(ColorSpaceConvertNode::ColorSpaceParameter, 4);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_TRUE(samePixels(*out, copy));
    }
}

// QImage's own colour transform of a straight ARGB32 image is the peer.
// Converting into the raster's own space changes nothing here, while Qt's
// identity transform still rounds through its tables: that pair is left out.
TEST(ColorSpaceConvert, MatchesQImageColorTransformOnARandomCorpus)
{
    StripCount count(6);
    for (quint32 seed : {1u, 2u, 3u}) {
        // Option 2 is missing because it is the raster's own space, the pair described above.
        for (int option : {0, 1, 3, 4}) {
            SCOPED_TRACE(seed * 10 + quint32(option));
            Raster* in = randomRaster(151, 97, RGBA8, seed);
            in->colorSpace = QColorSpace(QColorSpace::AdobeRgb);
            QImage peer(in->pixelData(), int(in->width()), int(in->height()), int(in->scanWidth()),
                        QImage::Format_ARGB32);
            // The deep copy matters: peer shares the raster's buffer, so transforming it directly
            // could alter the pixels the node is about to read.
            QImage expected = peer.copy();
            expected.applyColorTransform(
                QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(ColorSpaceConvertNode::colorSpaceOf(option)));
            PixelGraph g(ColorSpaceConvertNode::IdType, in);
            g.set(ColorSpaceConvertNode::ColorSpaceParameter, option);
            const Raster* out = g.run();
            ASSERT_TRUE(out);
            int worst = 0;
            for (int y = 0; y < expected.height(); ++y) {
                const auto* e = expected.constScanLine(y);
                const auto* o = out->pixelData() + std::size_t(y) * out->scanWidth();
                for (int i = 0; i < expected.width() * 4; ++i)
                    worst = std::max(worst, std::abs(int(e[i]) - int(o[i])));
            }
            EXPECT_LE(worst, 1);
        }
    }
}

// The default gradient's table entry as the kernel stores it, opaque.
std::vector<int> defaultEntry(int i, int alpha = 255)
{
    // The table holds components from 0 to 1. They are scaled to 255, premultiplied in floating
    // point and cut to an integer once at the end, then listed in byte order blue, green, red,
    // alpha. A component of 0.5 at alpha 128 gives 127.5 * 128 / 255 = 64.
    Gradient gradient;
    const GradientTable table = gradientTable(gradient);
    const GradientEntry& c = table[std::size_t(i)];
    return {int(c.blue * 255.0 * alpha / 255.0), int(c.green * 255.0 * alpha / 255.0),
            int(c.red * 255.0 * alpha / 255.0), alpha};
}

TEST(GradientMap, OpaqueGreysTakeTheEntryJustBelow)
{
    struct Case {
        int grey;
        int entry;
    };
    // For an opaque colour pixel, grey 47 takes entry 46 and 252 takes 251, while the ends 0 and
    // 255 take their own entries. A change to how the level is computed or rounded shows up here
    // first.
    for (const Case& c : {Case {47, 46}, Case {252, 251}, Case {255, 255}, Case {0, 0}}) {
        SCOPED_TRACE(c.grey);
        PixelGraph g(GradientMap::IdType, solidRaster(4, 3, RGBA8, {c.grey, c.grey, c.grey, 255}));
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(pixelAt(*out, 3, 2), defaultEntry(c.entry));
    }
    // The literal white does not go through defaultEntry(), so it also pins the last entry of the
    // default gradient itself.
    PixelGraph white(GradientMap::IdType, solidRaster(2, 2, RGBA8, {255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(*white.run(), 0, 0), (std::vector<int> {255, 255, 255, 255}));
}

TEST(GradientMap, TransparentPixelsBecomeZeroAndHalfAlphaIsPremultiplied)
{
    // The stored colour 200, 100, 50 must not survive at alpha 0, because a premultiplied pixel
    // without coverage is zero throughout.
    PixelGraph g(GradientMap::IdType, solidRaster(3, 3, RGBA8, {200, 100, 50, 0}));
    EXPECT_EQ(pixelAt(*g.run(), 1, 1), (std::vector<int> {0, 0, 0, 0}));

    // Straight white at alpha 128: the straight level picks the entry and
    // the alpha premultiplies it.
    PixelGraph half(GradientMap::IdType, solidRaster(3, 3, RGBA8, {255, 255, 255, 128}));
    const Raster* out = half.run();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isPremultiplied());
    // The level is 255 and the entry is white, so the pixel becomes 128 in each byte. Looking up
    // the premultiplied level 128 instead would pick an entry near the middle of the gradient.
    EXPECT_EQ(pixelAt(*out, 1, 1), defaultEntry(255, 128));
}

TEST(GradientMap, GreyInputGivesAnOpaqueColourRasterOfItsSizeAndPlace)
{
    for (PixelFormat format : {Gray8, Gray16}) {
        SCOPED_TRACE(int(format));
        // The 16-bit value is 12035, whose high byte is 47, so both formats must reach entry 47.
        // Dividing by 257 and dropping the fraction would give 46. Unlike the opaque colour pixels
        // above, grey 47 takes entry 47 and not 46.
        const int value = format == Gray8 ? 47 : 47 * 256 + 3;
        PixelGraph g(GradientMap::IdType, solidRaster(130, 90, format, {value}, {12.0, -5.0}));
        StripCount count(6);
        const Raster* out = g.run();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->format(), RGBA8);
        EXPECT_EQ(out->width(), 130u);
        EXPECT_EQ(out->height(), 90u);
        EXPECT_EQ(out->position, point_d(12.0, -5.0));
        EXPECT_EQ(pixelAt(*out, 129, 89), defaultEntry(47));
    }
}

// Sixteen-bit colour is left alone even though Gray16 is mapped, so the two must not be treated
// alike.
TEST(GradientMap, SixteenBitColourPassesUnchanged)
{
    Raster* in = solidRaster(5, 5, RGBA16, {1000, 2000, 3000, 65535});
    const Raster copy(*in);
    PixelGraph g(GradientMap::IdType, in);
    EXPECT_TRUE(samePixels(*g.run(), copy));
}

// The bytes are in the order blue, green, red, alpha, so 0, 0, 255, 255 is opaque red, produced
// with the node's default colour and mode.
TEST(Tint, DefaultTurnsOpaqueBlackRed)
{
    PixelGraph g(TintNode::IdType, solidRaster(4, 4, RGBA8, {0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*g.run(), 2, 2), (std::vector<int> {0, 0, 255, 255}));
}

TEST(Tint, TransparentColourLeavesOpaquePixelsAsTheyWere)
{
    Raster* in = randomRaster(40, 30, RGBA8, 7);
    // Opaque alpha keeps premultiplication from changing the values, so whatever differs from the
    // copy would come from the tint.
    for (unsigned y = 0; y < in->height(); ++y)
        for (unsigned x = 0; x < in->width(); ++x)
            in->pixelData()[y * in->scanWidth() + x * 4 + 3] = 255;
    const Raster copy(*in);
    PixelGraph g(TintNode::IdType, in);
    // The last number of Color is its alpha, 0 here, so the strong green must have no effect.
    g.set(TintNode::ColorParameter, QVariant::fromValue(Color(0.2, 0.9, 0.4, 0.0, 0.0)));
    EXPECT_TRUE(samePixels(*g.run(), copy));
}

TEST(Tint, ColorizeReplacesTheStraightColourAndKeepsAlpha)
{
    PixelGraph g(TintNode::IdType, solidRaster(4, 4, RGBA8, {10, 200, 30, 102}));
    g.set(TintNode::ModeParameter, int(TintNode::Colorize));
    g.set(TintNode::ColorParameter, QVariant::fromValue(Color(0.0, 0.0, 1.0, 0.0, 1.0)));
    const Raster* out = g.run();
    ASSERT_TRUE(out);
    // Straight blue at alpha 102, premultiplied by the base.
    const std::vector<int> p = pixelAt(*out, 0, 3);
    // Alpha 102 is 0.4 of 255, so full blue premultiplied is 255 * 102 / 255 = 102, with one step
    // allowed for rounding. The old green of 200 must be gone completely.
    EXPECT_EQ(p[3], 102);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_NEAR(p[0], 102, 1);
}

TEST(Tint, TransparentPixelsAndOtherFormats)
{
    PixelGraph g(TintNode::IdType, solidRaster(3, 3, RGBA8, {9, 9, 9, 0}));
    EXPECT_EQ(pixelAt(*g.run(), 0, 0), (std::vector<int> {0, 0, 0, 0}));
    // The default tint turns black red in RGBA8, as shown above, so unchanged pixels here mean the
    // node passes these formats through.
    for (PixelFormat format : {Gray8, RGBA16}) {
        Raster* in = solidRaster(3, 3, format, format == Gray8 ? std::initializer_list<int> {40}
                                                                 : std::initializer_list<int> {1, 2, 3, 65535});
        const Raster copy(*in);
        PixelGraph other(TintNode::IdType, in);
        EXPECT_TRUE(samePixels(*other.run(), copy)) << int(format);
    }
}

} // namespace color_mapping_test
} // namespace krel::test
