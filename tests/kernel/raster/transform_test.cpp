/*
 * Checks how a Raster responds to an affine matrix, both through transform, which changes the
 * raster itself, and through transformed, whose result the tests own by unique_ptr. Near-identity
 * and translation matrices must leave the pixels alone and at most move position, while scaling
 * and rotation produce new pixels. Singular matrices and a raster without pixels cover the edges.
 * Attributes set before a call serve as a marker of the path taken, since a resampled copy comes
 * back with 0.
 */
#include "raster_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace transform_test {

using namespace krel;
using namespace krel::test;

TEST(RasterTransform, NearIdentityDoesNothing)
{
    Raster r(5, 5, RGBA8, rgba(1, 0, 0, 1));
    // Comparing addresses rather than bytes shows that the buffer was not replaced; a resample to
    // equal pixels would pass a byte comparison.
    const unsigned char* before = r.pixelData();
    r.transform(trans_affine(1, 0, 0, 1, 1e-15, 0), Raster::SmoothTransform);
    EXPECT_EQ(r.pixelData(), before);
    EXPECT_EQ(r.position, point_d(0, 0));
}

TEST(RasterTransform, CopyTranslationKeepsPixelsAndSettings)
{
    Raster r(6, 4, RGBA8, rgba(0, 0, 0, 0));
    scramble(r);
    r.position = point_d(1, 1);
    r.setAttributes(0x9, true);
    r.color = rgba(0.5, 0.5, 0.5, 1);
    std::unique_ptr<Raster> t(r.transformed(trans_affine(1, 0, 0, 1, 3.5, -2), Raster::SmoothTransform));
    // The shift is added to position, (1, 1) + (3.5, -2), so even a half-pixel move needs no
    // resampling.
    EXPECT_EQ(t->position, point_d(4.5, -1));
    EXPECT_EQ(pixelBytes(*t), pixelBytes(r));
    EXPECT_EQ(t->attributes(), 0x9);
    EXPECT_TRUE(t->color == r.color);

    // A scale off by 1e-13 still counts as a translation and one off by 1e-11 does not, so the
    // tolerance lies between the two. The shear below gets no such slack: 1e-300 is already enough
    // to leave the translation path.
    std::unique_ptr<Raster> nearly(r.transformed(trans_affine(1 + 1e-13, 0, 0, 1, 2, 0), Raster::SmoothTransform));
    EXPECT_EQ(nearly->attributes(), 0x9) << "treated as a translation";
    std::unique_ptr<Raster> resampled(r.transformed(trans_affine(1 + 1e-11, 0, 0, 1, 2, 0), Raster::SmoothTransform));
    EXPECT_EQ(resampled->attributes(), 0) << "resampled";
    std::unique_ptr<Raster> shear(r.transformed(trans_affine(1, 0, 1e-300, 1, 2, 0), Raster::SmoothTransform));
    EXPECT_EQ(shear->attributes(), 0);
}

TEST(RasterTransform, InPlaceTranslationAndScale)
{
    Raster r(4, 4, RGBA8, rgba(0, 1, 0, 1));
    r.position = point_d(1, 1);
    r.transform(trans_affine(1, 0, 0, 1, 5, 0), Raster::SmoothTransform);
    EXPECT_EQ(r.width(), 4u);
    EXPECT_EQ(r.position, point_d(6, 1));
    EXPECT_EQ(bytesAt(r, 2, 2), (std::vector<std::uint8_t> {0, 255, 0, 255}));

    Raster s(10, 20, RGBA8, rgba(0, 0, 1, 1));
    s.position = point_d(2, 3);
    s.setIsPremultiplied(true);
    s.transform(trans_affine(2, 0, 0, 2, 0, 0), Raster::SmoothTransform);
    EXPECT_EQ(s.width(), 20u);
    EXPECT_EQ(s.height(), 40u);
    // Scaling is about the origin, not the raster's corner, so position doubles along with the
    // size.
    EXPECT_EQ(s.position, point_d(4, 6));
    EXPECT_EQ(s.format(), RGBA8);
    EXPECT_TRUE(s.isPremultiplied());
    EXPECT_EQ(s.scanWidth(), 80u);
}

TEST(RasterTransform, QuarterTurnPlacement)
{
    // Maps (x, y) to (-y, x), so the 10 x 20 source covers x from -20 to 0 and y from 0 to 10.
    const trans_affine quarter(0, 1, -1, 0, 0, 0);
    Raster r(10, 20, RGBA8, rgba(1, 1, 1, 1));
    std::unique_ptr<Raster> t(r.transformed(quarter, Raster::SmoothTransform));
    EXPECT_EQ(t->width(), 20u);
    EXPECT_EQ(t->height(), 10u);
    EXPECT_EQ(t->position, point_d(-20, 0));
    r.transform(quarter, Raster::SmoothTransform);
    EXPECT_EQ(r.width(), 20u);
    EXPECT_EQ(r.height(), 10u);
    // In place, position is itself mapped as a point, and (0, 0) stays put; the copy above sits at
    // the corner of the turned area instead.
    EXPECT_EQ(r.position, point_d(0, 0));
}

TEST(RasterTransform, GreyStaysGrey)
{
    Raster g(8, 8, Gray8, rgba(0.5, 0.5, 0.5, 1));
    const trans_affine rot = trans_affine::rotation(0.5);
    std::unique_ptr<Raster> t(g.transformed(rot, Raster::SmoothTransform));
    EXPECT_EQ(t->format(), Gray8);
    EXPECT_EQ(pixelAt(*t, 0, 0)[0], 0) << "outside the rotated source";
    Raster inPlace(g);
    inPlace.transform(rot, Raster::SmoothTransform);
    EXPECT_EQ(inPlace.format(), Gray8);
    ASSERT_EQ(inPlace.width(), t->width());
    EXPECT_EQ(pixelBytes(inPlace), pixelBytes(*t));

    std::unique_ptr<Raster> fast(g.transformed(trans_affine::scaling(2), Raster::TransformQuality(7)));
    EXPECT_EQ(fast->format(), Gray8);
    // 0.5 * 255 is 127.5, stored as 127. Pixel (5, 5) lies well inside the 16 x 16 result, away
    // from its edges.
    EXPECT_EQ(pixelAt(*fast, 5, 5)[0], 127);

    Raster g16(8, 8, Gray16, rgba(0.5, 0.5, 0.5, 1));
    std::unique_ptr<Raster> t16(g16.transformed(trans_affine::scaling(2), Raster::SmoothTransform));
    EXPECT_EQ(t16->format(), Gray16);
    g16.transform(trans_affine::scaling(2), Raster::SmoothTransform);
    EXPECT_EQ(g16.format(), Gray16);
    EXPECT_EQ(g16.width(), 16u);
}

TEST(RasterTransform, PremultipliedCopyKeepsFlag)
{
    Raster r(8, 8, RGBA8, rgba(1, 0, 0, 1));
    r.premultiply();
    std::unique_ptr<Raster> t(r.transformed(trans_affine::rotation(0.3), Raster::SmoothTransform));
    EXPECT_EQ(t->format(), RGBA8);
    EXPECT_TRUE(t->isPremultiplied());
}

TEST(RasterTransform, SingularMatrixChangesNothing)
{
    Raster r(6, 6, RGBA8, rgba(0, 0, 0, 0));
    scramble(r);
    const QByteArray before = pixelBytes(r);
    // The linear part has determinant 0. The translation of (3, 3) must not reach position either.
    r.transform(trans_affine(0, 0, 0, 0, 3, 3), Raster::SmoothTransform);
    EXPECT_EQ(r.width(), 6u);
    EXPECT_EQ(pixelBytes(r), before);
    EXPECT_EQ(r.position, point_d(0, 0));
    // No linear coefficient is 0 here, yet 1 * 4 - 2 * 2 = 0, so a test for zero entries alone
    // would miss it.
    std::unique_ptr<Raster> t(r.transformed(trans_affine(1, 2, 2, 4, 0, 0), Raster::SmoothTransform));
    EXPECT_EQ(pixelBytes(*t), before);
}

TEST(RasterTransform, NullRasterMapsPosition)
{
    Raster n;
    n.position = point_d(1, 2);
    n.transform(trans_affine(2, 0, 0, 2, 1, 0), Raster::SmoothTransform);
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.position, point_d(3, 4));
}

} // namespace transform_test
