/*
 * Exercises Pattern as a value: a raster with the settings that place, tint and blend it. bgra
 * builds pictures of one known pixel value and pixel finds a pixel's bytes, so results can be
 * worked out by hand. Rotation, scale and translation reach the transform through
 * rebuildTransform, while tintedRaster computes a separate raster and leaves the pattern as it is.
 * The last tests compare pixel pointers and records to show that patterns may share pixels and
 * still be changed independently.
 */
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QVariant>

#include <cmath>
#include <utility>

namespace pattern_test {

using namespace krel;

// A w x h BGRA raster whose pixels all hold the given bytes.
Raster bgra(unsigned w, unsigned h, unsigned char b, unsigned char g, unsigned char r, unsigned char a)
{
    Raster raster(w, h, RGBA8, Color());
    for (unsigned y = 0; y < h; ++y) {
        // Rows start scanWidth bytes apart, which need not equal 4 * w, so the pointer is worked
        // out anew for each row.
        unsigned char* p = raster.pixelData() + std::size_t(y) * raster.scanWidth();
        for (unsigned x = 0; x < w; ++x, p += 4) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
    }
    return raster;
}

// Gives the address of the pixel's four bytes in the order blue, green, red, alpha. It points into
// r, so it is of use just while r keeps that buffer, and x and y must lie inside the picture.
const unsigned char* pixel(const Raster& r, unsigned x, unsigned y)
{
    return r.pixelData() + std::size_t(y) * r.scanWidth() + x * 4;
}

TEST(Pattern, Defaults)
{
    const Pattern p;
    EXPECT_TRUE(p.raster().isNull());
    EXPECT_EQ(p.wrapMode(), Pattern::Repeat);
    EXPECT_EQ(p.scaleMode(), Pattern::Texture);
    EXPECT_TRUE(p.transform().is_identity());
    EXPECT_EQ(p.backgroundColor(), Color(1, 1, 1, 0, 1));
    EXPECT_EQ(p.alpha(), 1.0);
    EXPECT_EQ(p.rotation(), 0.0);
    EXPECT_EQ(p.scale(), point_d(1, 1));
    EXPECT_EQ(p.translation(), point_d(0, 0));
    EXPECT_FALSE(p.useTint());
    EXPECT_FALSE(p.useBackgroundColor());
    EXPECT_EQ(p.tintGradient(), Gradient());
    // With no picture there is nothing to tint, and the result is a null raster too.
    EXPECT_TRUE(p.tintedRaster().isNull());
    EXPECT_EQ(p.memoryUsage(), p.raster().memoryUsage() + 392u);
}

TEST(Pattern, ANewPatternRebuildsToTheIdentity)
{
    // Only a translation set on a new pattern: the picture keeps its size.
    Pattern p;
    p.setRaster(bgra(8, 6, 1, 2, 3, 4));
    p.setTranslation(point_d(3, 4));
    // The setters only store their values; the transform is worked out here from rotation, scale
    // and translation. With scale 1 and rotation 0 the translation is what remains.
    p.rebuildTransform();
    const trans_affine t = p.transform();
    EXPECT_DOUBLE_EQ(t.sx, 1.0);
    EXPECT_DOUBLE_EQ(t.sy, 1.0);
    EXPECT_DOUBLE_EQ(t.shx, 0.0);
    EXPECT_DOUBLE_EQ(t.shy, 0.0);
    EXPECT_DOUBLE_EQ(t.tx, 3.0);
    EXPECT_DOUBLE_EQ(t.ty, 4.0);
}

TEST(Pattern, FlagSetters)
{
    Pattern p;
    // Clearing a clear flag and setting a set one shows that the setter assigns the value; one
    // that flipped its bit would fail.
    p.setUseTint(false);
    EXPECT_FALSE(p.useTint());
    p.setUseTint(true);
    p.setUseTint(true);
    EXPECT_TRUE(p.useTint());
    p.setUseTint(false);
    EXPECT_FALSE(p.useTint());

    Pattern q;
    // Giving a background colour or a tint gradient also turns on its use. The two flags are
    // independent: switching the background off further down leaves the tint on.
    q.setBackgroundColor(Color(0, 0, 1, 0, 1));
    EXPECT_TRUE(q.useBackgroundColor());
    EXPECT_FALSE(q.useTint());
    q.setTintGradient(Gradient(Color(1, 0, 0, 0, 1), Color(0, 1, 0, 0, 1)));
    EXPECT_TRUE(q.useTint());
    q.setUseBackgroundColor(false);
    EXPECT_FALSE(q.useBackgroundColor());
    EXPECT_TRUE(q.useTint());

    // Alpha is held to the range 0 to 1, so 2 becomes 1 and -1 becomes 0.
    q.setAlpha(2);
    EXPECT_EQ(q.alpha(), 1.0);
    q.setAlpha(-1);
    EXPECT_EQ(q.alpha(), 0.0);
}

TEST(Pattern, SetRasterMovesCopyToOrigin)
{
    Raster r = bgra(4, 3, 1, 2, 3, 4);
    // The pattern keeps its own copy at the origin, and the caller's raster stays at (30, 40).
    r.position = point_d(30, 40);
    Pattern p;
    p.setRaster(r);
    EXPECT_EQ(p.raster().position, point_d(0, 0));
    EXPECT_EQ(p.raster().width(), 4u);
    EXPECT_EQ(r.position, point_d(30, 40));
    EXPECT_EQ(pixel(p.raster(), 3, 2)[2], 3);
}

TEST(Pattern, RebuildTransform)
{
    Pattern p;
    p.setRaster(bgra(100, 50, 0, 0, 0, 0));
    p.setScale(point_d(1, 1));
    p.setTranslation(point_d(10, 20));
    p.rebuildTransform();
    EXPECT_TRUE(p.transform().is_equal(trans_affine::translation(10, 20), 1e-12));

    // Half a turn, in radians, about the picture's centre. For 100 x 50 the centre (50, 25) stays
    // put under rotation, so just the translation of (10, 20) moves it, to (60, 45).
    p.setRotation(M_PI);
    p.rebuildTransform();
    const point_d c = p.transform().map(point_d(50, 25));
    EXPECT_NEAR(c.x, 60, 1e-9);
    EXPECT_NEAR(c.y, 45, 1e-9);

    // Scale after rotation, about the centre.
    p.setRotation(M_PI / 2);
    p.setScale(point_d(2, 3));
    p.setTranslation(point_d(0, 0));
    p.rebuildTransform();
    // This point is (1, 0) from the centre. A quarter turn makes that (0, 1), the scale (2, 3)
    // makes it (0, 3), and adding the centre gives (50, 28). Scaling first would give (0, 2) and
    // end at 27.
    const point_d q = p.transform().map(point_d(51, 25));
    EXPECT_NEAR(q.x, 50, 1e-9);
    EXPECT_NEAR(q.y, 28, 1e-9);

    // Without a picture the centre is the origin, so scale and rotation leave (0, 0) where it is
    // and the translation alone shows.
    Pattern null;
    null.setScale(point_d(2, 2));
    null.setRotation(1);
    null.setTranslation(point_d(5, 6));
    null.rebuildTransform();
    const point_d o = null.transform().map(point_d(0, 0));
    EXPECT_NEAR(o.x, 5, 1e-12);
    EXPECT_NEAR(o.y, 6, 1e-12);
}

TEST(Pattern, TintedRasterHalvesEveryByteAtHalfAlpha)
{
    Pattern p;
    p.setRaster(bgra(3, 2, 200, 101, 7, 255));
    p.setAlpha(0.5);
    // The colours are premultiplied, so halving the opacity halves the colour bytes along with
    // alpha. Fractions are cut off: 101 gives 50, 7 gives 3 and 255 gives 127.
    const Raster t = p.tintedRaster();
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x) {
            const unsigned char* px = pixel(t, x, y);
            EXPECT_EQ(px[0], 100);
            EXPECT_EQ(px[1], 50);
            EXPECT_EQ(px[2], 3);
            EXPECT_EQ(px[3], 127);
        }
    EXPECT_EQ(pixel(p.raster(), 0, 0)[0], 200) << "the pattern is not changed";
}

TEST(Pattern, TintRemapUsesLuminance)
{
    Pattern p;
    Gradient g(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1));
    g.interpolation = Gradient::LinearInterpolation;
    p.setTintGradient(g);

    p.setRaster(bgra(1, 1, 255, 255, 255, 255));
    Raster t = p.tintedRaster();
    EXPECT_EQ(pixel(t, 0, 0)[0], 255) << "white takes the colour at 1.0 (blue)";
    EXPECT_EQ(pixel(t, 0, 0)[2], 0);
    EXPECT_EQ(pixel(t, 0, 0)[3], 255);

    // A pixel with alpha 0 has no colour to demultiply and must come out as zeros, not as the
    // gradient's first colour.
    p.setRaster(bgra(1, 1, 0, 0, 0, 0));
    t = p.tintedRaster();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixel(t, 0, 0)[i], 0) << "transparent stays transparent without a background";

    // A half-transparent premultiplied grey is demultiplied before the
    // luminance is taken.
    p.setRaster(bgra(1, 1, 64, 64, 64, 128));
    t = p.tintedRaster();
    const double a = 128 / 255.0;
    const double grey = 64 / 255.0 / a;
    // Demultiplied, 64 out of an alpha of 128 is a grey of 0.5. The weights add up to 1, so the
    // index is 127.5 cut to 127; without demultiplying it would be about 64. The colour found
    // there is multiplied by alpha again before it is stored.
    const int index = int((0.21 + 0.72 + 0.07) * grey * 255.0);
    const Color c = g.colorAtPosition(index / 255.0);
    EXPECT_EQ(pixel(t, 0, 0)[2], (unsigned char)(c.red() * a * 255.0));
    EXPECT_EQ(pixel(t, 0, 0)[3], (unsigned char)(a * 255.0));
}

TEST(Pattern, BackgroundOnly)
{
    Pattern p;
    p.setBackgroundColor(Color(0, 0, 1, 0, 0.5));
    // An opaque pixel hides the background completely, so its bytes come back unchanged.
    p.setRaster(bgra(2, 1, 10, 20, 30, 255));
    Raster t = p.tintedRaster();
    EXPECT_EQ(pixel(t, 0, 0)[0], 10);
    EXPECT_EQ(pixel(t, 0, 0)[1], 20);
    EXPECT_EQ(pixel(t, 0, 0)[2], 30);
    EXPECT_EQ(pixel(t, 0, 0)[3], 255);

    // Through a fully transparent pixel the background shows alone: blue 1 times alpha 0.5 times
    // 255 is 127.5, cut to 127, and the alpha byte comes out the same.
    p.setRaster(bgra(2, 1, 0, 0, 0, 0));
    t = p.tintedRaster();
    EXPECT_EQ(pixel(t, 1, 0)[0], 127) << "premultiplied background blue";
    EXPECT_EQ(pixel(t, 1, 0)[2], 0);
    EXPECT_EQ(pixel(t, 1, 0)[3], 127);
}

TEST(Pattern, OtherFormatsComeBackUntouched)
{
    Pattern p;
    Raster grey(5, 3, Gray8, Color());
    // Fills whole rows by scanWidth, including bytes past the fifth pixel if a row has them.
    std::fill(grey.pixelData(), grey.pixelData() + std::size_t(grey.scanWidth()) * 3, 200);
    p.setRaster(grey);
    p.setAlpha(0.5);
    p.setUseTint(true);
    const Raster t = p.tintedRaster();
    ASSERT_EQ(t.format(), Gray8);
    EXPECT_EQ(t.pixelData()[0], 200);
    // The last pixel of the picture, in row 2 and column 4. Had the alpha of 0.5 been applied, it
    // would be 100.
    EXPECT_EQ(t.pixelData()[std::size_t(t.scanWidth()) * 2 + 4], 200);
}

TEST(Pattern, Equality)
{
    Pattern a;
    a.setRaster(bgra(2, 2, 1, 1, 1, 1));
    Pattern b;
    b.setRaster(bgra(2, 2, 9, 9, 9, 9));
    EXPECT_EQ(a, b) << "pixels take no part";
    trans_affine m;
    m.tx = 1e-15;
    b.setTransform(m);
    EXPECT_EQ(a, b) << "transform entries within 1e-14 are equal";
    m.tx = 3e-14;
    b.setTransform(m);
    EXPECT_NE(a, b);
    // Resets the transform first so that the rotation is the one difference. Setting a rotation
    // does not rebuild the transform, so the rotation is compared as a value of its own.
    b.setTransform(trans_affine());
    b.setRotation(0.1);
    EXPECT_NE(a, b);
    Pattern c = a;
    c.setUseTint(true);
    EXPECT_NE(a, c);
}

TEST(Pattern, RecordRoundTrips)
{
    Pattern p;
    p.setRaster(bgra(3, 2, 1, 2, 3, 4));
    p.setWrapMode(Pattern::Reflect);
    p.setScaleMode(Pattern::AcrossStroke);
    p.setBackgroundColor(Color(0.2, 0.4, 0.6, 0, 0.8));
    p.setTintGradient(Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1)));
    p.setAlpha(0.75);
    p.setRotation(0.5);
    p.setScale(point_d(2, 3));
    p.setTranslation(point_d(4, 5));
    p.rebuildTransform();
    const QByteArray bytes = test::toBytes(p);
    Pattern back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, p);
    // Equality leaves pixels out and allows 1e-14 in the transform, so one pixel and the exact
    // transform entries are checked separately.
    EXPECT_EQ(pixel(back.raster(), 2, 1)[2], 3);
    const trans_affine bt = back.transform();
    const trans_affine pt = p.transform();
    EXPECT_TRUE(bt.sx == pt.sx && bt.shy == pt.shy && bt.shx == pt.shx && bt.sy == pt.sy && bt.tx == pt.tx
                && bt.ty == pt.ty);
    EXPECT_EQ(QVariant::fromValue(p).value<Pattern>(), p);

    QDataStream in(bytes);
    qint16 version = 0;
    in >> version;
    // The version is the first field of the record; a new record form has to be entered here.
    EXPECT_EQ(version, 5);

    for (int n = 0; n < bytes.size(); n += 5) {
        Pattern untouched;
        untouched.setAlpha(0.25);
        EXPECT_NE(test::fromBytes(bytes.left(n), untouched), QDataStream::Ok) << n;
        EXPECT_EQ(untouched.alpha(), 0.25);
    }
}

// Copies and patterns read from the same record share their pixels; each
// stays a value of its own: changing one never shows in another, nor in
// what a later read gives.
TEST(Pattern, SharedPixelsStayValuesOfTheirOwn)
{
    Pattern a;
    a.setRaster(bgra(4, 3, 10, 20, 30, 255));
    Pattern b = a;
    // std::as_const picks the const raster(), which just looks. The other one is for writing and
    // may give the pattern a buffer of its own, which would make the pointers differ.
    EXPECT_EQ(std::as_const(b).raster().pixelData(), std::as_const(a).raster().pixelData());
    b.raster().pixelData()[0] = 99;
    EXPECT_EQ(pixel(a.raster(), 0, 0)[0], 10);
    EXPECT_EQ(pixel(b.raster(), 0, 0)[0], 99);

    Pattern c;
    Pattern d;
    // Both patterns were built as defaults. Assigning through c's raster must not reach a raster
    // that new patterns have in common, or d would have a picture as well.
    c.raster() = bgra(2, 2, 1, 1, 1, 255);
    EXPECT_TRUE(d.raster().isNull());

    const QByteArray bytes = test::toBytes(a);
    Pattern first;
    Pattern second;
    ASSERT_EQ(test::fromBytes(bytes, first), QDataStream::Ok);
    ASSERT_EQ(test::fromBytes(bytes, second), QDataStream::Ok);
    EXPECT_EQ(std::as_const(first).raster().pixelData(), std::as_const(second).raster().pixelData());
    // The buffer being written may be the one later reads would hand out. The second pattern and a
    // third read must still give 10.
    first.raster().pixelData()[0] = 77;
    EXPECT_EQ(pixel(second.raster(), 0, 0)[0], 10);
    Pattern third;
    ASSERT_EQ(test::fromBytes(bytes, third), QDataStream::Ok);
    EXPECT_EQ(pixel(third.raster(), 0, 0)[0], 10);
    EXPECT_EQ(pixel(first.raster(), 0, 0)[0], 77);

    // Same size and settings, other pixels: nothing shared.
    Pattern other;
    // One byte differs from the first picture, 11 instead of 10, so sharing decided by size and
    // settings alone would give the wrong pixels.
    other.setRaster(bgra(4, 3, 11, 20, 30, 255));
    Pattern otherBack;
    ASSERT_EQ(test::fromBytes(test::toBytes(other), otherBack), QDataStream::Ok);
    EXPECT_NE(std::as_const(otherBack).raster().pixelData(), std::as_const(third).raster().pixelData());
    EXPECT_EQ(pixel(otherBack.raster(), 0, 0)[0], 11);
}

// The record a pattern writes is the one a fresh pattern with the same
// values writes (its own pixel buffer and a colour space of its own made
// from the same profile): patterns sharing their pixels and space, a shared
// pattern changed after it was written, a pattern whose own raster and
// space are changed in place between writes, and materials holding them.
TEST(Pattern, SharedAndChangedPatternsWriteAsFreshOnesDo)
{
    auto fresh = [](const Pattern& p) {
        Pattern f = p;
        Raster r(p.raster());
        // Going through the ICC profile gives a colour space with the same content that is not
        // tied to the one it was made from.
        r.colorSpace = QColorSpace::fromIccProfile(p.raster().colorSpace.iccProfile());
        f.setRaster(r);
        return f;
    };
    auto expectWrittenAsFresh = [&](const Pattern& p, const char* what) {
        EXPECT_EQ(test::toBytes(p), test::toBytes(fresh(p))) << what;
        Material material;
        // The same pattern is used for fill and stroke, so its picture and colour space are
        // written twice within one record.
        material.setFillPattern(p);
        material.setStrokePattern(p);
        Material freshMaterial;
        freshMaterial.setFillPattern(fresh(p));
        freshMaterial.setStrokePattern(fresh(p));
        EXPECT_EQ(test::toBytes(material), test::toBytes(freshMaterial)) << what << " in a material";
    };
    Pattern a;
    a.setRaster(bgra(6, 5, 10, 20, 30, 255));
    Pattern b = a;
    expectWrittenAsFresh(a, "a, shared");
    expectWrittenAsFresh(b, "b, shared");
    // b changes after it was written: its pixels and its space.
    b.raster().pixelData()[0] = 99;
    // Changes the colour space in place after it was written, so a profile remembered from that
    // write would now be out of date.
    b.raster().colorSpace.setTransferFunction(QColorSpace::TransferFunction::Gamma, 2.0f);
    expectWrittenAsFresh(a, "a, after b changed");
    expectWrittenAsFresh(b, "b, changed");
    // a now holds its raster alone: changed in place between writes,
    // including a space only it holds.
    a.raster().colorSpace = QColorSpace(QColorSpace::Primaries::AdobeRgb, 2.2f);
    expectWrittenAsFresh(a, "a, own space");
    // The changes from here on come between writes of the same pattern, first curve and pixels
    // together, then the primaries alone, so an outdated part would show up in the next
    // comparison.
    a.raster().colorSpace.setTransferFunction(QColorSpace::TransferFunction::Gamma, 1.0f);
    a.raster().pixelData()[1] = 7;
    expectWrittenAsFresh(a, "a, own space changed in place");
    a.raster().colorSpace.setPrimaries(QColorSpace::Primaries::DciP3D65);
    expectWrittenAsFresh(a, "a, own space changed in place again");
    // The two patterns began equal, so different records at the end show that the changes did
    // reach the bytes.
    EXPECT_NE(test::toBytes(a), test::toBytes(b));
}

} // namespace pattern_test
