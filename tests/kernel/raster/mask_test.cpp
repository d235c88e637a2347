/*
 * Tests two ways of applying a mask, with pixels paired by scene position. Where the two rasters
 * overlap, maskedRaster returns a new raster laid out like the mask and leaves the source alone,
 * while extractMaskedRaster returns one laid out like the source and also takes the extracted
 * share out of the source. The mask is reduced to one coverage value per pixel, which scales alpha
 * in RGBA8 sources and the value itself in grey ones. Products are truncated, so many expected
 * values are computed with the same casts.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <memory>

namespace mask_test {

using namespace krel;
using namespace krel::test;

bool allZero(const Raster& r)
{
    for (quint64 i = 0; i < r.byteSize; ++i)
        if (r.pixelData()[i] != 0)
            return false;
    return true;
}

using Result = std::unique_ptr<Raster>;

TEST(MaskedRaster, AlphaScaledByTheMask)
{
    Raster src = filled8(3, 1, RGBA8, {10, 20, 30, 200});
    Raster mask(3, 1, Gray8, rgba(0, 0, 0, 0));
    setBytes(mask, 0, 0, {128});
    setBytes(mask, 1, 0, {255});
    setBytes(mask, 2, 0, {0});
    const Result out(RasterUtilities::maskedRaster(&src, &mask));
    ASSERT_EQ(out->format(), RGBA8);
    // 200 * 128 / 255 = 100.4, stored as 100; the colour bytes are not scaled.
    EXPECT_EQ(bytesAt(*out, 0, 0), (Bytes {10, 20, 30, 100}));
    EXPECT_EQ(bytesAt(*out, 1, 0), (Bytes {10, 20, 30, 200}));
    EXPECT_EQ(bytesAt(*out, 2, 0), (Bytes {10, 20, 30, 0}));
    EXPECT_EQ(bytesAt(src, 0, 0), (Bytes {10, 20, 30, 200})) << "the source is not changed";
}

TEST(MaskedRaster, EveryMaskFormatGivesOneCoveragePerPixel)
{
    Raster src = filled16(2, 1, Gray16, {50000});
    Raster full16 = filled16(2, 1, Gray16, {65535});
    const Result a(RasterUtilities::maskedRaster(&src, &full16));
    EXPECT_EQ(wordsAt(*a, 1, 0)[0], 50000);

    Raster half16 = filled16(2, 1, Gray16, {32768});
    const Result b(RasterUtilities::maskedRaster(&src, &half16));
    EXPECT_EQ(wordsAt(*b, 0, 0)[0], std::uint16_t(50000.0f * (32768.0f / 65535.0f)));

    Raster white8 = filled8(2, 1, RGBA8, {255, 255, 255, 255});
    const Result c(RasterUtilities::maskedRaster(&src, &white8));
    EXPECT_EQ(wordsAt(*c, 0, 0)[0], 50000);

    Raster rgb = filled8(2, 1, RGB8, {255, 255, 255});
    const Result d(RasterUtilities::maskedRaster(&src, &rgb));
    EXPECT_TRUE(allZero(*d)) << "three-channel masks cover nothing";
}

// A null mask gives a null raster in the source's format; a null or distant source gives zeros in
// the mask's size, placed at (0, 0).
TEST(MaskedRaster, NullAndDisjointArguments)
{
    Raster src = filled8(4, 4, RGBA8, {1, 2, 3, 255});
    src.position = point_d(5, 5);
    Raster null;
    const Result a(RasterUtilities::maskedRaster(&src, &null));
    EXPECT_TRUE(a->isNull());
    EXPECT_EQ(a->format(), RGBA8);
    EXPECT_EQ(a->position, point_d(0, 0));

    Raster mask = filled8(3, 2, Gray8, {255});
    mask.position = point_d(1, 1);
    Raster nullSource;
    const Result b(RasterUtilities::maskedRaster(&nullSource, &mask));
    EXPECT_EQ(b->width(), 3u);
    EXPECT_EQ(b->height(), 2u);
    EXPECT_EQ(b->position, point_d(0, 0));
    EXPECT_TRUE(allZero(*b));

    const Result c(RasterUtilities::maskedRaster(&src, &mask)); // mask 1..4 x 1..3, source 5..9
    EXPECT_EQ(c->width(), 3u);
    EXPECT_EQ(c->position, point_d(0, 0));
    EXPECT_TRUE(allZero(*c));

    // The mask now spans 2 to 5 across and 3 to 5 down, so it meets the source only at the corner
    // point (5, 5). No pixel is shared, yet the result keeps the mask's position, unlike the fully
    // separate case above.
    mask.position = point_d(2, 3); // touches at x = 5
    const Result d(RasterUtilities::maskedRaster(&src, &mask));
    EXPECT_EQ(d->position, point_d(2, 3));
    EXPECT_TRUE(allZero(*d));

    const Result e(RasterUtilities::maskedRaster(nullptr, nullptr));
    EXPECT_TRUE(e->isNull());
}

TEST(MaskedRaster, PairsPixelsByScenePosition)
{
    // The mask reaches one column and two rows beyond the source's
    // top-left corner.
    Raster src(3, 3, Gray8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
            setBytes(src, x, y, {std::uint8_t(10 * (y * 3 + x + 1))});
    src.position = point_d(10, 20);
    Raster mask = filled8(3, 4, Gray8, {255});
    mask.position = point_d(9, 18);
    const Result out(RasterUtilities::maskedRaster(&src, &mask));
    EXPECT_EQ(out->position, point_d(9, 18));
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 3; ++x) {
            // Output pixel (x, y) is source pixel (x - 1, y - 2), so (2, 3) must hold 10 * (1 * 3
            // + 1 + 1) = 50, the source's (1, 1). The source's last row and column lie outside the
            // mask and do not appear.
            const bool inside = x >= 1 && y >= 2;
            const unsigned want = inside ? 10 * ((y - 2) * 3 + (x - 1) + 1) : 0;
            EXPECT_EQ(bytesAt(*out, x, y)[0], want) << x << "," << y;
        }

    Raster rgb = filled8(3, 3, RGB8, {9, 9, 9});
    rgb.position = point_d(10, 20);
    const Result none(RasterUtilities::maskedRaster(&rgb, &mask));
    EXPECT_EQ(none->position, point_d(9, 18));
    EXPECT_TRUE(allZero(*none));
}

// For an opaque pixel under the given mask byte, taken is the alpha of the result and left the
// alpha that stays in the source.
struct Split {
    std::uint8_t mask, taken, left;
};
class ExtractShares : public ::testing::TestWithParam<Split> {};
TEST_P(ExtractShares, ResultAndRemainderOfAnOpaquePixel)
{
    const Split s = GetParam();
    Raster src = filled8(2, 2, RGBA8, {40, 50, 60, 255});
    Raster mask = filled8(2, 2, Gray8, {s.mask});
    const Result out(RasterUtilities::extractMaskedRaster(&src, &mask));
    EXPECT_EQ(bytesAt(*out, 1, 1), (Bytes {40, 50, 60, s.taken}));
    EXPECT_EQ(bytesAt(src, 1, 1), (Bytes {40, 50, 60, s.left}));
}

// Both shares are truncated, so they may not add up to 255. For 128 the remainder is (1 - 128 /
// 255) * 255 = 127 on paper, but the float nearest 128 / 255 lies slightly above it, so the
// product falls just short of 127 and 126 is stored.
INSTANTIATE_TEST_SUITE_P(MaskBytes, ExtractShares,
                         ::testing::Values(Split {255, 255, 0}, Split {0, 0, 255}, Split {128, 128, 126},
                                           Split {1, 1, 253}, Split {254, 254, 0}));

TEST(ExtractMaskedRaster, GreyValuesSplitAndNullCases)
{
    Raster g = filled16(2, 1, Gray16, {40000});
    g.position = point_d(-3, 4);
    Raster mask = filled8(1, 1, Gray8, {51}); // 0.2
    // The mask covers only the source's second pixel. From 40000 the result gets 8000, and the
    // source keeps 31999, not 32000, because 0.2 as a float is slightly too large and the
    // remainder is cut.
    mask.position = point_d(-2, 4);
    const Result out(RasterUtilities::extractMaskedRaster(&g, &mask));
    EXPECT_EQ(out->position, point_d(-3, 4));
    EXPECT_EQ(out->width(), 2u);
    EXPECT_EQ(wordsAt(*out, 0, 0)[0], 0);
    EXPECT_EQ(wordsAt(*out, 1, 0)[0], std::uint16_t(40000.0f * (51.0f / 255.0f)));
    EXPECT_EQ(wordsAt(g, 1, 0)[0], std::uint16_t((1.0 - double(51.0f / 255.0f)) * 40000.0));
    EXPECT_EQ(wordsAt(g, 0, 0)[0], 40000);

    Raster src = filled8(3, 3, RGBA8, {1, 2, 3, 200});
    src.position = point_d(7, 7);
    const QByteArray before = pixelBytes(src);
    // From here each call extracts nothing, and the saved bytes show that the source loses
    // nothing. The result's position differs by case: (0, 0) for a null or distant mask, the
    // source's own for an overlapping three-channel mask.
    Raster null;
    const Result a(RasterUtilities::extractMaskedRaster(&src, &null));
    EXPECT_EQ(a->width(), 3u);
    EXPECT_EQ(a->position, point_d(0, 0));
    EXPECT_TRUE(allZero(*a));
    const Result b(RasterUtilities::extractMaskedRaster(&null, &mask));
    EXPECT_TRUE(b->isNull());
    Raster rgbMask = filled8(3, 3, RGB8, {255, 255, 255});
    rgbMask.position = point_d(7, 7);
    const Result c(RasterUtilities::extractMaskedRaster(&src, &rgbMask));
    EXPECT_EQ(c->position, point_d(7, 7));
    EXPECT_TRUE(allZero(*c));
    Raster far = filled8(1, 1, Gray8, {255});
    far.position = point_d(100, 0);
    const Result d(RasterUtilities::extractMaskedRaster(&src, &far));
    EXPECT_EQ(d->position, point_d(0, 0));
    EXPECT_EQ(pixelBytes(src), before);

    Raster rgbSource = filled8(2, 2, RGB16, {9, 9, 9, 9, 9, 9});
    Raster m = filled8(2, 2, Gray8, {255});
    const QByteArray rgbBefore = pixelBytes(rgbSource);
    const Result e(RasterUtilities::extractMaskedRaster(&rgbSource, &m));
    EXPECT_TRUE(allZero(*e));
    EXPECT_EQ(pixelBytes(rgbSource), rgbBefore);
}

struct CoverCase {
    PixelFormat maskFormat;
    std::vector<std::uint16_t> pixel; // B, G, R, A (bytes or words)
    float coverage;
};
class MaskCoverage : public ::testing::TestWithParam<CoverCase> {};
TEST_P(MaskCoverage, ColourMasksAreTakenAsGreyOverBlack)
{
    const CoverCase c = GetParam();
    Raster mask(1, 1, c.maskFormat, rgba(0, 0, 0, 0));
    if (c.maskFormat == RGBA8)
        setBytes(mask, 0, 0, Bytes(c.pixel.begin(), c.pixel.end()));
    else
        setWords(mask, 0, 0, c.pixel);
    // A full-scale source makes the extracted word the coverage itself in 65535ths.
    Raster src = filled16(1, 1, Gray16, {65535});
    const Result out(RasterUtilities::extractMaskedRaster(&src, &mask));
    EXPECT_EQ(wordsAt(*out, 0, 0)[0], std::uint16_t(65535.0f * c.coverage));
    EXPECT_EQ(wordsAt(src, 0, 0)[0], std::uint16_t((1.0 - double(c.coverage)) * 65535.0));
}

// Colour is reduced to grey and scaled by alpha. Opaque red in 8 bits gives 76, as 0.3 * 255 =
// 76.5 loses its fraction, while in 16 bits it stays at 0.3 to within a word; white at alpha 32768
// covers 32768 / 65535 = 0.5000076.
INSTANTIATE_TEST_SUITE_P(
    Pixels, MaskCoverage,
    ::testing::Values(CoverCase {RGBA8, {255, 255, 255, 255}, 255 / 255.0f},
                      CoverCase {RGBA8, {255, 255, 255, 128}, 128 / 255.0f},
                      CoverCase {RGBA8, {0, 0, 255, 255}, 76 / 255.0f}, CoverCase {RGBA8, {0, 255, 0, 255}, 150 / 255.0f},
                      CoverCase {RGBA8, {255, 0, 0, 255}, 28 / 255.0f}, CoverCase {RGBA8, {255, 255, 255, 0}, 0.0f},
                      CoverCase {RGBA16, {65535, 65535, 65535, 65535}, 1.0f},
                      CoverCase {RGBA16, {0, 0, 65535, 65535}, 0.3f},
                      CoverCase {RGBA16, {65535, 65535, 65535, 32768}, 0.5000076f}));

} // namespace mask_test
