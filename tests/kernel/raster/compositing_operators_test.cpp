/*
 * Holds the compositing operators to two standards: formulas in real numbers, within a small
 * tolerance, and exact integer results where rounding, clamping or cover matters. An operator is
 * known by its number, which has to mean the same in the reference formulas, in the operator table
 * and in the raster calls. Most tests fill tiny rasters with chosen B, G, R, A values, composite
 * once and read the pixels back. The later tests leave the arithmetic and look at the route around
 * it: clipping, placement, opacity, overlap within one raster, and formats that do not fit
 * together. Each test builds its own rasters.
 */
#include "raster_test_util.h"

#include "kernel/raster/compositing_operators.h"
#include "kernel/raster/raster_utilities.h"

#include <agg_renderer_base.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace compositing_operators_test {

using namespace krel;
using namespace krel::test;

// Premultiplied channels in 0..1: colour then alpha.
struct Px {
    double c, a;
};

// The operators' formulas in real numbers, for one colour channel and
// alpha; contrast has no closed form here and is checked separately.
Px reference(unsigned op, Px s, Px d)
{
    const double sc = s.c, sa = s.a, dc = d.c, da = d.a;
    // Alpha of the two coverages laid over each other: 0.6 and 0.9 give 1.5 - 0.54 = 0.96.
    const double over = sa + da - sa * da;
    // The parts of both colours lying where the other one does not cover. The blending formulas
    // below add it to what they compute for the shared area.
    const double rest = sc * (1 - da) + dc * (1 - sa);
    switch (op) {
    case 0: return {0, 0};
    case 1: return s;
    case 2: return d;
    case 3: return {sc + dc * (1 - sa), over};
    case 4: return {dc + sc * (1 - da), over};
    case 5: return {sc * da, sa * da};
    case 6: return {dc * sa, da * sa};
    case 7: return {sc * (1 - da), sa * (1 - da)};
    case 8: return {dc * (1 - sa), da * (1 - sa)};
    case 9: return {sc * da + dc * (1 - sa), da};
    case 10: return {dc * sa + sc * (1 - da), sa};
    case 11: return {rest, sa + da - 2 * sa * da};
    case 12: return {std::min(1.0, sc + dc), std::min(1.0, sa + da)};
    case 13: return {std::max(0.0, dc - sc), over};
    case 14: return {sc * dc + rest, over};
    case 15: return {sc + dc - sc * dc, over};
    // The destination picks the arm: below half its alpha the colours multiply, above it their
    // inverses do. Operator 21 has the same two arms, picked by the source.
    case 16:
        return {(2 * dc < da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc)) + rest, over};
    case 17: return {std::min(sc * da, dc * sa) + rest, over};
    case 18: return {std::max(sc * da, dc * sa) + rest, over};
    // The first arm also keeps the division valid. A source colour equal to its alpha, or a source
    // alpha of 0, always lands there, so neither sa nor 1 - sc / sa is 0 in the second.
    case 19:
        return {(sc * da + dc * sa >= sa * da ? sa * da : dc * sa / (1 - sc / sa)) + rest, over};
    // With dc at most da, a source colour of 0 meets the condition and gives 0, so the division by
    // sc is not reached.
    case 20:
        return {(sc * da + dc * sa <= sa * da ? 0 : sa * (sc * da + dc * sa - sa * da) / sc) + rest, over};
    case 21:
        return {(2 * sc < sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc)) + rest, over};
    // The source picks between darkening and lightening, and dark destinations, up to an eighth of
    // their alpha, get a polynomial instead of the square root. Only the colour uses the replaced
    // alpha; over was computed from the true one.
    case 22: {
        // The operator takes a transparent destination's alpha as one step.
        const double da = d.a > 0 ? d.a : 1e-9;
        double v;
        if (2 * sc < sa)
            v = dc * (sa + (1 - dc / da) * (2 * sc - sa));
        else if (8 * dc <= da)
            v = dc * (sa + (1 - dc / da) * (2 * sc - sa) * (3 - 8 * dc / da));
        else
            v = dc * sa + (std::sqrt(dc / da) * da - dc) * (2 * sc - sa);
        return {v + rest, over};
    }
    case 23: return {sc + dc - 2 * std::min(sc * da, dc * sa), over};
    case 24: return {sc * da + dc * sa - 2 * sc * dc + rest, over};
    case 26: return {(da - dc) * sa + dc * (1 - sa), over};
    case 27: return {(da - dc) * sc + dc * (1 - sa), over};
    // Operator 25, the contrast, ends up here as well, which is why the formula test's list of
    // operators leaves it out.
    default: return d;
    }
}

// Premultiplied sample pairs (colour, alpha) of source and destination.
const std::vector<std::pair<Px, Px>>& samples()
{
    // Every colour is at most its alpha, which the formulas rely on. One pair has a transparent
    // destination and one a transparent source, to reach the arms that avoid dividing by zero.
    static const std::vector<std::pair<Px, Px>> list = {
        {{0.8, 1.0}, {0.3, 1.0}}, {{0.2, 0.6}, {0.5, 0.9}}, {{0.1, 0.3}, {0.05, 0.2}}, {{0.5, 0.5}, {0.0, 0.0}},
        {{0.0, 0.0}, {0.7, 0.8}}, {{0.9, 0.95}, {0.9, 1.0}}, {{0.3, 1.0}, {0.1, 0.5}}, {{0.45, 0.5}, {0.3, 0.4}},
    };
    return list;
}

// Rounds to the nearest step, so 0.5 on 8 bits is 127.5 and becomes 128. Cutting would add almost
// a whole step of input error to the tolerances below.
template <class T>
T toChannel(double v, double mask)
{
    return T(std::lround(v * mask));
}

// The pixel is stored byte for byte in B, G, R, A order and not derived from a colour, so values
// above alpha are possible.
Raster bgra8(unsigned w, unsigned h, Bytes pixel)
{
    Raster r(w, h, RGBA8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            setBytes(r, x, y, pixel);
    return r;
}

Raster bgra16(unsigned w, unsigned h, Words pixel)
{
    Raster r(w, h, RGBA16, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            setWords(r, x, y, pixel);
    return r;
}

// Scrambled bytes made valid premultiplied pixels: colour at most alpha.
void premultiplyBytes(Raster& r)
{
    // Colours are capped, not scaled: (200, 10, 255, 100) becomes (100, 10, 100, 100). That is
    // enough to make the pixel valid and keeps small values as they are.
    for (unsigned y = 0; y < r.height(); ++y)
        for (unsigned x = 0; x < r.width(); ++x) {
            unsigned char* p = pixelAt(r, x, y);
            for (int i = 0; i < 3; ++i)
                p[i] = std::min(p[i], p[3]);
        }
}

class OperatorAgainstFormula : public ::testing::TestWithParam<unsigned> {};

TEST_P(OperatorAgainstFormula, EightAndSixteenBits)
{
    const unsigned op = GetParam();
    for (const auto& [s, d] : samples()) {
        const Px want = reference(op, s, d);
        // Blue carries the sample; green and red carry other values so a
        // channel mix-up shows.
        {
            const std::uint8_t sc = toChannel<std::uint8_t>(s.c, 255), sa = toChannel<std::uint8_t>(s.a, 255);
            const std::uint8_t dc = toChannel<std::uint8_t>(d.c, 255), da = toChannel<std::uint8_t>(d.a, 255);
            // Green is 0 in the source and full in the destination, red the other way round, so
            // blue computed from a wrong channel would miss the expected value for most operators.
            Raster src = bgra8(1, 1, {sc, 0, sa, sa});
            Raster dst = bgra8(1, 1, {dc, da, 0, da});
            RasterUtilities::composite_pre(&dst, &src, op, point_i(0, 0), 1.0);
            const Bytes got = bytesAt(dst, 0, 0);
            // Leaves room for four rounded inputs and for the operators' own integer rounding.
            const double tol = 2.5;
            EXPECT_NEAR(got[0], want.c * 255, tol) << "op " << op << " colour " << s.c << "/" << s.a << " over "
                                                   << d.c << "/" << d.a;
            EXPECT_NEAR(got[3], want.a * 255, tol) << "op " << op << " alpha";
        }
        {
            const std::uint16_t sc = toChannel<std::uint16_t>(s.c, 65535), sa = toChannel<std::uint16_t>(s.a, 65535);
            const std::uint16_t dc = toChannel<std::uint16_t>(d.c, 65535), da = toChannel<std::uint16_t>(d.a, 65535);
            Raster src = bgra16(1, 1, {sc, 0, sa, sa});
            Raster dst = bgra16(1, 1, {dc, da, 0, da});
            RasterUtilities::composite_pre(&dst, &src, op, point_i(0, 0), 1.0);
            const Words got = wordsAt(dst, 0, 0);
            // Three steps of 65535 are far less than one 8-bit step, which is 257, so a result
            // computed in 8 bits would not pass.
            const double tol = 3.0;
            EXPECT_NEAR(got[0], want.c * 65535, tol) << "op " << op << " 16-bit colour " << s.c << "/" << s.a;
            EXPECT_NEAR(got[3], want.a * 65535, tol) << "op " << op << " 16-bit alpha";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllButContrast, OperatorAgainstFormula,
                         ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u,
                                           17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 26u, 27u));

TEST(CompositingOperators, SourceOverInTheOldIntegerArithmetic)
{
    // 100 + ((200 * 127 + 255) >> 8) = 200; alpha 128 + 255 - 128 = 255.
    Raster src = bgra8(1, 1, {100, 100, 100, 128});
    Raster dst = bgra8(1, 1, {200, 200, 200, 255});
    // Adding 255 before the shift keeps full scale whole: (255 * 255 + 255) >> 8 = 255, where the
    // bare shift gives 254. Equality is exact here, so any other rounding of the product shows.
    RasterUtilities::composite_pre(&dst, &src, 3, point_i(0, 0), 1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {200, 200, 200, 255}));
}

TEST(CompositingOperators, ContrastStretchesAboutHalfTheDestinationAlpha)
{
    // Destination alpha 200 (half 100); the source factor is
    // (s - sa/2) * 2 + 255: 401 for s = 200, 101 for s = 50.
    Raster src = bgra8(3, 1, {200, 50, 200, 255});
    Raster dst(3, 1, RGBA8, rgba(0, 0, 0, 0));
    // Red sits at exactly half the alpha, where the distance is 0 and no source factor moves it.
    setBytes(dst, 0, 0, {150, 150, 100, 200});
    setBytes(dst, 1, 0, {10, 150, 100, 200});
    // Blue would come to (150 * 401 >> 8) + 100 = 334 and is held to 200, while green reaches (150
    // * 101 >> 8) + 100 = 159 and needs no limit.
    setBytes(dst, 2, 0, {250, 250, 250, 200});
    RasterUtilities::composite_pre(&dst, &src, 25, point_i(0, 0), 1.0);
    // ((150 - 100) * 401 >> 8) + 100 = 178; (50 * 101 >> 8) + 100 = 119;
    // (-90 * 401 >> 8) + 100 < 0 gives 0; results are held to alpha 200.
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {178, 119, 100, 200}));
    EXPECT_EQ(bytesAt(dst, 1, 0), (Bytes {0, 119, 100, 200}));
    EXPECT_EQ(bytesAt(dst, 2, 0), (Bytes {200, 159, 200, 200}));
}

TEST(CompositingOperators, TransparentSourceUnderDestinationOutKeepsTheDestination)
{
    Raster src = bgra8(1, 1, {0, 0, 0, 0});
    Raster dst = bgra8(1, 1, {255, 128, 7, 255});
    // With a source alpha of 0 the destination is multiplied by one, and no step may be lost doing
    // so: a bare (128 * 255) >> 8 would turn 128 into 127.
    RasterUtilities::composite_pre(&dst, &src, 8, point_i(0, 0), 1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {255, 128, 7, 255}));
}

TEST(CompositingOperators, ColorBurnSurvivesPixelsThatAreNotPremultiplied)
{
    // A zero source channel against a destination colour above its alpha
    // would divide by zero.
    Raster src = bgra8(1, 1, {0, 0, 0, 200});
    Raster dst = bgra8(1, 1, {250, 250, 250, 100});
    // 250 * 200 is above 200 * 100, so the arm that yields 0 without dividing is not taken, and
    // the source channel is 0. Only alpha is compared, 300 - 79 = 221, since the formula gives no
    // colour for such a pixel.
    RasterUtilities::composite_pre(&dst, &src, 20, point_i(0, 0), 1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0)[3], 100 + 200 - ((200 * 100 + 255) >> 8));
}

TEST(CompositingOperators, TableOrderMatchesTheOperatorNumbers)
{
    // The operator carried by AGG's custom-blend pixel format goes through
    // the table; every number must land on the same operator as the direct
    // route.
    for (unsigned op = 0; op < 28; ++op) {
        Raster src(3, 2, RGBA8, rgba(0, 0, 0, 0));
        Raster viaTable(3, 2, RGBA8, rgba(0, 0, 0, 0));
        scramble(src, 7);
        scramble(viaTable, 11);
        premultiplyBytes(src);
        premultiplyBytes(viaTable);
        // Copied before either route draws, so both start from the same destination.
        Raster direct(viaTable);
        // Opacity 200 / 255 stands for the cover of 200 given to blend_from below. Being partial,
        // it checks that both routes apply the cover alike too.
        RasterUtilities::composite_pre(&direct, &src, op, point_i(0, 0), 200.0 / 255.0);

        blend::pixfmt_custom_bgra32_pre dpf(viaTable.buffer(), op);
        // Only read from, so it is given no operator; the one held by dpf decides the blend.
        blend::pixfmt_custom_bgra32_pre spf(src.buffer());
        agg::renderer_base<blend::pixfmt_custom_bgra32_pre> ren(dpf);
        // A null rectangle takes the whole source.
        ren.blend_from(spf, nullptr, 0, 0, 200);
        EXPECT_EQ(pixelBytes(viaTable), pixelBytes(direct)) << "op " << op;
    }
}

TEST(CompositingOperators, NumbersPastTheTableDoNothing)
{
    Raster src = bgra8(2, 2, {1, 2, 3, 255});
    Raster dst = bgra8(2, 2, {9, 8, 7, 255});
    const QByteArray before = pixelBytes(dst);
    RasterUtilities::composite_pre(&dst, &src, 28, point_i(0, 0), 1.0);
    // Past INT_MAX: turned into a signed int this would be -294967296, which passes a test against
    // the upper end alone.
    RasterUtilities::composite_pre(&dst, &src, 4000000000u, point_i(0, 0), bounds_i(0, 0, 2, 2), 1.0);
    RasterUtilities::composite_plain(&dst, &src, 99, point_i(0, 0), 1.0);
    EXPECT_EQ(pixelBytes(dst), before);

    Raster table(1, 1, RGBA8, rgba(0, 0, 0, 0));
    setBytes(table, 0, 0, {9, 8, 7, 255});
    // The table's own entry point is called directly, so its check is tested apart from the one in
    // the raster route.
    blend::comp_op_table_rgba<agg::rgba8, agg::order_bgra>::blend_pix(28, table.pixelData(), 1, 2, 3, 255, 255);
    EXPECT_EQ(bytesAt(table, 0, 0), (Bytes {9, 8, 7, 255}));
    using Table8 = blend::comp_op_table_rgba<agg::rgba8, agg::order_bgra>;
    // The table has one entry past the last operator, and it is null.
    EXPECT_EQ(Table8::g_comp_op_func[28], nullptr);
}

TEST(CompositeOperatorRoute, SourceWithFullOpacityCopies)
{
    Raster src(4, 3, RGBA8, rgba(0, 0, 0, 0));
    // The scrambled colours may lie above their alpha, so the match also shows that operator 1 at
    // full opacity neither clamps nor rounds a channel.
    scramble(src, 3);
    Raster dst(4, 3, RGBA8, rgba(0, 1, 0, 1));
    RasterUtilities::composite_pre(&dst, &src, 1, point_i(0, 0), 1.0);
    EXPECT_EQ(pixelBytes(dst), pixelBytes(src));

    Raster src16(4, 3, RGBA16, rgba(0, 0, 0, 0));
    scramble(src16, 5);
    Raster dst16(4, 3, RGBA16, rgba(1, 1, 0, 1));
    RasterUtilities::composite_pre(&dst16, &src16, 1, point_i(0, 0), 1.0);
    EXPECT_EQ(pixelBytes(dst16), pixelBytes(src16));
}

TEST(CompositeOperatorRoute, HalfOpacityIsCover127)
{
    // Operator src with cover 127: ((d * 128 + 255) >> 8) + ((s * 127 + 255) >> 8).
    Raster src = bgra8(1, 1, {255, 0, 255, 255});
    Raster dst = bgra8(1, 1, {0, 255, 0, 0});
    // Opacity 0.5 gives 127.5, cut to 127, and the destination keeps 255 - 127 = 128. Green exists
    // only in the destination and ends at 128; the other channels come only from the source and
    // end at 127.
    RasterUtilities::composite_pre(&dst, &src, 1, point_i(0, 0), 0.5);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {127, 128, 127, 127}));
}

TEST(CompositeOperatorRoute, OpacityOutsideZeroToOneIsHeld)
{
    Raster src = bgra8(1, 1, {255, 0, 255, 255});
    Raster dst = bgra8(1, 1, {0, 255, 0, 0});
    Raster full(dst), none(dst), nan(dst);
    RasterUtilities::composite_pre(&full, &src, 1, point_i(0, 0), 3.7);
    RasterUtilities::composite_pre(&none, &src, 1, point_i(0, 0), -2.0);
    // NaN is neither above 0 nor below it; it has to count as zero opacity and leave the
    // destination alone.
    RasterUtilities::composite_pre(&nan, &src, 1, point_i(0, 0), std::nan(""));
    EXPECT_EQ(bytesAt(full, 0, 0), (Bytes {255, 0, 255, 255}));
    EXPECT_EQ(bytesAt(none, 0, 0), (Bytes {0, 255, 0, 0}));
    EXPECT_EQ(bytesAt(nan, 0, 0), (Bytes {0, 255, 0, 0}));
}

struct ClipCase {
    bounds_i clip;
    // Pixels count as inside when they lie between both pairs, so x1 > x2 matches none of them.
    int x1, y1, x2, y2; // expected inclusive pixel rectangle; x1 > x2 for none
};
class OperatorClip : public ::testing::TestWithParam<ClipCase> {};
TEST_P(OperatorClip, ClipsToTheOrderedBox)
{
    const ClipCase c = GetParam();
    // The source is opaque and the destination transparent, so alpha alone tells which pixels were
    // drawn.
    Raster src = bgra8(10, 10, {10, 20, 30, 255});
    Raster dst = bgra8(10, 10, {0, 0, 0, 0});
    RasterUtilities::composite_pre(&dst, &src, 1, point_i(0, 0), c.clip, 1.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
            EXPECT_EQ(bytesAt(dst, unsigned(x), unsigned(y))[3], in ? 255 : 0) << x << "," << y;
        }
}

// An empty box and a box outside the raster mean opposite things: the first stands for no clip and
// draws everywhere, the second draws nothing. In the last case INT_MAX - INT_MIN does not fit an
// int, so a width found by plain subtraction would overflow.
INSTANTIATE_TEST_SUITE_P(
    Bounds, OperatorClip,
    ::testing::Values(ClipCase {bounds_i(5, 5, 3, 8), 2, 5, 5, 7},     // x reversed: columns 2..5, rows 5..7
                      ClipCase {bounds_i(0, 0, 0, 0), 0, 0, 9, 9},     // nothing ordered: whole destination
                      ClipCase {bounds_i(), 0, 0, 9, 9},               // the empty bounds: whole destination
                      ClipCase {bounds_i(2, 3, 4, 6), 2, 3, 3, 5},     // x2, y2 exclusive
                      ClipCase {bounds_i(-50, 8, 3, 100), 0, 8, 2, 9}, // held to the destination
                      ClipCase {bounds_i(20, 20, 30, 30), 1, 1, 0, 0}, // disjoint: nothing drawn
                      ClipCase {bounds_i(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0, 0, 9, 9}));

TEST(CompositeOperatorRoute, PlacementClipsToBothExtents)
{
    Raster src(6, 6, RGBA8, rgba(0, 0, 0, 0));
    // Each pixel records its own column in blue and its row in green, so the result tells which
    // source pixel arrived where.
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 6; ++x)
            setBytes(src, x, y, {std::uint8_t(x), std::uint8_t(y), 0, 255});
    Raster dst = bgra8(4, 4, {0, 0, 99, 0});
    // Destination (x, y) receives source (x + 2, y + 3). Source columns 2..5 fill all four
    // columns, but rows 3..5 reach only destination rows 0..2, and row 3 keeps its old value.
    RasterUtilities::composite_pre(&dst, &src, 1, point_i(-2, -3), 1.0);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(bytesAt(dst, x, y), (Bytes {std::uint8_t(x + 2), std::uint8_t(y + 3), 0, 255}));
    EXPECT_EQ(bytesAt(dst, 0, 3), (Bytes {0, 0, 99, 0}));

    // Far placements never reach AGG's int arithmetic.
    const QByteArray before = pixelBytes(dst);
    // Adding the source's size of 6 to INT_MAX or INT_MAX - 2 overflows an int, and so does moving
    // the clip by INT_MIN. The point (4, 0) is the nearest miss, one column past the right edge.
    for (point_i p : {point_i(INT_MAX, 0), point_i(INT_MIN, INT_MIN), point_i(0, INT_MAX - 2), point_i(4, 0)})
        RasterUtilities::composite_pre(&dst, &src, 3, p, bounds_i(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 1.0);
    EXPECT_EQ(pixelBytes(dst), before);
}

TEST(CompositeOperatorRoute, SameRasterWithOffsetReadsBeforeWriting)
{
    Raster r(5, 1, RGBA8, rgba(0, 0, 0, 0));
    for (unsigned x = 0; x < 5; ++x)
        setBytes(r, x, 0, {std::uint8_t(x + 1), 0, 0, 255});
    // Pixels 1, 2, 3, 4, 5 must become 1, 1, 2, 3, 4. Copying from the left without regard to the
    // overlap would carry the first pixel through the whole row.
    RasterUtilities::composite_pre(&r, &r, 1, point_i(1, 0), 1.0);
    EXPECT_EQ(bytesAt(r, 0, 0)[0], 1);
    for (unsigned x = 1; x < 5; ++x)
        EXPECT_EQ(bytesAt(r, x, 0)[0], x) << x;
}

TEST(CompositeOperatorRoute, PlainPremultipliesOnEightBitsOnly)
{
    // A half-transparent pure red (B, G, R, A) = (0, 0, 255, 128) reaches
    // the operator as red 128 with alpha 128.
    Raster src = bgra8(1, 1, {0, 0, 255, 128});
    Raster dst = bgra8(1, 1, {50, 60, 70, 80});
    // Operator 1 replaces the destination, so the result shows the source just as the operator
    // received it.
    RasterUtilities::composite_plain(&dst, &src, 1, point_i(0, 0), 1.0);
    EXPECT_EQ(bytesAt(dst, 0, 0), (Bytes {0, 0, 128, 128}));

    Raster src16 = bgra16(1, 1, {0, 0, 65535, 32768});
    Raster dst16 = bgra16(1, 1, {5, 6, 7, 8});
    RasterUtilities::composite_plain(&dst16, &src16, 1, point_i(0, 0), 1.0);
    // Red stays at full scale above an alpha of 32768: the 16-bit source was not multiplied by its
    // alpha.
    EXPECT_EQ(wordsAt(dst16, 0, 0), (Words {0, 0, 65535, 32768}));
}

TEST(CompositeOperatorRoute, SixteenBitsKeepSixteenBitPrecision)
{
    // 1000, 2001 and 40003 are not multiples of 257, so a trip through 8 bits could not bring them
    // back. The source is opaque, and nothing of the destination's 7s may remain.
    Raster src = bgra16(2, 2, {1000, 2001, 40003, 65535});
    Raster dst = bgra16(2, 2, {7, 7, 7, 65535});
    RasterUtilities::composite_pre(&dst, &src, 3, point_i(0, 0), 1.0);
    EXPECT_EQ(wordsAt(dst, 1, 1), (Words {1000, 2001, 40003, 65535}));

    // Half-covered source over: (d * (65535 - sa') + 65535) >> 16 etc.
    Raster half = bgra16(1, 1, {0, 0, 0, 65535});
    Raster onto = bgra16(1, 1, {65535, 65535, 65535, 65535});
    RasterUtilities::composite_pre(&onto, &half, 3, point_i(0, 0), 0.5);
    // sa' = (65535 * 127 + 255) >> 8 = 32512; 65535 * (65535 - 32512) + 65535 >> 16 = 33023.
    EXPECT_EQ(wordsAt(onto, 0, 0), (Words {33023, 33023, 33023, 65535}));
}

// Unlike composite, which takes an 8-bit source onto a 16-bit destination, the operator route
// converts nothing: both rasters must be four-channel and of one depth, or the call leaves the
// destination as it was.
TEST(CompositeOperatorRoute, MismatchedOrNullRastersChangeNothing)
{
    Raster dst8 = bgra8(3, 3, {1, 2, 3, 4});
    Raster dst16 = bgra16(3, 3, {1, 2, 3, 4});
    Raster src8 = bgra8(3, 3, {200, 200, 200, 255});
    Raster src16 = bgra16(3, 3, {200, 200, 200, 65535});
    Raster grey(3, 3, Gray8, rgba(1, 1, 1, 1));
    Raster rgb(3, 3, RGB8, rgba(1, 1, 1, 1));
    Raster null;
    // Taken once, ahead of all the calls and compared after them, so a single changed byte from
    // any combination is caught.
    const QByteArray b8 = pixelBytes(dst8), b16 = pixelBytes(dst16), bg = pixelBytes(grey), brgb = pixelBytes(rgb);
    for (unsigned op : {1u, 3u, 14u}) {
        RasterUtilities::composite_pre(&dst8, &src16, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&dst16, &src8, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_plain(&dst16, &src8, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&grey, &src8, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&rgb, &src8, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&dst8, &grey, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&dst8, &null, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(&null, &src8, op, point_i(0, 0), 1.0);
        RasterUtilities::composite_pre(nullptr, &src8, op, point_i(0, 0), bounds_i(), 1.0);
        RasterUtilities::composite_plain(&dst8, nullptr, op, point_i(0, 0), 1.0);
    }
    EXPECT_EQ(pixelBytes(dst8), b8);
    EXPECT_EQ(pixelBytes(dst16), b16);
    EXPECT_EQ(pixelBytes(grey), bg);
    EXPECT_EQ(pixelBytes(rgb), brgb);
    EXPECT_TRUE(null.isNull());
}

// Colour dodge computed in the channels' own scale, away from the black and
// white ends where it keeps AGG's form.
TEST(CompositingOperators, ColorDodgeFollowsItsFormulaAcrossPremultipliedInputs)
{
    using Base = blend::comp_op_base<agg::rgba8, agg::order_bgra>;
    double worst = 0.0;
    for (unsigned sa = 2; sa <= 255; sa += 5)
        for (unsigned da = 2; da <= 255; da += 5)
            for (unsigned s = 1; s < sa; ++s)
                for (unsigned d = 1; d < da; d += 3) {
                    const Px want = reference(19, {s / 255.0, sa / 255.0}, {d / 255.0, da / 255.0});
                    // The formula's colour includes the parts outside the shared area, so apply
                    // has to return the finished channel and not just the dodge term.
                    const double got = double(blend::color_dodge_channel::apply<Base>(s, d, sa, da));
                    worst = std::max(worst, std::fabs(got - want.c * 255.0));
                    ASSERT_LE(std::fabs(got - want.c * 255.0), 2.0)
                        << s << "/" << sa << " over " << d << "/" << da;
                }
    EXPECT_LE(worst, 2.0);

    // Through the raster compositor: 129/130 over 1/238 is 75 by the formula.
    Raster src = bgra8(1, 1, {129, 129, 129, 130});
    Raster dst = bgra8(1, 1, {1, 1, 1, 238});
    RasterUtilities::composite_pre(&dst, &src, 19, point_i(0, 0), 1.0);
    EXPECT_NEAR(double(bytesAt(dst, 0, 0)[0]), 75.0, 1.0);
}

} // namespace compositing_operators_test
