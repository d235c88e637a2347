// The raster overlay's source-over rules against the same formulas with a
// division for every quotient: the table of quotients must give the same
// doubles and so the same pixels, premultiplied and straight, 8 and 16 bits.

#include "raster_test_util.h"

#include "kernel/raster/raster_utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace overlay_quotients_test {

using namespace krel;
using namespace krel::test;

// Works out the expected pixel in place, dividing for each quotient. The results are compared bit
// for bit, so the order of the operations matters as much as the formula: regrouping a product can
// shift the last bit and, after truncation, the stored value.
template <class V, unsigned M>
void dividedOver(V* d, const V* s, bool premultiplied)
{
    constexpr double m = M;
    // Source 100 with alpha 128 over 200 in 8 bits: 200 * 127/255 + 100 = 199.6, and int() cuts it
    // to 199.
    if (premultiplied) {
        const double a = double(s[3]) / m;
        const double k = 1.0 - a;
        const double b = (double(d[0]) / m * k + double(s[0]) / m) * m;
        const double g = (double(d[1]) / m * k + double(s[1]) / m) * m;
        const double r = (double(d[2]) / m * k + double(s[2]) / m) * m;
        const double al = (k * double(d[3]) / m + a) * m;
        d[0] = V(int(b));
        d[1] = V(int(g));
        d[2] = V(int(r));
        d[3] = V(int(al));
        return;
    }
    const double sa = double(s[3]) / m;
    const double da = double(d[3]) / m;
    const double k = 1.0 - sa;
    const double oa = da * k + sa;
    // With both alphas 0 the division would be 0 / 0, so the colour stays and only the alpha is
    // written.
    if (oa > 0.0) {
        for (int c = 0; c < 3; ++c)
            d[c] = V(int(((double(d[c]) / m * da) * k + double(s[c]) / m * sa) / oa * m));
    }
    d[3] = V(int(oa * m));
}

template <class V, unsigned M>
void compare(PixelFormat format, bool premultiplied, unsigned seed)
{
    std::mt19937 rng(seed);
    Raster src(256, 64, format, Color(0, 0, 0, 0, 0, Color::RGB));
    Raster dst(256, 64, format, Color(0, 0, 0, 0, 0, Color::RGB));
    V* s = reinterpret_cast<V*>(src.pixelData());
    V* d = reinterpret_cast<V*>(dst.pixelData());
    const std::size_t n = std::size_t(256) * 64;
    for (std::size_t i = 0; i < n; ++i) {
        // Every alpha of the 8-bit range meets every channel value; then
        // random pixels.
        const unsigned a = i < 65536 && M == 255 ? unsigned(i & 255) : unsigned(rng() % (M + 1));
        // Premultiplied colours are drawn no higher than their alpha; this keeps the blended sum
        // within M, so the conversion back to V cannot overflow.
        const unsigned top = premultiplied ? a : M;
        for (int c = 0; c < 3; ++c) {
            s[4 * i + c] = V(rng() % (top + 1));
            d[4 * i + c] = V(rng() % (M + 1));
        }
        s[4 * i + 3] = V(a);
        d[4 * i + 3] = V(rng() % 3 == 0 ? (i >> 8) & M : rng() % (M + 1));
    }
    src.setIsPremultiplied(premultiplied);
    // Copied before the overlay changes dst, so both rules start from the same pixels.
    Raster want(dst);
    V* w = reinterpret_cast<V*>(want.pixelData());
    for (std::size_t i = 0; i < n; ++i)
        dividedOver<V, M>(w + 4 * i, s + 4 * i, premultiplied);
    ASSERT_TRUE(RasterUtilities::overlayRaster(&src, &dst));
    // One comparison over the whole block relies on rows without padding, as does the indexing by
    // 4 * i above.
    EXPECT_EQ(0, std::memcmp(dst.pixelData(), want.pixelData(), n * 4 * sizeof(V)));
}

TEST(OverlayQuotients, EightBitPremultiplied) { compare<std::uint8_t, 255>(RGBA8, true, 1u); }
TEST(OverlayQuotients, EightBitStraight) { compare<std::uint8_t, 255>(RGBA8, false, 2u); }
TEST(OverlayQuotients, SixteenBitPremultiplied) { compare<std::uint16_t, 65535>(RGBA16, true, 3u); }
TEST(OverlayQuotients, SixteenBitStraight) { compare<std::uint16_t, 65535>(RGBA16, false, 4u); }

} // namespace overlay_quotients_test
