/*
 * Checks where old pixels end up when a raster is resized, cut or scaled, and which settings the
 * result inherits. Two placement rules are told apart: resizedBounds and subRaster keep pixels at
 * their place in the plane, while resizeBounds centres them in the new block. Most cases start
 * from numbered, whose values reveal the column and row a pixel came from, and expect zeros where
 * the source has nothing to give.
 */
#include "raster_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace resize_test {

using namespace krel;
using namespace krel::test;

// w x h Gray8 raster whose pixel (x, y) holds 16 * y + x + 1.
Raster numbered(unsigned w, unsigned h, PixelFormat f = Gray8)
{
    // The + 1 keeps pixel (0, 0) from being zero, so real pixels differ from blank ones. Values
    // stay distinct up to 16 columns and while they fit a byte; the 10 x 10 case peaks at 16 * 9 +
    // 9 + 1 = 154.
    Raster r(w, h, f, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (unsigned i = 0; i < r.pitch(); ++i)
                pixelAt(r, x, y)[i] = std::uint8_t(16 * y + x + 1);
    return r;
}
// One byte is enough to identify a pixel, since numbered writes the same value into all bytes of
// it.
int at(const Raster& r, unsigned x, unsigned y)
{
    return pixelAt(r, x, y)[0];
}
TEST(CreateSimilar, TakesBoundsFormatAndSettings)
{
    Raster src(3, 3, RGBA8, rgba(1, 1, 1, 1));
    src.setIsPremultiplied(true);
    src.color = rgba(0.1, 0.2, 0.3, 0.4);
    src.colorSpace = QColorSpace(QColorSpace::AdobeRgb);
    src.setAttributes(0x7, true);
    // PixelFormat(0) means the source's own format. The width 12.9 - 2.5 = 10.4 gives 10 whole
    // pixels, while the position keeps its fraction.
    std::unique_ptr<Raster> r(src.createSimilar(bounds_d(2.5, 3, 12.9, 8), PixelFormat(0)));
    EXPECT_EQ(r->width(), 10u);
    EXPECT_EQ(r->height(), 5u);
    EXPECT_EQ(r->format(), RGBA8);
    EXPECT_EQ(r->position, point_d(2.5, 3));
    // Only settings carry over: the source is white, yet the new pixels are zero, and its
    // attributes are not copied either.
    EXPECT_EQ(pixelBytes(*r), QByteArray(int(r->byteSize), '\0'));
    EXPECT_TRUE(r->isPremultiplied());
    EXPECT_TRUE(r->color == src.color);
    EXPECT_EQ(r->colorSpace, src.colorSpace);
    EXPECT_EQ(r->attributes(), 0);

    std::unique_ptr<Raster> g(src.createSimilar(bounds_d(0, 0, 2, 2), Gray16));
    EXPECT_EQ(g->format(), Gray16);
    EXPECT_TRUE(g->isPremultiplied()) << "the flag is copied whatever the format";

    Raster four(4, 4, Gray8, rgba(1, 1, 1, 1));
    four.position = point_d(1, 1);
    // Default bounds fall back to the source's size and position, still with cleared pixels.
    std::unique_ptr<Raster> own(four.createSimilar(bounds_d(), PixelFormat(0)));
    EXPECT_EQ(own->width(), 4u);
    EXPECT_EQ(own->position, point_d(1, 1));
    EXPECT_EQ(at(*own, 3, 3), 0);
    std::unique_ptr<Raster> fromNull(Raster().createSimilar(bounds_d(), PixelFormat(0)));
    EXPECT_TRUE(fromNull->isNull());
}

TEST(ResizedBounds, KeepsPixelsInPlace)
{
    const Raster src = numbered(4, 4);
    // The bounds start 2 before the source, so old (0, 0) lands on new (2, 2). Ending at 3, they
    // drop the source's last row and column.
    std::unique_ptr<Raster> r(src.resizedBounds(bounds_i(-2, -2, 3, 3)));
    ASSERT_EQ(r->width(), 5u);
    EXPECT_EQ(r->position, point_d(-2, -2));
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 5; ++x)
            EXPECT_EQ(at(*r, x, y), x >= 2 && y >= 2 ? at(src, x - 2, y - 2) : 0);

    std::unique_ptr<Raster> far(src.resizedBounds(bounds_i(10, 10, 20, 20)));
    EXPECT_EQ(far->width(), 10u);
    EXPECT_EQ(pixelBytes(*far), QByteArray(100, '\0'));

    std::unique_ptr<Raster> all(src.resizedBounds(bounds_i()));
    EXPECT_EQ(pixelBytes(*all), pixelBytes(src)) << "invalid bounds: a copy of all pixels";

    // The span from INT32_MIN to INT32_MAX is 4,294,967,295, more than a signed 32-bit int holds,
    // yet the width has to come out as the limit and not as a wrapped value.
    std::unique_ptr<Raster> huge(src.resizedBounds(bounds_i(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)));
    EXPECT_EQ(huge->width(), 16384u);
}

TEST(ResizeBounds, CentresTheOldPixels)
{
    Raster a = numbered(4, 4, RGBA8);
    const Raster old = a;
    // This works in place and shifts old pixels by half the size difference, (6 - 4) / 2 = 1, so
    // each is looked up at x - 1, y - 1.
    a.resizeBounds(bounds_i(-1, -1, 5, 5));
    ASSERT_EQ(a.width(), 6u);
    EXPECT_EQ(a.position, point_d(-1, -1));
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && y >= 1 && x <= 4 && y <= 4;
            EXPECT_EQ(bytesAt(a, x, y), inside ? bytesAt(old, x - 1, y - 1) : std::vector<std::uint8_t>(4, 0));
        }

    Raster wide = numbered(4, 4);
    // The shift is (10 - 4) / 2 = 3, putting old columns 0 to 3 in new columns 3 to 6.
    wide.resizeBounds(bounds_i(0, 0, 10, 4));
    EXPECT_EQ(at(wide, 3, 0), 1);
    EXPECT_EQ(at(wide, 6, 3), 16 * 3 + 4);
    EXPECT_EQ(at(wide, 2, 0), 0);

    Raster shorter = numbered(4, 4);
    // The difference of -1 halves to 0 by truncation, so the first three rows stay and the last is
    // lost. Rounding down instead would drop the first row.
    shorter.resizeBounds(bounds_i(0, 0, 4, 3));
    EXPECT_EQ(shorter.height(), 3u);
    EXPECT_EQ(at(shorter, 0, 2), 16 * 2 + 1);

    Raster small = numbered(4, 4);
    // Here the shift is (2 - 4) / 2 = -1, leaving the middle of the old block: (1, 1) with 18 and
    // (2, 2) with 35.
    small.resizeBounds(bounds_i(0, 0, 2, 2));
    EXPECT_EQ(small.byteSize, 4u);
    EXPECT_EQ(at(small, 0, 0), 16 + 2);
    EXPECT_EQ(at(small, 1, 1), 32 + 3);

    Raster same = numbered(4, 4);
    // The left edge 5 exceeds the right edge 4, and such reversed bounds leave size and position
    // as they were.
    same.resizeBounds(bounds_i(5, 5, 4, 9));
    EXPECT_EQ(same.width(), 4u);
    EXPECT_EQ(same.position, point_d(0, 0));

    Raster big = numbered(2, 2);
    big.resizeBounds(bounds_i(0, 0, 40000, 3));
    EXPECT_EQ(big.width(), 16384u) << "clamped to the size limit";
    EXPECT_EQ(big.byteSize, quint64(16384) * 3);
    // The clamped block keeps the whole block's centre: the old pixels
    // stay where the whole block puts them (columns 19,999 and 20,000).
    EXPECT_EQ(big.position, point_d((40000 - 2) / 2 - (16384 - 2) / 2, 0));
    // The position is 19999 - 8191 = 11808, so block column 8191 is plane column 19999, where the
    // old first column belongs.
    EXPECT_EQ(big.position.x + (16384 - 2) / 2, 19999);
    EXPECT_EQ(pixelAt(big, 8191, 0)[0], 1);
    EXPECT_EQ(pixelAt(big, 8192, 1)[0], 18);

    Raster rgb(3, 3, RGB8, rgba(1, 1, 1, 1));
    rgb.resizeBounds(bounds_i(0, 0, 5, 5));
    // All 5 * 5 * 3 = 75 bytes are expected to be zero for RGB8, the middle 3 x 3 included.
    EXPECT_EQ(pixelBytes(rgb), QByteArray(75, '\0')) << "new pixels are never undefined";
}

TEST(ResizeDelta, GrowsAndShrinksAroundTheRaster)
{
    Raster r = numbered(10, 10);
    r.position = point_d(5, 5);
    const Raster old = r;
    // The delta applies to each side, so the size grows by twice as much: 10 + 2 * 3 = 16 by 10 +
    // 2 * 1 = 12, and the position moves back by (3, 1).
    r.resizeDelta(size_i(3, 1));
    EXPECT_EQ(r.width(), 16u);
    EXPECT_EQ(r.height(), 12u);
    EXPECT_EQ(r.position, point_d(2, 4));
    EXPECT_EQ(at(r, 3, 1), at(old, 0, 0));
    EXPECT_EQ(at(r, 12, 10), at(old, 9, 9));

    Raster n = old;
    // Taking 6 columns from both sides of 10 would leave -2. The expected result keeps the two
    // middle columns, old 4 and 5, at x = 5 + 4 = 9.
    n.resizeDelta(size_i(-6, 0));
    EXPECT_EQ(n.width(), 2u);
    EXPECT_EQ(n.height(), 10u);
    EXPECT_EQ(n.position, point_d(9, 5));
    EXPECT_EQ(at(n, 0, 0), at(old, 4, 0));
    EXPECT_EQ(at(n, 1, 9), at(old, 5, 9));

    std::unique_ptr<Raster> copy(old.resizedDelta(size_i(1, 1)));
    EXPECT_EQ(copy->width(), 12u);
    EXPECT_EQ(at(*copy, 1, 1), at(old, 0, 0));

    // A null raster stays null; it does not grow into a blank 4 x 4 one.
    std::unique_ptr<Raster> none(Raster().resizedDelta(size_i(2, 2)));
    EXPECT_TRUE(none->isNull());
    Raster empty;
    empty.resizeDelta(size_i(2, 2));
    EXPECT_TRUE(empty.isNull());
}

TEST(SubRaster, CutsARegion)
{
    const Raster src = numbered(4, 4);
    // The cut is not trimmed to the source: only 2 x 2 pixels overlap, but the result has the full
    // 4 x 4 size with zeros beyond them.
    std::unique_ptr<Raster> s(src.subRaster(bounds_i(2, 2, 6, 6)));
    EXPECT_EQ(s->width(), 4u);
    EXPECT_EQ(s->position, point_d(2, 2));
    EXPECT_EQ(at(*s, 0, 0), at(src, 2, 2));
    EXPECT_EQ(at(*s, 1, 1), at(src, 3, 3));
    EXPECT_EQ(at(*s, 2, 0), 0);
    EXPECT_EQ(at(*s, 0, 2), 0);

    Raster unknown;
    // Here 0 is the raster's own format, so there is no pixel layout to copy by and the cut is
    // null.
    unknown.init(4, 4, PixelFormat(0));
    std::unique_ptr<Raster> u(unknown.subRaster(bounds_i(0, 0, 2, 2)));
    EXPECT_TRUE(u->isNull());

}

// Every format: the cut-out holds the source's bytes where they overlap and
// zeros elsewhere; empty bounds cut out an empty raster of the same kind.
class SubRasterFormats : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(SubRasterFormats, CopyThePixelsOfTheOverlap)
{
    const PixelFormat f = GetParam();
    Raster src = numbered(4, 4, f);
    src.position = point_d(10, 20);
    // Relative to the position (10, 20) the cut starts at source pixel (2, 1). The source ends at
    // x = 14, so only the first two of the four columns overlap.
    std::unique_ptr<Raster> s(src.subRaster(bounds_i(12, 21, 16, 23)));
    ASSERT_EQ(s->format(), f);
    ASSERT_EQ(s->width(), 4u);
    ASSERT_EQ(s->height(), 2u);
    EXPECT_EQ(s->position, point_d(12, 21));
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(bytesAt(*s, x, y),
                      x < 2 ? bytesAt(src, x + 2, y + 1) : std::vector<std::uint8_t>(src.pitch(), 0))
                << x << ", " << y;

    // Default bounds, then bounds reversed in x alone and in y alone: each counts as empty and is
    // not swapped into order, yet the null result still tells its format.
    for (const bounds_i empty : {bounds_i(), bounds_i(13, 21, 12, 23), bounds_i(12, 23, 16, 21)}) {
        std::unique_ptr<Raster> none(src.subRaster(empty));
        EXPECT_TRUE(none->isNull());
        EXPECT_EQ(none->format(), f);
        EXPECT_EQ(none->byteSize, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SubRasterFormats, ::testing::Values(RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16));

TEST(ScaledToFit, KeepsAspectAndFormat)
{
    Raster wide(200, 100, RGBA8, rgba(1, 0, 0, 1));
    wide.position = point_d(7, 7);
    // The tighter side decides: width allows 100 / 200 and height 100 / 100, so both are halved to
    // 100 x 50. The position is reset to the origin.
    std::unique_ptr<Raster> s(wide.scaledToFit(size_i(100, 100)));
    EXPECT_EQ(s->width(), 100u);
    EXPECT_EQ(s->height(), 50u);
    EXPECT_EQ(s->position, point_d(0, 0));

    wide.setAttributes(0x2, true);
    // A box of exactly the raster's size calls for no scaling, so the result must compare equal to
    // the source.
    std::unique_ptr<Raster> same(wide.scaledToFit(size_i(200, 100)));
    EXPECT_TRUE(*same == wide);

    Raster grey(40, 20, Gray8, rgba(1, 1, 1, 1));
    std::unique_ptr<Raster> g(grey.scaledToFit(size_i(10, 10)));
    EXPECT_EQ(g->format(), Gray8);
    EXPECT_EQ(g->width(), 10u);
    EXPECT_EQ(g->height(), 5u);

    std::unique_ptr<Raster> n(Raster().scaledToFit(size_i(10, 10)));
    EXPECT_TRUE(n->isNull());
}

// A scaled copy of every format keeps the colour: red stays red.
class ScaledToFitFormats : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(ScaledToFitFormats, KeepTheColour)
{
    // Three different channel values make a swap of channels during scaling visible.
    const Raster source(40, 20, GetParam(), rgba(0.9, 0.5, 0.2, 1));
    std::unique_ptr<Raster> s(source.scaledToFit(size_i(10, 10)));
    ASSERT_EQ(s->width(), 10u);
    ASSERT_EQ(s->height(), 5u);
    // Channels are read in memory order, without sorting them into red, green, blue; this works
    // because both rasters compared share a format. At most three are taken, which leaves out the
    // fourth channel of the RGBA formats and gives one value for grey.
    auto colour = [](const Raster& r, unsigned x, unsigned y) {
        const PixelFormatInfo info = pixelFormatInfo(r.format());
        const unsigned char* p = pixelAt(r, x, y);
        std::vector<double> out;
        for (unsigned i = 0; i < std::min(info.channelCount, 3u); ++i) {
            if (info.channelSize == 8) {
                out.push_back(p[i] / 255.0);
            } else {
                std::uint16_t w;
                // The pixel pointer is a byte pointer, so the word is copied out instead of being
                // read through a cast.
                std::memcpy(&w, p + 2 * i, 2);
                out.push_back(w / 65535.0);
            }
        }
        return out;
    };
    // The source is uniform, so its first pixel stands for all; the result is read at its centre,
    // away from edges the filter could soften.
    const std::vector<double> want = colour(source, 0, 0);
    const std::vector<double> got = colour(*s, 5, 2);
    ASSERT_EQ(got.size(), want.size());
    // The tolerance is one and a half 8-bit steps, about 0.006, and applies to the 16-bit formats
    // as well.
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1.5 / 255.0) << "channel " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, ScaledToFitFormats, ::testing::Values(RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16));

} // namespace resize_test
