/*
 * Checks trimEmpty, which cuts a raster down to the box around its non-empty pixels, widens or
 * narrows that box by a padding, and moves position so that the remaining pixels keep their place
 * in the plane. A parameterised test compares each result pixel with the old raster, and single
 * tests cover empty rasters, one-pixel content, the formats and the size limit. What counts as
 * empty depends on the format: alpha decides for RGBA, black is empty for grey, and RGB8 is left
 * untrimmed.
 */
#include "raster_test_util.h"

#include <gtest/gtest.h>

namespace trim_test {

using namespace krel;
using namespace krel::test;

// 10 x 10 RGBA8 at (100, 200) with content in columns 2..5, rows 1..3;
// every content pixel holds its own coordinates.
Raster contentBlock()
{
    Raster r(10, 10, RGBA8, rgba(0, 0, 0, 0));
    r.position = point_d(100, 200);
    for (unsigned y = 1; y <= 3; ++y)
        for (unsigned x = 2; x <= 5; ++x)
            setBytes(r, x, y, {std::uint8_t(x), std::uint8_t(y), 7, 255});
    return r;
}

struct TrimCase {
    int padding;
    unsigned w, h;
    point_d position;
    int firstColumn, firstRow; // old pixel at the result's (0, 0)
};

class TrimPadding : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimPadding, KeepsPixelsInPlace)
{
    const TrimCase& c = GetParam();
    const Raster old = contentBlock();
    Raster r(old);
    r.trimEmpty(c.padding);
    // Size is asserted, not just expected, because the loops below read pixels up to c.w and c.h.
    ASSERT_EQ(r.width(), c.w);
    ASSERT_EQ(r.height(), c.h);
    EXPECT_EQ(r.position, c.position);
    EXPECT_EQ(r.scanWidth(), c.w * 4);
    EXPECT_EQ(r.byteSize, quint64(c.w) * 4 * c.h);
    EXPECT_EQ(r.buffer().width(), c.w);
    for (unsigned y = 0; y < c.h; ++y)
        for (unsigned x = 0; x < c.w; ++x) {
            // Signed arithmetic is needed here: with padding 3 the first column is -1, which must
            // fail the inside test rather than wrap to a huge index. Pixels from beyond the old
            // raster must be zero bytes.
            const int ox = c.firstColumn + int(x);
            const int oy = c.firstRow + int(y);
            const bool inside = ox >= 0 && oy >= 0 && ox < 10 && oy < 10;
            EXPECT_EQ(bytesAt(r, x, y), inside ? bytesAt(old, unsigned(ox), unsigned(oy)) : std::vector<std::uint8_t>(4, 0))
                << x << "," << y;
        }
}

// The content is 4 x 3, so -3 on each side would leave less than nothing. That case pins the
// result to 2 x 3: one column goes from each side and the rows stay.
INSTANTIATE_TEST_SUITE_P(Paddings, TrimPadding,
                         ::testing::Values(TrimCase {0, 4, 3, point_d(102, 201), 2, 1},
                                           TrimCase {1, 6, 5, point_d(101, 200), 1, 0},
                                           TrimCase {-1, 2, 1, point_d(103, 202), 3, 2},
                                           TrimCase {-3, 2, 3, point_d(103, 201), 3, 1},
                                           TrimCase {3, 10, 9, point_d(99, 198), -1, -2}),
                         [](const ::testing::TestParamInfo<TrimCase>& i) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the sign is spelled out: -3 becomes "minus3" and 0
                             // becomes "plus0".
                             const int p = i.param.padding;
                             return (p < 0 ? "minus" : "plus") + std::to_string(p < 0 ? -p : p);
                         });

TEST(Trim, FullyTransparentBecomesNullAtItsPosition)
{
    // White with alpha 0 still counts as empty, so for RGBA8 the colour channels do not matter.
    Raster r(10, 10, RGBA8, rgba(1, 1, 1, 0));
    r.position = point_d(5, 5);
    r.trimEmpty(0);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(r.width(), 0u);
    EXPECT_EQ(r.height(), 0u);
    EXPECT_EQ(r.byteSize, 0u);
    EXPECT_EQ(r.pixelData(), nullptr);
    EXPECT_EQ(r.position, point_d(5, 5));
    EXPECT_EQ(r.format(), RGBA8);
}

TEST(Trim, SinglePixelAndFullContent)
{
    Raster one(10, 10, RGBA8, rgba(0, 0, 0, 0));
    // An alpha of 4 out of 255 is enough to make the pixel content.
    setBytes(one, 3, 4, {1, 2, 3, 4});
    one.trimEmpty(0);
    EXPECT_EQ(one.width(), 1u);
    EXPECT_EQ(one.height(), 1u);
    EXPECT_EQ(one.position, point_d(3, 4));
    EXPECT_EQ(bytesAt(one, 0, 0), (std::vector<std::uint8_t> {1, 2, 3, 4}));

    for (PixelFormat f : {RGBA8, Gray8}) {
        Raster full(10, 10, f, rgba(1, 1, 1, 1));
        full.position = point_d(5, 5);
        // Valid for comparison only until the trim with padding 2, which changes the size and so
        // needs another buffer.
        const unsigned char* before = full.pixelData();
        Raster same(full);
        same.trimEmpty(0);
        EXPECT_EQ(same.width(), 10u);
        full.trimEmpty(0);
        EXPECT_EQ(full.pixelData(), before) << "no change, no reallocation";
        full.trimEmpty(2);
        EXPECT_EQ(full.width(), 14u);
        EXPECT_EQ(full.height(), 14u);
        EXPECT_EQ(full.position, point_d(3, 3));
        for (unsigned y = 0; y < 14; ++y)
            for (unsigned x = 0; x < 14; ++x) {
                // The old 10 x 10 content now occupies 2..11 on both axes, with a zero border two
                // pixels wide.
                const bool border = x < 2 || y < 2 || x >= 12 || y >= 12;
                EXPECT_EQ(pixelAt(full, x, y)[0], border ? 0 : 255);
            }
    }
}

TEST(Trim, GreyBlackIsEmpty)
{
    for (PixelFormat f : {Gray8, Gray16, RGBA16}) {
        Raster g(8, 8, f, rgba(0, 0, 0, 0));
        // The right and bottom bounds are exclusive: 6 - 3 = 3 columns and 7 - 2 = 5 rows.
        g.fill(rgba(1, 1, 1, 1), bounds_i(3, 2, 6, 7));
        g.trimEmpty(0);
        EXPECT_EQ(g.width(), 3u) << f;
        EXPECT_EQ(g.height(), 5u) << f;
        EXPECT_EQ(g.position, point_d(3, 2));
    }
}

TEST(Trim, LinesAreKept)
{
    Raster row(10, 10, Gray8, rgba(0, 0, 0, 0));
    // One row high, so the first and last content rows are the same; a box test that took equal
    // ends for empty would lose the line.
    row.fill(rgba(1, 1, 1, 1), bounds_i(2, 4, 8, 5));
    row.trimEmpty(0);
    EXPECT_EQ(row.width(), 6u);
    EXPECT_EQ(row.height(), 1u);
    Raster col(10, 10, Gray8, rgba(0, 0, 0, 0));
    col.fill(rgba(1, 1, 1, 1), bounds_i(4, 2, 5, 8));
    col.trimEmpty(0);
    EXPECT_EQ(col.width(), 1u);
    EXPECT_EQ(col.height(), 6u);
}

TEST(Trim, ThreeChannelUnchangedUnknownFormatNull)
{
    // Black in every pixel, which would be trimmed away in Gray8, but here the size must stay.
    Raster rgb(6, 6, RGB8, rgba(0, 0, 0, 0));
    rgb.trimEmpty(0);
    EXPECT_EQ(rgb.width(), 6u);
    Raster unknown;
    unknown.init(6, 6, PixelFormat(0));
    unknown.trimEmpty(0);
    EXPECT_TRUE(unknown.isNull());
}

// A padding that would pass the size limit is shortened evenly on both
// sides: the raster keeps the content it was padded around, centred.
TEST(Trim, HugePaddingIsClampedToTheSizeLimitAroundTheContent)
{
    Raster r(2, 2, Gray8, rgba(1, 1, 1, 1));
    r.position = point_d(10, 20);
    r.trimEmpty(100000);
    EXPECT_EQ(r.width(), 16384u);
    EXPECT_EQ(r.height(), 16384u);
    EXPECT_EQ(r.byteSize, quint64(16384) * 16384);
    EXPECT_EQ(r.scanWidth(), 16384u);
    // 16,382 pixels of padding are left, 8,191 on each side.
    EXPECT_EQ(r.position, point_d(10 - 8191, 20 - 8191));
    // Gray8 takes one byte per pixel and the rows have no gap, so pixel (x, y) is at y * 16384 +
    // x. The checks after the loops probe just above the 2 x 2 content, just right of it, and the
    // last byte of the buffer.
    const unsigned char* p = r.pixelData();
    for (quint64 y : {8191u, 8192u})
        for (quint64 x : {8191u, 8192u})
            EXPECT_EQ(p[y * 16384 + x], 255) << x << ", " << y;
    EXPECT_EQ(p[quint64(8190) * 16384 + 8191], 0);
    EXPECT_EQ(p[quint64(8191) * 16384 + 8193], 0);
    EXPECT_EQ(p[quint64(16383) * 16384 + 16383], 0);

    // A wide content row keeps all of it with what padding still fits.
    Raster wide(16000, 1, Gray8, rgba(1, 1, 1, 1));
    // Each axis is limited on its own. The width has room for 16384 - 16000 = 384 more, 192 on
    // each side, while the height takes the full padding: 1 + 2 * 1000 = 2001.
    wide.trimEmpty(1000);
    EXPECT_EQ(wide.width(), 16384u);
    EXPECT_EQ(wide.height(), 2001u);
    EXPECT_EQ(wide.position, point_d(-192, -1000));
    EXPECT_EQ(wide.pixelData()[quint64(1000) * 16384 + 192], 255);
    EXPECT_EQ(wide.pixelData()[quint64(1000) * 16384 + 192 + 15999], 255);
    EXPECT_EQ(wide.pixelData()[quint64(1000) * 16384 + 191], 0);

    Raster neg(10, 10, Gray8, rgba(1, 1, 1, 1));
    // The negation of INT32_MIN does not fit in an int, and neither does its double. Only the
    // limits and a consistent byteSize are asked for, not an exact size.
    neg.trimEmpty(INT32_MIN);
    EXPECT_LE(neg.width(), 16384u);
    EXPECT_LE(neg.height(), 16384u);
    EXPECT_EQ(neg.byteSize, quint64(neg.width()) * neg.height());
}

} // namespace trim_test
