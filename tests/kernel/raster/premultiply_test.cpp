/*
 * Checks the conversion between straight and premultiplied colour, and the inversion of pixels,
 * against exact arithmetic. On a raster, premultiply and demultiply go by the format and the
 * premultiplied flag, convert only when there is something to do and then flip the flag; the view
 * and pixel run kernels are handed bare pixels. Premultiplying in 8 bits is tried with every pair
 * of colour and alpha, the 16-bit kernels with chosen edges. A further group runs the same
 * operation with one and with eight threads and expects equal bytes.
 */
#include "raster_test_util.h"

#include "kernel/raster/premultiply.h"

#include <gtest/gtest.h>

#include <vector>

namespace premultiply_test {

using namespace krel;
using namespace krel::test;

// The flag has to be set to fit the test: premultiply leaves a raster already flagged alone, and
// demultiply one that is not. Bytes go in as blue, green, red, alpha.
Raster onePixel8(Bytes bgra, bool premultiplied)
{
    Raster r(1, 1, RGBA8, rgba(0, 0, 0, 0));
    setBytes(r, 0, 0, bgra);
    r.setIsPremultiplied(premultiplied);
    return r;
}
Raster onePixel16(Words bgra, bool premultiplied)
{
    Raster r(1, 1, RGBA16, rgba(0, 0, 0, 0));
    setWords(r, 0, 0, bgra);
    r.setIsPremultiplied(premultiplied);
    return r;
}
TEST(Premultiply, EightBitRoundTripLosesPrecision)
{
    // 128 * 128 / 255 = 64.25 is stored as 64; on the way back 64 * 255 / 128 = 127.5 is cut to
    // 127, so the original 128 is lost.
    Raster r = onePixel8({255, 128, 0, 128}, false);
    r.premultiply();
    EXPECT_TRUE(r.isPremultiplied());
    EXPECT_EQ(bytesAt(r, 0, 0), (Bytes {128, 64, 0, 128}));
    r.demultiply();
    EXPECT_FALSE(r.isPremultiplied());
    EXPECT_EQ(bytesAt(r, 0, 0), (Bytes {255, 127, 0, 128}));
}

TEST(Premultiply, EightBitKernelIsExactRounding)
{
    for (unsigned c = 0; c < 256; ++c)
        for (unsigned a = 0; a < 256; ++a) {
            // 255 is odd, so c * a / 255 never ends in exactly one half, and adding 0.5 before
            // truncation gives the one nearest integer.
            const double exact = c * a / 255.0;
            ASSERT_EQ(blend::multiply8(c, a), unsigned(exact + 0.5)) << c << " " << a;
        }
}

TEST(Premultiply, EightBitDemultiplyEdges)
{
    // Alpha 0 leaves nothing to divide by; the colours are cleared rather than kept.
    Raster zero = onePixel8({10, 20, 30, 0}, true);
    zero.demultiply();
    EXPECT_EQ(bytesAt(zero, 0, 0), (Bytes {0, 0, 0, 0}));
    // 200 * 255 / 100 = 510 does not fit a byte.
    Raster over = onePixel8({200, 0, 0, 100}, true);
    over.demultiply();
    EXPECT_EQ(bytesAt(over, 0, 0), (Bytes {255, 0, 0, 100})) << "clamped to 255";
}

TEST(Premultiply, SixteenBitKernels)
{
    Raster opaque = onePixel16({1000, 40000, 65535, 65535}, false);
    opaque.premultiply();
    EXPECT_EQ(wordsAt(opaque, 0, 0), (Words {1000, 40000, 65535, 65535}));

    Raster clear = onePixel16({1000, 40000, 65535, 0}, false);
    clear.premultiply();
    EXPECT_EQ(wordsAt(clear, 0, 0), (Words {0, 0, 0, 0}));

    // The 16-bit kernel truncates where the 8-bit one rounds: 1 * 32768 / 65535 is just above one
    // half and still becomes 0.
    Raster half = onePixel16({65535, 30000, 1, 32768}, false);
    half.premultiply();
    const double f = 32768 / 65535.0;
    EXPECT_EQ(wordsAt(half, 0, 0), (Words {std::uint16_t(65535 * f), std::uint16_t(30000 * f), 0, 32768}));

    Raster zero = onePixel16({5, 6, 7, 0}, true);
    zero.demultiply();
    EXPECT_EQ(wordsAt(zero, 0, 0), (Words {0, 0, 0, 0}));

    // Colour above alpha saturates instead of wrapping around.
    Raster over = onePixel16({60000, 100, 0, 1000}, true);
    over.demultiply();
    // 60000 / (1000 / 65535) is about 3.9 million and stops at 65535; 100 gives 6553.5 and is cut
    // to 6553.
    EXPECT_EQ(wordsAt(over, 0, 0), (Words {65535, std::uint16_t(100 / (1000 / 65535.0)), 0, 1000}));
}

TEST(Premultiply, NoOpsKeepPixelsAndFlag)
{
    for (PixelFormat f : {RGB8, RGB16, Gray8, Gray16}) {
        Raster r(5, 5, f, rgba(0, 0, 0, 0));
        scramble(r);
        const QByteArray before = pixelBytes(r);
        r.premultiply();
        EXPECT_FALSE(r.isPremultiplied()) << f;
        EXPECT_EQ(pixelBytes(r), before);
        // Sets only the flag, so that demultiply is stopped by the format and not by the flag.
        r.setIsPremultiplied(true);
        r.demultiply();
        EXPECT_TRUE(r.isPremultiplied()) << "no alpha: demultiply does nothing";
        EXPECT_EQ(pixelBytes(r), before);
    }
    Raster twice = onePixel8({255, 128, 0, 128}, true);
    twice.premultiply();
    EXPECT_EQ(bytesAt(twice, 0, 0), (Bytes {255, 128, 0, 128}));
    Raster straight = onePixel8({255, 128, 0, 128}, false);
    straight.demultiply();
    EXPECT_EQ(bytesAt(straight, 0, 0), (Bytes {255, 128, 0, 128}));
}

TEST(Invert, ComplementsEveryChannelAlphaIncluded)
{
    Raster r = onePixel8({10, 20, 30, 255}, true);
    r.invert();
    EXPECT_EQ(bytesAt(r, 0, 0), (Bytes {245, 235, 225, 0}));
    EXPECT_TRUE(r.isPremultiplied()) << "the flag is neither read nor changed";

    Raster g(3, 3, Gray16, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
            setWords(g, x, y, {0x1234});
    g.invert();
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(wordsAt(g, x, y), (Words {0xEDCB}));

    Raster w = onePixel16({1, 2, 3, 65535}, false);
    w.invert();
    EXPECT_EQ(wordsAt(w, 0, 0), (Words {65534, 65533, 65532, 0}));

    Raster rgb(4, 4, RGB8, rgba(0, 0, 0, 0));
    scramble(rgb);
    const QByteArray before = pixelBytes(rgb);
    rgb.invert();
    EXPECT_EQ(pixelBytes(rgb), before);

    Raster none;
    none.invert();
    EXPECT_TRUE(none.isNull());
}

TEST(Invert, TwiceRestoresEveryFormat)
{
    StripThreads threads(8);
    for (PixelFormat f : {RGBA8, RGBA16, Gray8, Gray16, RGB8, RGB16}) {
        Raster r(150, 120, f, rgba(0, 0, 0, 0));
        scramble(r, unsigned(f));
        const QByteArray before = pixelBytes(r);
        r.invert();
        // Ensures that the first call really changed the pixels; a call without effect would also
        // pass the comparison after the second.
        if (f != RGB8 && f != RGB16) {
            EXPECT_NE(pixelBytes(r), before) << f;
        }
        r.invert();
        EXPECT_EQ(pixelBytes(r), before) << f;
    }
}

// The parallel paths give exactly the bytes of the single-strip run.
TEST(StripParallelism, ResultsDoNotDependOnThreadCount)
{
    // The same seed gives each run equal input. 173 rows do not divide evenly by 8, so eight
    // strips cannot all have the same height.
    auto run = [](int threads, PixelFormat format, int op) {
        StripThreads fixed(threads);
        Raster r(211, 173, format, rgba(0, 0, 0, 0));
        scramble(r, 42);
        switch (op) {
        case 0: r.premultiply(); break;
        // Without the flag demultiply would do nothing and the case would compare untouched
        // pixels.
        case 1: r.setIsPremultiplied(true); r.demultiply(); break;
        case 2: r.invert(); break;
        case 3: r.fill(rgba(0.3, 0.6, 0.9, 0.7)); break;
        case 4: r.fill(rgba(0.3, 0.6, 0.9, 0.7), bounds_i(5, 7, 200, 160)); break;
        }
        return pixelBytes(r);
    };
    for (PixelFormat f : {RGBA8, RGBA16, Gray8, Gray16})
        for (int op = 0; op < 5; ++op)
            EXPECT_EQ(run(8, f, op), run(1, f, op)) << "format " << f << " op " << op;
}

TEST(Premultiply, ViewKernelsTouchNoRowPadding)
{
    // 3 pixels on 16-byte rows: the 4 padding bytes stay as they were.
    std::vector<std::uint8_t> mem(16 * 2, 77);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i)
            mem[std::size_t(y * 16 + i)] = 200;
    const bgra8_view view = boost::gil::interleaved_view(
        3, 2, reinterpret_cast<boost::gil::bgra8_pixel_t*>(mem.data()), 16);
    // The kernels have to step by the row stride: taken as one run of 6 pixels, the fourth would
    // be the padding.
    concurrentPremultiply(view);
    concurrentDemultiply(view);
    for (int y = 0; y < 2; ++y)
        for (int i = 12; i < 16; ++i)
            EXPECT_EQ(mem[std::size_t(y * 16 + i)], 77);
}

TEST(Premultiply, ViewKernelMatchesExactRoundingForEveryPair)
{
    // 256 x 256 pixels: colour c in every channel, alpha a.
    Raster r(256, 256, RGBA8, rgba(0, 0, 0, 0));
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            setBytes(r, c, a, {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c), std::uint8_t(a)});
    // Called on the view directly, past the flag check of Raster::premultiply.
    premultiplyView(rasterView<bgra8_view>(r));
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            ASSERT_EQ(bytesAt(r, c, a), (Bytes {blend::multiply8(c, a), blend::multiply8(255 - c, a),
                                                blend::multiply8(c, a), std::uint8_t(a)}))
                << c << " " << a;
}

// The pixel run kernel, into another buffer and in place, rounds every
// pair as the view kernel does and leaves its input alone.
TEST(Premultiply, PixelRunMatchesExactRoundingForEveryPairIntoAnotherBufferAndInPlace)
{
    std::vector<std::uint8_t> in(256 * 256 * 4);
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c) {
            std::uint8_t* p = in.data() + (a * 256 + c) * 4;
            p[0] = std::uint8_t(c);
            // A different value in the middle channel shows up channels mixed with one another.
            p[1] = std::uint8_t(255 - c);
            p[2] = std::uint8_t(c);
            p[3] = std::uint8_t(a);
        }
    const std::vector<std::uint8_t> before = in;
    std::vector<std::uint8_t> out(in.size(), 0xAB);
    premultiplyPixels(in.data(), out.data(), 256 * 256);
    EXPECT_EQ(in, before);
    std::vector<std::uint8_t> inPlace = in;
    // The count is in pixels, a quarter of the bytes. Source and destination are the same here, so
    // each pixel must be read before it is written.
    premultiplyPixels(inPlace.data(), inPlace.data(), 256 * 256);
    EXPECT_EQ(inPlace, out);
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c) {
            const std::uint8_t* p = out.data() + (a * 256 + c) * 4;
            ASSERT_EQ((Bytes {p[0], p[1], p[2], p[3]}), (Bytes {blend::multiply8(c, a), blend::multiply8(255 - c, a),
                                                                 blend::multiply8(c, a), std::uint8_t(a)}))
                << c << " " << a;
        }
}

} // namespace premultiply_test
