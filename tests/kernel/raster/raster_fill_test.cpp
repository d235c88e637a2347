/*
 * Checks what ends up in a raster's memory after whole fills, region fills, clears and copies
 * between rasters, by comparing stored bytes or words with expected ones. Two parameterized suites
 * run tables of cases, one of pixel values per format and one of regions crossed with formats,
 * while the single tests cover colour conversion, row padding, null pixels and copying. Tests of
 * what must stay untouched start from known contents, either zeroes or scrambled bytes, so that a
 * stray write or a missed one shows up. Regions are given in document space and reach pixels
 * through the raster's position.
 */
#include "raster_test_util.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <set>
#include <utility>

namespace raster_fill_test {

using namespace krel;
using namespace krel::test;

struct FillCase {
    const char* name;
    PixelFormat format;
    bool premultiplied;
    Color color;
    std::vector<std::uint8_t> bytes; // expected bytes of every pixel
};

// Lays 16-bit values out in the machine's own byte order, so the result can be compared with raw
// raster memory on any host. On a little-endian machine 32767 (0x7FFF) becomes the bytes FF 7F.
std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> w)
{
    std::vector<std::uint8_t> out(w.size() * 2);
    std::memcpy(out.data(), std::data(w), out.size());
    return out;
}

class WholeFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(WholeFill, EveryPixelGetsThePixelValue)
{
    // The old pixels are scrambled so that one the fill skips can't pass by chance, and the flag
    // is set before the fill because the expected bytes depend on it: half-transparent red must be
    // stored as 127 in a premultiplied raster, not 255.
    const FillCase& c = GetParam();
    // Large enough to be cut into strips, odd enough to leave a remainder.
    StripThreads threads(8);
    Raster r(123, 97, c.format, rgba(0, 0, 0, 0));
    scramble(r);
    r.setIsPremultiplied(c.premultiplied);
    r.fill(c.color);
    for (unsigned y = 0; y < r.height(); ++y)
        for (unsigned x = 0; x < r.width(); ++x)
            ASSERT_EQ(bytesAt(r, x, y), c.bytes) << c.name << " at " << x << "," << y;
}

// Expected bytes run blue, green, red, alpha, and fractions are cut off, not rounded: 0.5 * 255 =
// 127.5 gives 127 and 0.25 * 255 = 63.75 gives 63. Grey is the mean of the three channels, so pure
// red gives 255 / 3 = 85, or 65535 / 3 = 21845 in 16 bits. The rgb8 case passes alpha 0.1 to show
// that it leaves the colour bytes alone.
INSTANTIATE_TEST_SUITE_P(
    Formats, WholeFill,
    ::testing::Values(
        FillCase {"straight rgba8", RGBA8, false, rgba(1, 0.5, 0, 1), {0, 127, 255, 255}},
        FillCase {"premultiplied rgba8", RGBA8, true, rgba(1, 0, 0, 0.5), {0, 0, 127, 127}},
        FillCase {"gray8 red", Gray8, false, rgba(1, 0, 0, 1), {85}},
        FillCase {"gray8 white", Gray8, false, rgba(1, 1, 1, 1), {255}},
        FillCase {"gray16 red", Gray16, false, rgba(1, 0, 0, 1), words({21845})},
        FillCase {"gray16 white", Gray16, false, rgba(1, 1, 1, 1), words({65535})},
        FillCase {"rgb8", RGB8, false, rgba(1, 0.5, 0.25, 0.1), {63, 127, 255}},
        FillCase {"rgba16", RGBA16, false, rgba(1, 0.5, 0, 1), words({0, 32767, 65535, 65535})},
        FillCase {"premultiplied rgba16", RGBA16, true, rgba(1, 0, 0, 0.5), words({0, 0, 32767, 32767})},
        FillCase {"rgb16", RGB16, false, rgba(0, 0, 1, 1), words({65535, 0, 0})}),
    [](const ::testing::TestParamInfo<FillCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "gray8
        // red" becomes "gray8_red". Names must also stay distinct after this replacement.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(RasterFill, HsvColourGreyDependsOnTheFill)
{
    // HSV (0, 1, 0.6): pure red at value 0.6. The whole fill takes the
    // colour's own grey (its value); the region fill converts to RGB first
    // and takes the mean of red, green and blue.
    const Color hsv(0.0, 1.0, 0.6, 0.0, 1.0, Color::HSV);
    Raster r(4, 4, Gray8, rgba(0, 0, 0, 0));
    r.fill(hsv);
    // Both expectations repeat the arithmetic instead of giving a literal: the products lie at or
    // next to the whole numbers 153 and 51, where a tiny rounding error decides which integer the
    // cast cuts down to.
    EXPECT_EQ(pixelAt(r, 0, 0)[0], std::uint8_t(0.6 * 255));
    r.fill(hsv, bounds_i(0, 0, 4, 4));
    EXPECT_EQ(pixelAt(r, 0, 0)[0], std::uint8_t((0.6 + 0.0 + 0.0) / 3 * 255));
}

TEST(RasterFill, ConstructorWritesColourUnpremultiplied)
{
    // Red stays at 255 beside alpha 127; a premultiplied write would have stored 127 for both.
    Raster r(3, 3, RGBA8, rgba(1, 0, 0, 0.5));
    EXPECT_FALSE(r.isPremultiplied());
    EXPECT_EQ(bytesAt(r, 2, 2), (std::vector<std::uint8_t> {0, 0, 255, 127}));
}

// The region is in document coordinates but the expected pixels are the raster's own columns and
// rows. With the raster at (100, 50), region (102, 52, 104, 55) must fill columns 2 to 3 and rows
// 2 to 4.
struct RegionCase {
    bounds_i region;
    point_d position;
    std::set<std::pair<unsigned, unsigned>> filled; // (column, row)
};

// The right and bottom edges are exclusive, as in the regions themselves: block(2, 2, 4, 5) holds
// 2 * 3 = 6 pixels.
std::set<std::pair<unsigned, unsigned>> block(unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    std::set<std::pair<unsigned, unsigned>> s;
    for (unsigned y = y1; y < y2; ++y)
        for (unsigned x = x1; x < x2; ++x)
            s.insert({x, y});
    return s;
}

class RegionFill : public ::testing::TestWithParam<std::tuple<RegionCase, PixelFormat>> {};
TEST_P(RegionFill, SetsExactlyTheRegion)
{
    const RegionCase& c = std::get<0>(GetParam());
    const PixelFormat format = std::get<1>(GetParam());
    // Transparent black and opaque white are all 0 and all 255 bytes in each tested format, so one
    // byte check serves 8-bit and 16-bit pixels alike.
    Raster r(10, 10, format, rgba(0, 0, 0, 0));
    r.position = c.position;
    r.fill(rgba(1, 1, 1, 1), c.region);
    for (unsigned y = 0; y < 10; ++y) {
        for (unsigned x = 0; x < 10; ++x) {
            const bool expected = c.filled.count({x, y}) > 0;
            const unsigned char* p = pixelAt(r, x, y);
            bool allSet = true;
            bool allClear = true;
            for (unsigned i = 0; i < r.pitch(); ++i) {
                allSet = allSet && p[i] == 255;
                allClear = allClear && p[i] == 0;
            }
            // A pixel written only in part is neither all set nor all clear, so it fails whether
            // it lies inside the region or outside.
            EXPECT_TRUE(expected ? allSet : allClear) << "pixel " << x << "," << y;
        }
    }
}

// Regions are clipped to the raster, and empty or reversed ones fill nothing. Positions 0.7 and
// -0.7 both act as 0, which fits truncation towards zero; rounding down would turn -0.7 into -1
// and shift the block one column right. The last case combines the widest integer bounds with a
// position no 32-bit integer can hold, and must leave every pixel clear.
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionFill,
    ::testing::Combine(::testing::Values(RegionCase {bounds_i(2, 2, 4, 5), point_d(0, 0), block(2, 2, 4, 5)},
                                         RegionCase {bounds_i(-3, -3, 2, 2), point_d(0, 0), block(0, 0, 2, 2)},
                                         RegionCase {bounds_i(5, 5, 5, 9), point_d(0, 0), {}},
                                         RegionCase {bounds_i(10, 0, 20, 10), point_d(0, 0), {}},
                                         RegionCase {bounds_i(30, 30, 40, 40), point_d(0, 0), {}},
                                         RegionCase {bounds_i(), point_d(0, 0), {}},
                                         RegionCase {bounds_i(4, 4, 2, 2), point_d(0, 0), {}},
                                         RegionCase {bounds_i(2, 2, 4, 5), point_d(0.7, 0), block(2, 2, 4, 5)},
                                         RegionCase {bounds_i(2, 2, 4, 5), point_d(-0.7, 0), block(2, 2, 4, 5)},
                                         RegionCase {bounds_i(102, 52, 104, 55), point_d(100, 50),
                                                     block(2, 2, 4, 5)},
                                         RegionCase {bounds_i(-100, -100, 100, 100), point_d(0, 0),
                                                     block(0, 0, 10, 10)},
                                         RegionCase {bounds_i(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
                                                     point_d(-1e300, 1e300), {}}),
                       ::testing::Values(RGBA8, Gray8, Gray16, RGBA16, RGB8)),
    [](const ::testing::TestParamInfo<std::tuple<RegionCase, PixelFormat>>& i) {
        // The index alone makes each name unique; the format number is there to make a failure
        // easier to place.
        return "case" + std::to_string(i.index) + "_format" + std::to_string(int(std::get<1>(i.param)));
    });

TEST(RasterFill, RegionFillPremultipliesAndConverts)
{
    Raster r(4, 4, RGBA8, rgba(0, 0, 0, 0));
    r.setIsPremultiplied(true);
    // The colour passes through two steps: HSV becomes RGB (1, 0, 0), then alpha 0.5 scales red to
    // 127. Pixel (1, 0) checks that the one-pixel region doesn't spread.
    const Color hsvRed(0.0, 1.0, 1.0, 0.0, 0.5, Color::HSV);
    r.fill(hsvRed, bounds_i(0, 0, 1, 1));
    EXPECT_EQ(bytesAt(r, 0, 0), (std::vector<std::uint8_t> {0, 0, 127, 127}));
    EXPECT_EQ(bytesAt(r, 1, 0), (std::vector<std::uint8_t> {0, 0, 0, 0}));
}

TEST(RasterFill, ClearZeroesWhateverTheFlag)
{
    for (bool pre : {false, true}) {
        Raster r(50, 40, RGBA8, rgba(0, 0, 0, 0));
        scramble(r);
        r.setIsPremultiplied(pre);
        r.clear();
        EXPECT_EQ(pixelBytes(r), QByteArray(int(r.byteSize), '\0'));

        // Scrambled again because the full clear left only zeroes, which would hide a region clear
        // that reaches too far. The last check needs scramble to leave a nonzero byte in pixel (1,
        // 0).
        scramble(r);
        r.clear(bounds_i(0, 0, 1, 1));
        EXPECT_EQ(bytesAt(r, 0, 0), (std::vector<std::uint8_t> {0, 0, 0, 0}));
        EXPECT_NE(bytesAt(r, 1, 0), (std::vector<std::uint8_t> {0, 0, 0, 0}));
    }
}

TEST(RasterFill, PaddedRowsKeepTheirTails)
{
    // QImage aligns its rows to four bytes, so five grey pixels take 8 bytes and leave 3 of
    // padding. Writing 9 over the whole buffer, padding included, makes any write past the width
    // visible.
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(7);
    Raster r(grey, true);
    ASSERT_EQ(r.scanWidth(), 8u);
    for (quint64 i = 0; i < r.byteSize; ++i)
        r.pixelData()[i] = 9;
    r.fill(rgba(1, 1, 1, 1));
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = 0; x < 5; ++x)
            EXPECT_EQ(r.pixelData()[y * 8 + x], 255);
        for (unsigned x = 5; x < 8; ++x)
            EXPECT_EQ(r.pixelData()[y * 8 + x], 9) << "bytes past the width are never written";
    }
}

TEST(RasterFill, UnknownFormatFillsNothing)
{
    Raster r;
    // No pixel memory exists for this format, so both kinds of fill must return without writing.
    r.init(3, 3, PixelFormat(64));
    r.fill(rgba(1, 1, 1, 1));
    r.fill(rgba(1, 1, 1, 1), bounds_i(0, 0, 3, 3));
    EXPECT_EQ(r.pixelData(), nullptr);
}

TEST(RasterCopy, CopyFromCopiesOwnHeightTimesScanWidth)
{
    Raster a(6, 5, RGBA8, rgba(0, 0, 0, 0));
    Raster b(6, 5, RGBA8, rgba(0, 0, 0, 0));
    scramble(a);
    b.position = point_d(3, 3);
    b.copyFrom(a);
    EXPECT_EQ(pixelBytes(a), pixelBytes(b));
    EXPECT_EQ(b.position, point_d(3, 3));

    // A smaller source copies what it has and nothing beyond.
    Raster small(2, 2, RGBA8, rgba(0, 0, 0, 0));
    scramble(small, 7);
    // Cleared so that zeroes after the copied part prove where the copy stopped.
    b.clear();
    b.copyFrom(small);
    // The copy is one run of bytes, not row by row: the 2 * 2 * 4 = 16 bytes of the small raster
    // land in the first four pixels of row 0, its second row included. Pixel (4, 0) is the first
    // one beyond them.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.pixelData()), 16), pixelBytes(small));
    EXPECT_EQ(bytesAt(b, 4, 0), (std::vector<std::uint8_t> {0, 0, 0, 0}));

    // A larger source fills only this raster's bytes.
    Raster big(20, 20, RGBA8, rgba(0, 0, 0, 0));
    scramble(big, 3);
    small.copyFrom(big);
    EXPECT_EQ(pixelBytes(small), QByteArray(reinterpret_cast<const char*>(big.pixelData()), 16));
    Raster none;
    none.copyFrom(big);
    EXPECT_TRUE(none.isNull());
}

TEST(RasterCopy, CopyPixelsFromRegion)
{
    Raster src(8, 8, RGBA8, rgba(0, 0, 0, 0));
    scramble(src);
    Raster a(8, 8, RGBA8, rgba(0, 0, 0, 0));
    Raster b(8, 8, RGBA8, rgba(0, 0, 0, 0));
    a.copyPixelsFrom(&src, bounds_i(0, 0, 4, 4));
    // Reversed corners are sorted here, whereas a region fill treats them as empty.
    b.copyPixelsFrom(&src, bounds_i(4, 4, 0, 0));
    EXPECT_EQ(pixelBytes(a), pixelBytes(b)) << "bounds are put in order";
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            EXPECT_EQ(bytesAt(a, x, y), x < 4 && y < 4 ? bytesAt(src, x, y) : std::vector<std::uint8_t>(4, 0));

    // Positions place both rectangles in document space.
    Raster moved(8, 8, RGBA8, rgba(0, 0, 0, 0));
    // Document point (2, 1) is pixel (0, 0) of the moved raster and pixel (2, 1) of the source at
    // the origin. Pixel (2, 0) lies at document x = 4, the exclusive right edge, and so stays
    // clear.
    moved.position = point_d(2, 1);
    moved.copyPixelsFrom(&src, bounds_i(2, 1, 4, 3));
    EXPECT_EQ(bytesAt(moved, 0, 0), bytesAt(src, 2, 1));
    EXPECT_EQ(bytesAt(moved, 1, 1), bytesAt(src, 3, 2));
    EXPECT_EQ(bytesAt(moved, 2, 0), std::vector<std::uint8_t>(4, 0));
}

TEST(RasterCopy, CopyPixelsFromClipsToBothRasters)
{
    Raster src(4, 4, Gray8, rgba(0, 0, 0, 0));
    scramble(src);
    Raster dst(6, 6, Gray8, rgba(0, 0, 0, 0));
    // The target covers document -2 to 3 and the source 0 to 3 on both axes, so only target pixels
    // 2 to 5 receive data, each from the source pixel two less.
    dst.position = point_d(-2, -2);
    dst.copyPixelsFrom(&src, bounds_i(-50, -50, 50, 50));
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && y >= 2;
            EXPECT_EQ(pixelAt(dst, x, y)[0], inside ? pixelAt(src, x - 2, y - 2)[0] : 0);
        }
    // The width of these bounds doesn't fit in 32 bits. Neither this call nor the null source has
    // an expectation after it; they pass by returning.
    dst.copyPixelsFrom(&src, bounds_i(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    dst.copyPixelsFrom(nullptr, bounds_i(0, 0, 1, 1));
}

TEST(RasterCopy, CopyPixelsFromNeedsMatchingCopyableFormats)
{
    Raster src8(4, 4, RGBA8, rgba(1, 1, 1, 1));
    Raster dst16(4, 4, RGBA16, rgba(0, 0, 0, 0));
    dst16.copyPixelsFrom(&src8, bounds_i(0, 0, 4, 4));
    EXPECT_EQ(wordsAt(dst16, 0, 0), (std::vector<std::uint16_t> {0, 0, 0, 0}));

    // Equal formats aren't enough: an RGB8 region copy leaves the target as it was.
    Raster rgbSrc(4, 4, RGB8, rgba(1, 1, 1, 1));
    Raster rgbDst(4, 4, RGB8, rgba(0, 0, 0, 0));
    rgbDst.copyPixelsFrom(&rgbSrc, bounds_i(0, 0, 4, 4));
    EXPECT_EQ(bytesAt(rgbDst, 0, 0), (std::vector<std::uint8_t> {0, 0, 0}));
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and can't
// capture a local list.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_messages << msg;
}
TEST(RasterCopy, SixteenBitCopyLogs)
{
    Raster src(4, 4, RGBA16, rgba(1, 1, 1, 1));
    Raster dst(4, 4, RGBA16, rgba(0, 0, 0, 0));
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    dst.copyPixelsFrom(&src, bounds_i(0, 0, 4, 4));
    // The previous handler goes back before the checks, so later messages aren't swallowed by the
    // list. The expected text must match the logged message exactly.
    qInstallMessageHandler(old);
    EXPECT_TRUE(g_messages.contains("copy 16"));
    EXPECT_EQ(wordsAt(dst, 3, 3), (std::vector<std::uint16_t> {65535, 65535, 65535, 65535}));
}

} // namespace raster_fill_test
