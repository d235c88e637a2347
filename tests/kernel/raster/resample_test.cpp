/*
 * Checks what happens to pixels when a raster is transformed, converted between colour and grey,
 * sampled at a point or reduced to a thumbnail. Transforms are tested in two forms:
 * transformRaster returns a new raster with its own size and position, while
 * transformRasterToBuffer and its _pre variant draw into memory the test already owns. Small
 * rasters with known colours let the expected bytes be worked out by hand. Returned rasters go
 * straight into unique_ptr, because the caller owns them.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <memory>

namespace resample_test {

using namespace krel;
using namespace krel::test;

TEST(TransformRaster, ScaleAndClip)
{
    // Scaling acts on the position as well as the size: 30 x 20 at (10, 10) becomes 60 x 40 at
    // (20, 20).
    Raster src(30, 20, RGBA8, rgba(1, 0, 0, 1));
    src.position = point_d(10, 10);
    for (unsigned f : {0u, 1u, 2u, 7u}) {
        std::unique_ptr<Raster> r(RasterUtilities::transformRaster(&src, trans_affine::scaling(2), bounds_i(),
                                                                   RasterUtilities::RasterFilter(f)));
        EXPECT_EQ(r->width(), 60u) << f;
        EXPECT_EQ(r->height(), 40u);
        EXPECT_EQ(r->position, point_d(20, 20));
        if (f != 7) {
            // Bytes lie in blue, green, red, alpha order, so opaque red reads 0, 0, 255, 255.
            EXPECT_EQ(bytesAt(*r, 30, 20), (Bytes {0, 0, 255, 255})) << f;
        } else {
            // Wider kernels are cut to the 2 x 2 neighbourhood, whose weights
            // do not add up to one.
            EXPECT_LT(bytesAt(*r, 30, 20)[3], 255);
        }
    }
    // Unclipped, the result spans x 20 to 80 and y 20 to 60. Clipping at x = 25 leaves 80 - 25 =
    // 55 columns, while the clip's top at 0 and its far edges at 100 cut nothing.
    std::unique_ptr<Raster> c(RasterUtilities::transformRaster(&src, trans_affine::scaling(2),
                                                               bounds_i(25, 0, 100, 100), RasterUtilities::Smooth));
    EXPECT_EQ(c->width(), 55u);
    EXPECT_EQ(c->height(), 40u);
    EXPECT_EQ(c->position, point_d(25, 20));
    std::unique_ptr<Raster> reversed(RasterUtilities::transformRaster(&src, trans_affine::scaling(2),
                                                                      bounds_i(100, 0, 25, 100), RasterUtilities::Fast));
    EXPECT_EQ(reversed->width(), 60u) << "reversed clip bounds do not clip";
}

TEST(TransformRaster, QuarterTurn)
{
    Raster src(4, 2, RGBA8, rgba(0, 1, 0, 1));
    // The 4 x 2 source covers x 0 to 4 and y 0 to 2, so the turned one covers x -2 to 0 and y 0 to
    // 4: 2 x 4 pixels at (-2, 0).
    const trans_affine quarter(0, 1, -1, 0, 0, 0); // (x, y) -> (-y, x)
    for (unsigned f : {0u, 1u}) {
        std::unique_ptr<Raster> r(
            RasterUtilities::transformRaster(&src, quarter, bounds_i(), RasterUtilities::RasterFilter(f)));
        EXPECT_EQ(r->width(), 2u);
        EXPECT_EQ(r->height(), 4u);
        EXPECT_EQ(r->position, point_d(-2, 0));
        // The far corner pixel must be fully opaque, which fails if the turned edge is treated as
        // partly covered or lands one pixel off.
        EXPECT_EQ(bytesAt(*r, 1, 3), (Bytes {0, 255, 0, 255}));
    }
}

TEST(TransformRaster, DisjointClipGivesNullAtClipCorner)
{
    Raster src(10, 10, RGBA8, rgba(1, 1, 1, 1));
    // Scaled by 1.5 the source reaches only to 15, well short of a clip starting at (100, 200).
    // The null result still carries the clip's corner as its position.
    std::unique_ptr<Raster> r(RasterUtilities::transformRaster(&src, trans_affine::scaling(1.5),
                                                               bounds_i(100, 200, 150, 250), RasterUtilities::Smooth));
    EXPECT_TRUE(r->isNull());
    EXPECT_EQ(r->position, point_d(100, 200));

    // With a null source the clip alone sets the size: 5 - 1 = 4 by 8 - 2 = 6. Without a clip
    // there is nothing to take a size from, so the result is null.
    Raster none;
    std::unique_ptr<Raster> fromNull(
        RasterUtilities::transformRaster(&none, trans_affine::scaling(2), bounds_i(1, 2, 5, 8), RasterUtilities::Smooth));
    EXPECT_EQ(fromNull->width(), 4u);
    EXPECT_EQ(fromNull->height(), 6u);
    EXPECT_EQ(fromNull->position, point_d(1, 2));
    std::unique_ptr<Raster> unbounded(
        RasterUtilities::transformRaster(&none, trans_affine::scaling(2), bounds_i(), RasterUtilities::Smooth));
    EXPECT_TRUE(unbounded->isNull());
}

TEST(TransformRasterToBuffer, SingularTransformLeavesBufferAlone)
{
    Raster src(4, 4, RGBA8, rgba(1, 0, 0, 1));
    Raster dst(8, 8, RGBA8, rgba(0, 0, 0, 0));
    // A zero matrix sends the whole source to the point (2, 2) and has no inverse to sample
    // through. The buffer is scrambled first because writes of zeros would go unnoticed in a blank
    // one.
    scramble(dst);
    const QByteArray before = pixelBytes(dst);
    RasterUtilities::transformRasterToBuffer(&src, dst.buffer(), trans_affine(0, 0, 0, 0, 2, 2), bounds_i(0, 0, 4, 4),
                                             RasterUtilities::Bilinear);
    EXPECT_EQ(pixelBytes(dst), before);
}

TEST(TransformRasterToBuffer, CopiesOpaquePixelsAndLeavesOutsideAlone)
{
    for (PixelFormat f : {RGBA8, RGBA16, Gray8, Gray16}) {
        Raster src(4, 4, f, rgba(1, 1, 1, 1));
        Raster dst(8, 8, f, rgba(0, 0, 0, 0));
        // Moved by 2, the 4 x 4 source covers pixels 2 to 5 each way, so (3, 3) is inside while
        // (0, 0) and (7, 7) lie outside. The first byte is enough for 16-bit formats too, as both
        // bytes of a full word are 255.
        RasterUtilities::transformRasterToBuffer_pre(&src, dst.buffer(), trans_affine::translation(2, 2),
                                                     bounds_i(0, 0, 4, 4), RasterUtilities::Bilinear);
        EXPECT_EQ(pixelAt(dst, 3, 3)[0], 255) << f;
        EXPECT_EQ(pixelAt(dst, 0, 0)[0], 0) << f;
        EXPECT_EQ(pixelAt(dst, 7, 7)[0], 0) << f;
    }
    // Reversed bounds fill the same quadrilateral; huge bounds stay in range.
    Raster src(4, 4, RGBA8, rgba(1, 1, 1, 1));
    Raster a(8, 8, RGBA8, rgba(0, 0, 0, 0));
    Raster b(8, 8, RGBA8, rgba(0, 0, 0, 0));
    RasterUtilities::transformRasterToBuffer(&src, a.buffer(), trans_affine::translation(1, 1), bounds_i(0, 0, 4, 4),
                                             RasterUtilities::Bilinear);
    RasterUtilities::transformRasterToBuffer(&src, b.buffer(), trans_affine::translation(1, 1), bounds_i(4, 0, 0, 4),
                                             RasterUtilities::Bilinear);
    EXPECT_EQ(pixelBytes(a), pixelBytes(b));
    // These two calls pass simply by returning. A scale of 1e12 puts the far corner at 4e12,
    // beyond what a 32-bit int can hold, so coordinates have to be limited before they become
    // pixel indices.
    RasterUtilities::transformRasterToBuffer(&src, a.buffer(), trans_affine(), bounds_i(), RasterUtilities::Lanczos);
    RasterUtilities::transformRasterToBuffer(&src, a.buffer(), trans_affine::scaling(1e12), bounds_i(0, 0, 4, 4),
                                             RasterUtilities::Sinc);
}

TEST(ConvertTo, GreyFromColourAndBack)
{
    struct Case {
        Bytes bgra;
        int grey;
    };
    // Alpha scales the grey: opaque red gives 76, red at alpha 128 gives 76 * 128 / 255, about 38,
    // and white at alpha 0 gives 0. The pure colours' greys add up to 254 while white gives 255,
    // so a change in weights or rounding shows here.
    const Case cases[] = {{{0, 0, 255, 255}, 76}, {{0, 0, 255, 128}, 38}, {{0, 255, 0, 255}, 150},
                          {{255, 0, 0, 255}, 28}, {{255, 255, 255, 255}, 255}, {{255, 255, 255, 0}, 0}};
    for (const Case& c : cases) {
        Raster r(1, 1, RGBA8, rgba(0, 0, 0, 0));
        setBytes(r, 0, 0, c.bgra);
        std::unique_ptr<Raster> g(r.convertTo(Gray8, bounds_i()));
        EXPECT_EQ(g->format(), Gray8);
        EXPECT_EQ(pixelAt(*g, 0, 0)[0], c.grey);
        EXPECT_FALSE(g->isPremultiplied());
    }
    // Going back, the grey value is repeated in the three colour channels and alpha becomes
    // opaque.
    Raster grey(1, 1, Gray8, rgba(0, 0, 0, 0));
    pixelAt(grey, 0, 0)[0] = 90;
    std::unique_ptr<Raster> c(grey.convertTo(RGBA8, bounds_i()));
    EXPECT_EQ(bytesAt(*c, 0, 0), (Bytes {90, 90, 90, 255}));

    Raster rgba8(3, 3, RGBA8, rgba(1, 0, 0, 1));
    rgba8.position = point_d(4, 4);
    // Asking a colour raster for another colour format converts nothing: the result keeps RGBA8,
    // and the 1 x 1 region is ignored too.
    std::unique_ptr<Raster> same(rgba8.convertTo(RGBA16, bounds_i(0, 0, 1, 1)));
    EXPECT_EQ(same->format(), RGBA8);
    EXPECT_EQ(same->width(), 3u);
    EXPECT_EQ(same->position, point_d(4, 4));
}

TEST(ConvertTo, Regions)
{
    // The largest value is 99 + 99 = 198, so x + y fits a byte and tells which diagonal a pixel
    // came from.
    Raster r(100, 100, Gray8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 100; ++y)
        for (unsigned x = 0; x < 100; ++x)
            pixelAt(r, x, y)[0] = std::uint8_t(x + y);
    std::unique_ptr<Raster> c(r.convertTo(RGBA8, bounds_i(10, 10, 20, 30)));
    EXPECT_EQ(c->width(), 10u);
    EXPECT_EQ(c->height(), 20u);
    EXPECT_EQ(c->position, point_d(10, 10));
    EXPECT_EQ(pixelAt(*c, 0, 0)[0], 20);
    EXPECT_EQ(pixelAt(*c, 9, 19)[0], 19 + 29);
    // Regions are measured in the same plane as the position. With the raster moved to (5, 5), a
    // region starting at (10, 10) begins at source pixel (5, 5), which holds 10.
    r.position = point_d(5, 5);
    std::unique_ptr<Raster> moved(r.convertTo(RGBA8, bounds_i(10, 10, 20, 30)));
    EXPECT_EQ(pixelAt(*moved, 0, 0)[0], 10);
    std::unique_ptr<Raster> missed(r.convertTo(RGBA8, bounds_i(1000, 1000, 1010, 1010)));
    EXPECT_TRUE(missed->isNull());
}

TEST(ColorAtPoint, SamplesNearestPixel)
{
    Raster r(4, 1, RGBA8, rgba(0, 0, 0, 0));
    setBytes(r, 3, 0, {0, 128, 255, 255});
    setBytes(r, 0, 0, {1, 1, 1, 1});
    // Pixel centres lie on whole coordinates and halves go outwards: 2.5 picks pixel 3, and -0.4
    // still picks pixel 0, whereas -0.5 and 3.5 fall off the ends and return Color(false).
    const Color c = r.colorAtPoint(point_d(2.5, 0));
    EXPECT_DOUBLE_EQ(c.red(), 1.0);
    EXPECT_DOUBLE_EQ(c.green(), 128 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue(), 0.0);
    EXPECT_DOUBLE_EQ(c.alpha(), 1.0);
    EXPECT_DOUBLE_EQ(r.colorAtPoint(point_d(-0.4, 0)).alpha(), 1 / 255.0);
    EXPECT_TRUE(r.colorAtPoint(point_d(-0.5, 0)) == Color(false));
    EXPECT_TRUE(r.colorAtPoint(point_d(3.5, 0)) == Color(false));

    Raster g(1, 1, Gray8, rgba(1, 1, 1, 1));
    const Color gc = g.colorAtPoint(point_d(0, 0));
    EXPECT_DOUBLE_EQ(gc.red(), 1.0);
    // A grey pixel stores no alpha, and the colour read from it reports 0 even though the raster
    // was filled with alpha 1.
    EXPECT_DOUBLE_EQ(gc.alpha(), 0.0);

    Raster w(1, 1, RGBA16, rgba(0, 0, 0, 0));
    // The words follow the same blue, green, red, alpha order as the bytes, and are divided by
    // 65535 instead of 255.
    setWords(w, 0, 0, {0, 32768, 65535, 65535});
    const Color wc = w.colorAtPoint(point_d(0, 0));
    EXPECT_DOUBLE_EQ(wc.red(), 1.0);
    EXPECT_DOUBLE_EQ(wc.green(), 32768 / 65535.0);
    EXPECT_DOUBLE_EQ(wc.alpha(), 1.0);
}

TEST(Thumbnail, LargerSideBecomesTheSize)
{
    Raster r(200, 100, RGBA8, rgba(1, 0, 0, 1));
    // The larger side sets the factor: 50 / 200 turns 200 x 100 into 50 x 25. A raster already
    // smaller than the size is not enlarged.
    std::unique_ptr<Raster> t(r.thumbnail(50));
    EXPECT_EQ(t->width(), 50u);
    EXPECT_EQ(t->height(), 25u);
    Raster small(20, 10, RGBA8, rgba(1, 0, 0, 1));
    std::unique_ptr<Raster> s(small.thumbnail(50));
    EXPECT_EQ(s->width(), 20u);
    EXPECT_EQ(s->height(), 10u);
    std::unique_ptr<Raster> n(Raster().thumbnail(50));
    EXPECT_TRUE(n->isNull());
}

// Translucent 16-bit pixels drawn straight and premultiplied over a buffer
// that already holds translucent pixels, through each filter: the blend's
// products of two words stay in range (a sanitised build stops on an
// overflow), a uniform raster drawn at twice its size keeps its words inside
// (within the filters' rounding), and the blend over a translucent buffer
// lands between the two colours it mixes.
TEST(TransformRaster, TranslucentWordsBlendWithoutOverflow)
{
    // Colours no larger than their alpha, so the words read the same
    // straight and premultiplied.
    const Words source {40000, 1000, 30000, 40000};
    const Words under {0, 50000, 2000, 50000};
    // A uint16_t is promoted to int before multiplying, and 40000 * 65535 is 2,621,400,000, past
    // the 32-bit signed limit of 2,147,483,647. Words this large therefore exercise the range of
    // the blend.
    Raster src = filled16(6, 5, RGBA16, source);
    src.setIsPremultiplied(true);
    for (unsigned f : {0u, 1u, 2u, 5u}) {
        std::unique_ptr<Raster> r(RasterUtilities::transformRaster(&src, trans_affine::scaling(2), bounds_i(),
                                                                   RasterUtilities::RasterFilter(f)));
        ASSERT_EQ(r->width(), 12u) << f;
        // Pixel (5, 4) lies near the middle of the 12 x 10 result, away from edges where a filter
        // would mix in emptiness.
        const Words inside = wordsAt(*r, 5, 4);
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(inside[c], source[c], 2) << f << ' ' << c;
        for (bool pre : {false, true}) {
            Raster dst = filled16(16, 16, RGBA16, under);
            // The accessor refers to dst's own memory, so drawing through it changes dst directly.
            row_accessor<unsigned char> rows(dst.pixelData(), dst.width(), dst.height(), int(dst.scanWidth()));
            // The turn leaves partly covered pixels along the edges, and source corner (0, 5)
            // lands near (-2.5, 8.1), so the drawing also has to be clipped at the buffer's left
            // side.
            const trans_affine turn = trans_affine::rotation(0.3) * trans_affine::scaling(1.7);
            if (pre)
                RasterUtilities::transformRasterToBuffer_pre(&src, rows, turn, bounds_i(0, 0, 6, 5),
                                                             RasterUtilities::RasterFilter(f));
            else
                RasterUtilities::transformRasterToBuffer(&src, rows, turn, bounds_i(0, 0, 6, 5),
                                                         RasterUtilities::RasterFilter(f));
            bool changed = false;
            for (unsigned y = 0; y < dst.height(); ++y) {
                for (unsigned x = 0; x < dst.width(); ++x) {
                    const Words w = wordsAt(dst, x, y);
                    changed = changed || w != under;
                    // Premultiplied channels add up instead of mixing, so these bounds would not
                    // hold: red at full coverage becomes 30000 + 2000 * 25535 / 65535, about
                    // 30779, above both inputs.
                    if (!pre) {
                        // Straight blending mixes each channel between the two colours.
                        for (unsigned c = 0; c < 3; ++c) {
                            // Subtracting 1 happens in int, so blue's minimum of 0 gives -1 and
                            // does not wrap to 65535.
                            EXPECT_GE(w[c], std::min(source[c], under[c]) - 1) << f << ' ' << x << ',' << y;
                            EXPECT_LE(w[c], std::max(source[c], under[c]) + 1) << f << ' ' << x << ',' << y;
                        }
                    }
                    // Drawing over a pixel must not lower its alpha in either mode; at full
                    // coverage the usual over rule gives 40000 + 50000 * 25535 / 65535, about
                    // 59482.
                    EXPECT_GE(w[3], under[3] - 1) << f << (pre ? " pre " : " straight ") << x << ',' << y;
                }
            }
            // Without this, a call that drew nothing would meet all the bounds above.
            EXPECT_TRUE(changed) << f << pre;
        }
    }
}

} // namespace resample_test
