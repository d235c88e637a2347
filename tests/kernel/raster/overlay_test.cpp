/*
 * Checks two levels of blending. overlay and overlay_pre on row buffers use integer arithmetic
 * with a shift by 8 and take an explicit offset, while overlay and overlayRaster on rasters derive
 * the overlap from the rasters' positions and pick a rule by the pair of formats. The tests fill
 * small rasters with known bytes, make a call and compare the destination with worked values or
 * with a snapshot. A true result at raster level says that the bounds meet, not that a pixel has
 * changed. The last test covers swapRedBlue, which exchanges channels 0 and 2.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <climits>

namespace overlay_test {

using namespace krel;
using namespace krel::test;

TEST(RowOverlay, PremultipliedBlend)
{
    Raster src(3, 1, RGBA8, rgba(0, 0, 0, 0));
    // Putting alpha 0 through the blend would give 9 + (200 * 255 >> 8) = 208; the expected 200
    // shows that such pixels are skipped.
    setBytes(src, 0, 0, {9, 9, 9, 0});
    setBytes(src, 1, 0, {10, 20, 30, 255});
    setBytes(src, 2, 0, {100, 100, 100, 128});
    Raster dst = filled8(3, 1, RGBA8, {200, 200, 200, 255});
    RasterUtilities::overlay_pre(src.buffer(), RGBA8, dst.buffer(), point_i(0, 0));
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {200, 200, 200, 255}));
    EXPECT_EQ(bytesAt(dst, 1, 0), (Bytes {10, 20, 30, 255}));
    // 100 + (200 * 127 >> 8) = 199; alpha 255 - ((0 * 127) >> 8) = 255.
    EXPECT_EQ(bytesAt(dst, 2, 0), (Bytes {199, 199, 199, 255}));

    Raster half = filled8(1, 1, RGBA8, {0, 0, 0, 100});
    // The offset of -2 brings source column 2, the half transparent one, onto the only destination
    // column.
    RasterUtilities::overlay_pre(src.buffer(), RGBA8, half.buffer(), point_i(-2, 0));
    // 100 + (0 * 127 >> 8); alpha 255 - ((155 * 127) >> 8) = 179.
    EXPECT_EQ(bytesAt(half, 0, 0), (Bytes {100, 100, 100, 179}));
}

TEST(RowOverlay, StraightBlend)
{
    Raster src = filled8(1, 1, RGBA8, {100, 0, 255, 128});
    Raster dst = filled8(1, 1, RGBA8, {200, 60, 0, 100});
    // The two weights add up to 256: with 127 for the destination the first channel would come to
    // 38200 >> 8 = 149. The colour is not divided by the new alpha, unlike in the raster overlay.
    RasterUtilities::overlay(src.buffer(), RGBA8, dst.buffer(), point_i(0, 0));
    // (s * 128 + d * 128) >> 8; alpha 128 + 100 - ((128 * 100 + 255) >> 8) = 178.
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {150, 30, 127, 178}));
}

TEST(RowOverlay, OnlyRgba8BuffersAreOverlaid)
{
    Raster src = filled8(2, 2, RGBA8, {1, 2, 3, 255});
    Raster dst = filled8(2, 2, RGBA8, {7, 7, 7, 7});
    const QByteArray before = pixelBytes(dst);
    // The buffers hold RGBA8 bytes throughout; the format argument alone must stop the overlay.
    // The source is opaque, so a single pixel blended by mistake would show.
    for (PixelFormat f : {RGB8, RGB16, RGBA16, Gray8, Gray16, PixelFormat(0), PixelFormat(64)}) {
        RasterUtilities::overlay(src.buffer(), f, dst.buffer(), point_i(0, 0));
        RasterUtilities::overlay_pre(src.buffer(), f, dst.buffer(), point_i(0, 0));
    }
    EXPECT_EQ(pixelBytes(dst), before);
}

TEST(RowOverlay, OffsetsClipToBothBuffers)
{
    Raster src(6, 6, RGBA8, rgba(0, 0, 0, 0));
    // Each opaque source pixel carries its own coordinates, so the destination shows which pixel
    // landed where.
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 6; ++x)
            setBytes(src, x, y, {std::uint8_t(x), std::uint8_t(y), 0, 255});
    Raster dst = filled8(3, 2, RGBA8, {0, 0, 99, 0});
    // Source pixel (2, 3) lands on (0, 0); the columns and rows before it fall outside the
    // destination.
    RasterUtilities::overlay(src.buffer(), RGBA8, dst.buffer(), point_i(-2, -3));
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(bytesAt(dst, x, y), (Bytes {std::uint8_t(x + 2), std::uint8_t(y + 3), 0, 255}));

    Raster big = filled8(4, 4, RGBA8, {0, 0, 99, 0});
    RasterUtilities::overlay_pre(src.buffer(), RGBA8, big.buffer(), point_i(1, 2));
    EXPECT_EQ(bytesAt(big, 0, 0), (Bytes {0, 0, 99, 0}));
    EXPECT_EQ(bytesAt(big, 3, 3), (Bytes {2, 1, 0, 255}));

    const QByteArray before = pixelBytes(big);
    // Offsets with nothing to draw. Adding a width to INT_MAX would overflow int, so clipping has
    // to cope with the extremes; (4, 0) starts just past the last column and (0, -6) ends just
    // above row 0.
    for (point_i p : {point_i(INT_MAX, INT_MAX), point_i(INT_MIN, 0), point_i(4, 0), point_i(0, -6)})
        RasterUtilities::overlay(src.buffer(), RGBA8, big.buffer(), p);
    // An empty accessor must be accepted on either side without a write.
    row_accessor<unsigned char> empty;
    RasterUtilities::overlay(empty, RGBA8, big.buffer(), point_i(0, 0));
    RasterUtilities::overlay_pre(src.buffer(), RGBA8, empty, point_i(0, 0));
    EXPECT_EQ(pixelBytes(big), before);
}

TEST(RowOverlay, ABufferOntoItselfReadsBeforeWriting)
{
    Raster r(4, 4, RGBA8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            setBytes(r, x, y, {std::uint8_t(x), std::uint8_t(y), 0, 255});
    // A plain forward copy would read (1, 1) after (0, 0) had been written there and smear that
    // pixel down the diagonal, so the source has to be read before it is overwritten.
    RasterUtilities::overlay(r.buffer(), RGBA8, r.buffer(), point_i(1, 1));
    for (unsigned y = 1; y < 4; ++y)
        for (unsigned x = 1; x < 4; ++x)
            EXPECT_EQ(bytesAt(r, x, y), (Bytes {std::uint8_t(x - 1), std::uint8_t(y - 1), 0, 255})) << x << "," << y;
    EXPECT_EQ(bytesAt(r, 0, 2), (Bytes {0, 2, 0, 255}));
}

TEST(RasterOverlay, NullOrDisjointRastersReportFalse)
{
    Raster a = filled8(4, 4, Gray8, {10});
    Raster b = filled8(4, 4, Gray8, {20});
    Raster null;
    EXPECT_FALSE(RasterUtilities::overlay(&null, &a));
    EXPECT_FALSE(RasterUtilities::overlay(&a, &null));
    EXPECT_FALSE(RasterUtilities::overlayRaster(nullptr, &a));
    // The raster a ends at x = 4, so a start at 4.5 leaves a gap.
    b.position = point_d(4.5, 0);
    EXPECT_FALSE(RasterUtilities::overlay(&b, &a));
    // A NaN position must end as no overlap as well; comparisons with NaN are false, so a test
    // written as a search for a gap would miss it.
    b.position = point_d(0, std::nan(""));
    EXPECT_FALSE(RasterUtilities::overlayRaster(&b, &a));

    // Touching bounds meet but share no pixel.
    b.position = point_d(4, 0);
    const QByteArray before = pixelBytes(a);
    EXPECT_TRUE(RasterUtilities::overlay(&b, &a));
    EXPECT_EQ(pixelBytes(a), before);
}

TEST(RasterOverlay, FractionalPositionsTruncateTheOverlap)
{
    // Source 10 wide at -3.7 over destination 20 wide at -5.2: overlap
    // -3.7..6.3, X1 = -3, X2 = 6, source column 0 onto destination column 2.
    Raster src(10, 1, Gray8, rgba(0, 0, 0, 0));
    for (unsigned x = 0; x < 10; ++x)
        setBytes(src, x, 0, {std::uint8_t(x + 1)});
    src.position = point_d(-3.7, 0);
    Raster dst = filled8(20, 1, Gray8, {0});
    dst.position = point_d(-5.2, 0);
    EXPECT_TRUE(RasterUtilities::overlay(&src, &dst));
    // Nine columns are drawn, destination 2 to 10 with the source values 1 to 9; the tenth source
    // column is dropped by the truncation.
    for (unsigned x = 0; x < 20; ++x)
        EXPECT_EQ(bytesAt(dst, x, 0)[0], x >= 2 && x < 11 ? x - 1 : 0) << x;
}

TEST(RasterOverlay, GreyAdditionsSaturate)
{
    Raster g8 = filled8(2, 1, Gray8, {200});
    Raster add8 = filled8(2, 1, Gray8, {100});
    // 200 + 100 = 300 stops at 255 instead of wrapping to 44.
    EXPECT_TRUE(RasterUtilities::overlay(&add8, &g8));
    EXPECT_EQ(bytesAt(g8, 1, 0)[0], 255);

    Raster g16 = filled16(2, 1, Gray16, {60000});
    Raster add16 = filled16(2, 1, Gray16, {10000});
    EXPECT_TRUE(RasterUtilities::overlay(&add16, &g16));
    EXPECT_EQ(wordsAt(g16, 0, 0)[0], 65535);

    Raster white(2, 1, RGBA8, rgba(0, 0, 0, 0));
    setBytes(white, 0, 0, {255, 255, 255, 255});
    // White with alpha 0 must add nothing to the grey: the colour counts only as far as its alpha.
    setBytes(white, 1, 0, {255, 255, 255, 0});
    Raster z8 = filled8(2, 1, Gray8, {0});
    Raster z16 = filled16(2, 1, Gray16, {0});
    EXPECT_TRUE(RasterUtilities::overlay(&white, &z8));
    EXPECT_TRUE(RasterUtilities::overlay(&white, &z16));
    EXPECT_EQ(bytesAt(z8, 0, 0)[0], 255);
    EXPECT_EQ(bytesAt(z8, 1, 0)[0], 0);
    EXPECT_EQ(wordsAt(z16, 0, 0)[0], 65535);
    EXPECT_EQ(wordsAt(z16, 1, 0)[0], 0);

    // Pure red, green and blue give the grey weights 76, 150 and 28 (times
    // 257 into 16 bits).
    Raster rgb(3, 1, RGBA8, rgba(0, 0, 0, 0));
    // Bytes lie in the order blue, green, red, alpha, so this pixel is red. The three weights sum
    // to 254 while white gives 255 above, so a sum of separately truncated parts would not match.
    setBytes(rgb, 0, 0, {0, 0, 255, 255});
    setBytes(rgb, 1, 0, {0, 255, 0, 255});
    setBytes(rgb, 2, 0, {255, 0, 0, 255});
    Raster l8 = filled8(3, 1, Gray8, {0});
    Raster l16 = filled16(3, 1, Gray16, {0});
    RasterUtilities::overlay(&rgb, &l8);
    RasterUtilities::overlay(&rgb, &l16);
    EXPECT_EQ(pixelBytes(l8), QByteArray("\x4c\x96\x1c", 3));
    EXPECT_EQ(wordsAt(l16, 0, 0)[0], 76 * 257);
    EXPECT_EQ(wordsAt(l16, 2, 0)[0], 28 * 257);
}

TEST(RasterOverlay, SixteenBitColourOnlyThroughOverlayRaster)
{
    Raster src = filled16(2, 2, RGBA16, {1000, 2000, 3000, 65535});
    Raster dst = filled16(2, 2, RGBA16, {7, 7, 7, 7});
    const QByteArray before = pixelBytes(dst);
    // The bounds overlap, hence true, though overlay has no rule for this pair.
    EXPECT_TRUE(RasterUtilities::overlay(&src, &dst));
    EXPECT_EQ(pixelBytes(dst), before);
    EXPECT_TRUE(RasterUtilities::overlayRaster(&src, &dst));
    EXPECT_EQ(wordsAt(dst, 1, 1), (Words {1000, 2000, 3000, 65535}));

    Raster grey = filled16(2, 2, Gray16, {0});
    Raster white = filled16(2, 2, RGBA16, {65535, 65535, 65535, 65535});
    EXPECT_TRUE(RasterUtilities::overlay(&white, &grey));
    EXPECT_EQ(wordsAt(grey, 0, 0)[0], 0) << "overlay has no rule for 16-bit colour onto grey";
    EXPECT_TRUE(RasterUtilities::overlayRaster(&white, &grey));
    EXPECT_EQ(wordsAt(grey, 0, 0)[0], 65535);
    // White at alpha 32768 adds 65535 * 32768 / 65535 = 32768 to the black.
    Raster half = filled16(1, 1, RGBA16, {65535, 65535, 65535, 32768});
    Raster g = filled16(1, 1, Gray16, {0});
    EXPECT_TRUE(RasterUtilities::overlayRaster(&half, &g));
    EXPECT_EQ(wordsAt(g, 0, 0)[0], 32768);
}

TEST(RasterOverlay, SourceOverRules)
{
    // Premultiplied: a transparent source keeps every value, an opaque one
    // replaces the pixel; the worked value of the blend.
    Raster pre(3, 1, RGBA8, rgba(0, 0, 0, 0));
    pre.setIsPremultiplied(true);
    setBytes(pre, 0, 0, {0, 0, 0, 0});
    setBytes(pre, 1, 0, {10, 20, 30, 255});
    // Channel 2 comes to 200 * 127 / 255 + 64 = 163.6, truncated to 163.
    setBytes(pre, 2, 0, {64, 64, 64, 128});
    Raster d1(3, 1, RGBA8, rgba(0, 0, 0, 0));
    for (unsigned x = 0; x < 3; ++x)
        setBytes(d1, x, 0, {3, 77, 200, 250});
    EXPECT_TRUE(RasterUtilities::overlay(&pre, &d1));
    EXPECT_EQ(bytesAt(d1, 0, 0), (Bytes {3, 77, 200, 250}));
    EXPECT_EQ(bytesAt(d1, 1, 0), (Bytes {10, 20, 30, 255}));
    // (3/255 * 127/255 + 64/255) * 255 = 65.49 -> 65; alpha (127/255 * 250/255 + 128/255) * 255 = 252.5 -> 252.
    EXPECT_EQ(bytesAt(d1, 2, 0), (Bytes {65, 102, 163, 252}));

    // Straight: the colour is divided by the new alpha; a transparent source
    // can lower a colour by one; both alphas 0 keep the colour.
    Raster straight(3, 1, RGBA8, rgba(0, 0, 0, 0));
    setBytes(straight, 0, 0, {0, 0, 0, 0});
    setBytes(straight, 1, 0, {10, 20, 30, 255});
    setBytes(straight, 2, 0, {0, 0, 0, 0});
    Raster d2(3, 1, RGBA8, rgba(0, 0, 0, 0));
    // The division and multiplication in doubles can end just below 3, and truncation then gives
    // 2.
    setBytes(d2, 0, 0, {3, 3, 3, 3});
    setBytes(d2, 1, 0, {90, 90, 90, 90});
    setBytes(d2, 2, 0, {40, 50, 60, 0});
    EXPECT_TRUE(RasterUtilities::overlayRaster(&straight, &d2));
    EXPECT_EQ(bytesAt(d2, 0, 0), (Bytes {2, 2, 2, 3}));
    EXPECT_EQ(bytesAt(d2, 1, 0), (Bytes {10, 20, 30, 255}));
    EXPECT_EQ(bytesAt(d2, 2, 0), (Bytes {40, 50, 60, 0}));

    // Straight with partial alphas: oa = 0.5 * 0.5 + 0.5 = 0.75.
    Raster s3 = filled8(1, 1, RGBA8, {255, 0, 0, 128});
    Raster d3 = filled8(1, 1, RGBA8, {0, 255, 0, 128});
    RasterUtilities::overlay(&s3, &d3);
    const Bytes got = bytesAt(d3, 0, 0);
    // Blue comes to about 170.2 and alpha to about 191.7; the tolerance of 1.0 leaves room for
    // truncation.
    EXPECT_NEAR(got[0], 255 * (128.0 / 255) / (128.0 / 255 + (127.0 / 255) * (128.0 / 255)), 1.0);
    EXPECT_NEAR(got[3], 255 * (128.0 / 255 + (127.0 / 255) * (128.0 / 255)), 1.0);
}

TEST(RasterOverlay, SourcesOfOtherFormatsAreLeftOut)
{
    Raster dst8 = filled8(4, 4, RGBA8, {1, 2, 3, 4});
    Raster g8 = filled8(4, 4, Gray8, {9});
    Raster g16 = filled16(4, 4, Gray16, {9});
    Raster c16 = filled16(4, 4, RGBA16, {9, 9, 9, 65535});
    Raster rgb = filled8(4, 4, RGB8, {9, 9, 9});
    // Taken up front, since some rasters serve as both destination and source and must be
    // unchanged after all five calls.
    const QByteArray b8 = pixelBytes(dst8), bg8 = pixelBytes(g8), bg16 = pixelBytes(g16), brgb = pixelBytes(rgb);
    EXPECT_TRUE(RasterUtilities::overlayRaster(&g8, &dst8));
    EXPECT_TRUE(RasterUtilities::overlayRaster(&c16, &dst8));
    EXPECT_TRUE(RasterUtilities::overlayRaster(&g16, &g8));
    EXPECT_TRUE(RasterUtilities::overlayRaster(&rgb, &g16));
    EXPECT_TRUE(RasterUtilities::overlayRaster(&dst8, &rgb));
    EXPECT_EQ(pixelBytes(dst8), b8);
    EXPECT_EQ(pixelBytes(g8), bg8);
    EXPECT_EQ(pixelBytes(g16), bg16);
    EXPECT_EQ(pixelBytes(rgb), brgb);
}

TEST(RasterOverlay, StripsGiveTheSameResultAsOneRun)
{
    Raster src(300, 97, RGBA8, rgba(0, 0, 0, 0));
    Raster dst(310, 120, RGBA8, rgba(0, 0, 0, 0));
    scramble(src, 4);
    scramble(dst, 9);
    src.position = point_d(3.5, -7.25);
    Raster single(dst);
    {
        // This setting ends with the block, before the run with eight threads starts.
        StripThreads one(1);
        RasterUtilities::overlay(&src, &single);
    }
    StripThreads eight(8);
    RasterUtilities::overlay(&src, &dst);
    EXPECT_EQ(pixelBytes(dst), pixelBytes(single));
    // The same raster over itself equals overlaying a copy of it.
    Raster copy(dst), self(dst);
    RasterUtilities::overlay(&copy, &dst);
    RasterUtilities::overlay(&self, &self);
    EXPECT_EQ(pixelBytes(self), pixelBytes(dst));
}

TEST(SwapRedBlue, SwapsColourRastersOnly)
{
    Raster c8(3, 2, RGBA8, rgba(0, 0, 0, 0));
    scramble(c8, 2);
    const QByteArray original = pixelBytes(c8);
    RasterUtilities::swapRedBlue(&c8);
    const Bytes a = bytesAt(c8, 1, 1);
    Raster again(c8);
    RasterUtilities::swapRedBlue(&again);
    EXPECT_EQ(pixelBytes(again), original);
    // One scan line plus one 4-byte pixel leads to pixel (1, 1).
    const unsigned char* o = reinterpret_cast<const unsigned char*>(original.constData()) + c8.scanWidth() + 4;
    EXPECT_EQ(a, (Bytes {o[2], o[1], o[0], o[3]}));

    Raster c16(200, 80, RGBA16, rgba(0, 0, 0, 0));
    scramble(c16, 3);
    const QByteArray o16 = pixelBytes(c16);
    StripThreads eight(8);
    RasterUtilities::swapRedBlue(&c16);
    // Without this check a swap that did nothing would pass the round trip below.
    EXPECT_NE(pixelBytes(c16), o16);
    RasterUtilities::swapRedBlue(&c16);
    EXPECT_EQ(pixelBytes(c16), o16);

    // RGB8 and RGB16 hold colour too, but only the four-channel formats are swapped.
    for (PixelFormat f : {RGB8, RGB16, Gray8, Gray16}) {
        Raster r(5, 5, f, rgba(0, 0, 0, 0));
        scramble(r, 5);
        const QByteArray before = pixelBytes(r);
        RasterUtilities::swapRedBlue(&r);
        EXPECT_EQ(pixelBytes(r), before) << f;
    }
    Raster null;
    RasterUtilities::swapRedBlue(&null);
    RasterUtilities::swapRedBlue(nullptr);
}

} // namespace overlay_test
