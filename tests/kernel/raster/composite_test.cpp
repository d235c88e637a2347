/*
 * Checks raster compositing, buffer compositing, row copying and the mapping of blending modes on
 * small rasters whose results can be worked out by hand. Most tests fill a source and a
 * destination, make one call and read single pixels back as bytes or words, in B, G, R, A order.
 * The last part instead turns pixels into colours from 0 to 1, so that formats of different depth
 * and channel count can be compared, and runs through every pairing of six formats. Tests share no
 * rasters, so their order does not matter.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <array>

namespace composite_test {

using namespace krel;
using namespace krel::test;

// A null raster object and a null pointer are tried on both sides. The source cases compare the
// destination's bytes; for the destination there is nothing to compare but that the call returns
// and the null raster stays null.
TEST(Composite, NullRastersChangeNothing)
{
    Raster dst(4, 4, RGBA8, rgba(0, 0, 1, 1));
    const QByteArray before = pixelBytes(dst);
    Raster nullSource;
    RasterUtilities::composite(&dst, &nullSource, SourceOver, point_i(0, 0), bounds_i(), 1.0);
    RasterUtilities::composite(&dst, nullptr, SourceOver, point_i(0, 0), bounds_i(), 1.0);
    EXPECT_EQ(pixelBytes(dst), before);

    Raster src(2, 2, RGBA8, rgba(1, 0, 0, 1));
    Raster nullDest;
    RasterUtilities::composite(&nullDest, &src, SourceOver, point_i(0, 0), bounds_i(), 1.0);
    EXPECT_TRUE(nullDest.isNull());
    RasterUtilities::composite(nullptr, &src, SourceOver, point_i(0, 0), bounds_i(), 1.0);
}

TEST(Composite, PlacesAndClipsInSceneCoordinates)
{
    Raster dst(10, 10, RGBA8, rgba(0, 0, 0, 0));
    dst.position = point_d(10, 20);
    // The clip's corners come in reversed order, 14 before 12 and 23 before 21, and have to be
    // ordered first; the upper edges are exclusive. Less the origin (10, 20), the clip is columns
    // 2..3 and rows 1..2. The source lands at (2, 0) and reaches past the clip, so the clip alone
    // decides what is drawn.
    Raster src(10, 10, RGBA8, rgba(1, 0, 0, 1));
    // Clip to scene columns 12..13, rows 21..22; source placed at (12, 20).
    RasterUtilities::composite(&dst, &src, Source, point_i(12, 20), bounds_i(14, 23, 12, 21), 1.0);
    for (unsigned y = 0; y < 10; ++y)
        for (unsigned x = 0; x < 10; ++x) {
            const bool in = (x == 2 || x == 3) && (y == 1 || y == 2);
            EXPECT_EQ(bytesAt(dst, x, y), in ? (Bytes {0, 0, 255, 255}) : Bytes(4, 0)) << x << "," << y;
        }
}

TEST(Composite, FractionalDestinationMovesClipByTruncatedOrigin)
{
    Raster dst(20, 20, RGBA8, rgba(0, 0, 0, 0));
    // Both fractions tell truncation from its neighbours: rounding 10.7 to 11 would leave only
    // column 0, and taking the floor of -3.2, which is -4, would move the clip to rows 1..2.
    dst.position = point_d(10.7, -3.2);
    Raster src(40, 40, RGBA8, rgba(0, 1, 0, 1));
    // Clip (10, -3, 12, -1) moves by (-10, 3): pixels columns 0..1, rows 0..1.
    RasterUtilities::composite(&dst, &src, Source, point_i(0, -10), bounds_i(10, -3, 12, -1), 1.0);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            const bool in = x < 2 && y < 2;
            EXPECT_EQ(bytesAt(dst, x, y)[3], in ? 255 : 0) << x << "," << y;
        }
}

TEST(Composite, EmptyClipMeansNoClipWhateverTheOrigin)
{
    Raster dst(6, 6, RGBA8, rgba(0, 0, 0, 0));
    dst.position = point_d(-5, 7);
    Raster src(6, 6, RGBA8, rgba(1, 1, 1, 1));
    // The source sits exactly on the destination's origin. Were the empty bounds moved by that
    // origin and then used as a real clip, pixels would be missing; the two opposite corners stand
    // for the whole raster.
    RasterUtilities::composite(&dst, &src, SourceOver, point_i(-5, 7), bounds_i(), 1.0);
    EXPECT_EQ(bytesAt(dst, 5, 5), (Bytes {255, 255, 255, 255}));
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {255, 255, 255, 255}));
}

TEST(Composite, EightBitOntoSixteenBitLeavesSourceAlone)
{
    Raster dst(4, 4, RGBA16, rgba(0, 0, 0, 0));
    Raster src(4, 4, RGBA8, rgba(1, 0, 0, 1));
    // The depths differ, so the source has to be converted on the way; the snapshot shows that
    // this does not happen in the source's own pixels.
    const QByteArray before = pixelBytes(src);
    RasterUtilities::composite(&dst, &src, Source, point_i(0, 0), bounds_i(), 1.0);
    EXPECT_EQ(pixelBytes(src), before);
    const auto first = wordsAt(dst, 1, 1);
    RasterUtilities::composite(&dst, &src, Source, point_i(0, 0), bounds_i(), 1.0);
    EXPECT_EQ(wordsAt(dst, 1, 1), first) << "the same result twice";
    // Raster words are B, G, R, A: red lands in the third word.
    EXPECT_EQ(first, (std::vector<std::uint16_t> {0, 0, 65535, 65535}));
}

TEST(Composite, OpacityAndModes)
{
    Raster dst(2, 2, RGBA8, rgba(0, 0, 0, 0));
    Raster src(2, 2, RGBA8, rgba(1, 1, 1, 1));
    RasterUtilities::composite(&dst, &src, SourceOver, point_i(0, 0), bounds_i(), 2.5);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {255, 255, 255, 255})) << "opacity clamped to 1";
    RasterUtilities::composite(&dst, &src, Clear, point_i(0, 0), bounds_i(), 1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {0, 0, 0, 0}));
    // The destination is transparent after Clear, so the white source would show at any opacity
    // above 0. Mode 5000 lies far outside the modes, and the call still has to return normally.
    RasterUtilities::composite(&dst, &src, 5000, point_i(0, 0), bounds_i(), -1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {0, 0, 0, 0})) << "opacity clamped to 0";
}

TEST(CompositeBuffer, StraightAndPremultipliedViews)
{
    Raster dst(4, 4, RGBA8, rgba(0, 0, 0, 0));
    Raster src(2, 2, RGBA8, rgba(0, 0, 1, 1));
    RasterUtilities::compositeBuffer(dst.buffer(), src.buffer(), SourceOver, point_i(1, 1), 1.0, RGBA8);
    EXPECT_EQ(bytesAt(dst, 1, 1), (Bytes {255, 0, 0, 255}));
    EXPECT_EQ(bytesAt(dst, 0, 0), Bytes(4, 0));

    Raster pre(4, 4, RGBA8, rgba(0, 0, 0, 0));
    Raster half(1, 1, RGBA8, rgba(0, 0, 0, 0));
    // Premultiplied half-transparent red. Source over a transparent destination gives it back as
    // it is; premultiplied once more, its red would drop to about 128 * 128 / 255 = 64.
    setBytes(half, 0, 0, {0, 0, 128, 128});
    RasterUtilities::compositeBuffer_pre(pre.buffer(), half.buffer(), SourceOver, point_i(0, 0), 1.0, RGBA8);
    EXPECT_EQ(bytesAt(pre, 0, 0), (Bytes {0, 0, 128, 128}));

    Raster d16(2, 2, RGBA16, rgba(0, 0, 0, 0));
    Raster s16(2, 2, RGBA16, rgba(0.5, 0.25, 1, 1));
    RasterUtilities::compositeBuffer(d16.buffer(), s16.buffer(), Source, point_i(0, 0), 1.0, RGBA16);
    EXPECT_EQ(wordsAt(d16, 1, 1), wordsAt(s16, 1, 1)) << "16-bit buffers stay 16-bit";

    // An accessor with no buffer attached. Nothing is compared afterwards: the call just has to
    // return.
    row_accessor<unsigned char> empty;
    RasterUtilities::compositeBuffer(dst.buffer(), empty, SourceOver, point_i(0, 0), 1.0, RGBA8);
}

TEST(RasterCopyRows, ClipsAndOffsets)
{
    Raster src(4, 4, RGBA8, rgba(0, 0, 0, 0));
    scramble(src);
    Raster dst(4, 4, RGBA8, rgba(0, 0, 0, 0));
    // An offset of (-2, -3) brings source pixel (2, 3) to (0, 0). Only columns 2..3 of the last
    // source row land inside, so two pixels are written and the others stay zero.
    RasterUtilities::copy(src.buffer(), RGBA8, dst.buffer(), RGBA8, point_i(-2, -3));
    EXPECT_EQ(bytesAt(dst, 0, 0), bytesAt(src, 2, 3));
    EXPECT_EQ(bytesAt(dst, 1, 0), bytesAt(src, 3, 3));
    EXPECT_EQ(bytesAt(dst, 2, 0), Bytes(4, 0));
    EXPECT_EQ(bytesAt(dst, 0, 1), Bytes(4, 0));

    // Overlapping accessors over the same pixels: shift down by one row.
    Raster same(3, 3, Gray8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
            pixelAt(same, x, y)[0] = std::uint8_t(10 * y + x);
    // Each pixel holds 10 * y + x, so its value tells where it came from. Row 2 must receive the
    // old row 1, hence 12 at (2, 2); copying from the top down would already have replaced row 1
    // and give 2.
    RasterUtilities::copy_pre(same.buffer(), Gray8, same.buffer(), Gray8, point_i(0, 1));
    EXPECT_EQ(pixelAt(same, 0, 1)[0], 0);
    EXPECT_EQ(pixelAt(same, 2, 2)[0], 12);

    Raster before(dst);
    RasterUtilities::copy(src.buffer(), PixelFormat(3), dst.buffer(), RGBA8, point_i(0, 0));
    EXPECT_EQ(pixelBytes(dst), pixelBytes(before)) << "unknown format copies nothing";
    // A source format whose pixels are wider than the buffers' rows allow.
    RasterUtilities::copy(src.buffer(), RGBA16, dst.buffer(), RGBA16, point_i(0, 0));
    EXPECT_EQ(pixelBytes(dst), pixelBytes(before));
}

// Modes below 0 or above 23 fall back to operator 3, the one mode 0 maps to. Modes 1 to 4 are
// reordered and 5 to 12 keep their number. From 13 on the operator is one higher, since operator
// 13 has no mode; both ends of that stretch, 13 and 23, are checked.
TEST(BlendingModeTable, ModesToOperators)
{
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(0)), 3u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(-1)), 3u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(24)), 3u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(13)), 14u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(23)), 24u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(1)), 4u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(2)), 0u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(3)), 1u);
    EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(4)), 2u);
    for (int m = 5; m <= 12; ++m)
        EXPECT_EQ(RasterUtilities::qpainterToAggBlendingMode(BlendingModes(m)), unsigned(m));
}

} // namespace composite_test

namespace composite_test {

// The colour of a pixel read from its bytes in the raster's own layout
// (B, G, R words or bytes; grey as three equal components), each 0..1.
std::array<double, 3> colourAt(const Raster& r, unsigned x, unsigned y)
{
    const PixelFormatInfo info = pixelFormatInfo(r.format());
    const unsigned char* p = pixelAt(r, x, y);
    auto channel = [&](unsigned i) {
        if (info.channelSize == 8)
            return p[i] / 255.0;
        std::uint16_t w;
        // Copied bytewise because p is a byte pointer and reading a 16-bit word through it
        // directly would break the aliasing rules.
        std::memcpy(&w, p + 2 * i, 2);
        return w / 65535.0;
    };
    if (info.channelCount == 1)
        return {channel(0), channel(0), channel(0)};
    // Reverses B, G, R into red, green, blue, the order greyOf weights them in. Alpha is left out,
    // so the colours are comparable only for opaque pixels.
    return {channel(2), channel(1), channel(0)};
}

// The weights add up to 1, so a grey stays itself. The source colour of the test below, (0.9, 0.5,
// 0.2), gives 0.269 + 0.294 + 0.023 = 0.585.
double greyOf(const std::array<double, 3>& c)
{
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

struct FormatPair {
    PixelFormat destination;
    PixelFormat source;
};

class CompositeFormats : public ::testing::TestWithParam<FormatPair> {};

// An opaque source composited over the last columns of a destination of
// every format, from a source of every format, narrow and at the widest a
// raster may be: the covered pixels take the source's colour (red on red,
// grey as the grey of it), the others keep theirs. Sixteen-bit images once
// came with red and blue exchanged, six-byte pixels as four-byte ones, and
// three-byte pixels as no image at all.
TEST_P(CompositeFormats, CoverWithTheSourceColour)
{
    const FormatPair c = GetParam();
    for (const unsigned width : {7u, Raster::MaxDimension}) {
        Raster dst(width, 2, c.destination, rgba(0.1, 0.2, 0.3, 1));
        const Raster before = dst;
        Raster src(5, 2, c.source, rgba(0.9, 0.5, 0.2, 1));
        // Three of the source's five columns fit; the other two hang over the right edge and are
        // clipped.
        const int at = int(width) - 3;
        RasterUtilities::composite(&dst, &src, SourceOver, point_i(at, 0), bounds_i(), 1.0);
        // Read back from the source raster rather than taken from the constants, so that the
        // source format's own rounding, or its turn to grey, is already in the expected colour.
        const std::array<double, 3> s = colourAt(src, 0, 0);
        const bool greyDestination = pixelFormatInfo(c.destination).channelCount == 1;
        // The columns are the first, the last one not covered, the first one covered and the last
        // of all: 0, 3, 4 and 6 at width 7.
        for (unsigned y = 0; y < 2; ++y)
            for (const unsigned x : {0u, width - 4, width - 3, width - 1}) {
                const std::array<double, 3> got = colourAt(dst, x, y);
                if (int(x) < at) {
                    EXPECT_EQ(bytesAt(dst, x, y), bytesAt(before, x, y)) << "width " << width << " x " << x;
                    continue;
                }
                // Grey gets a tolerance of 0.02, about five 8-bit steps, against one and a half
                // for colour channels.
                if (greyDestination) {
                    EXPECT_NEAR(got[0], greyOf(s), 0.02) << "width " << width << " x " << x;
                } else {
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(got[i], s[i], 1.5 / 255.0) << "width " << width << " x " << x << " channel " << i;
                }
            }
    }
}

std::vector<FormatPair> allPairs()
{
    std::vector<FormatPair> out;
    for (PixelFormat d : {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16})
        for (PixelFormat s : {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16})
            out.push_back({d, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Formats, CompositeFormats, ::testing::ValuesIn(allPairs()),
                         [](const ::testing::TestParamInfo<FormatPair>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so the formats go in as numbers.
                             return "Onto" + std::to_string(int(info.param.destination)) + "From"
                                 + std::to_string(int(info.param.source));
                         });

} // namespace composite_test
