/*
 * Checks gradient fills from the colour table up to finished pixels. The first tests build tables
 * from stops and compare entries with worked values, for 8-bit and 16-bit channels. The next ones
 * call the shape objects directly with integer points and a period d, and check which shared
 * object a gradient's type and overshoot select. One test then joins table, shape and interpolator
 * in a span generator, and the last group renders whole rectangles and reads the buffer back.
 * Tables are kept per thread between uses, so one test works out each table again on a new thread
 * for comparison.
 */
#include "render_fixtures.h"

#include "kernel/render/gradient_span.h"

#include <cstdlib>
#include <random>
#include <thread>

namespace gradient_fill_test {

using namespace krel;
using namespace krel::test;

// The stops sit at the two ends of the range with the midpoint at 0.5, so the Bezier blend is
// symmetric unless a test moves the midpoint. Clearing first keeps the result independent of what
// a new Gradient holds.
Gradient twoStops(const Color& a, const Color& b, Gradient::Interpolation mode = Gradient::LinearInterpolation)
{
    Gradient g;
    g.stops.clear();
    g.stops.push_back({a, 0.0, 0.5});
    g.stops.push_back({b, 1.0, 0.5});
    g.interpolation = mode;
    return g;
}

// Exact in all four channels, because the table tests pin rounding and a tolerance would hide an
// error of one.
bool same(const rgba8& a, const rgba8& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The stroke is switched off so that the pixels near the edges come from the gradient alone. Tests
// that need another placement set fillTransform on the returned graphic, which is used because
// inheriting is already off.
Graphic gradientRectangle(const Gradient& gradient, double w = 100, double h = 10)
{
    Graphic g = rectangle(0, 0, w, h);
    Material m;
    m.setFillGradient(gradient);
    m.setFill(GradientFill);
    m.setStrokeFill(NoFill);
    g.material = m;
    // The graphic's own (zero) fill transform: the default placement.
    g.inheritFillTransform = false;
    return g;
}

TEST(GradientColorTableTest, FourEntriesRunAQuarterAtATime)
{
    // Requests of 0 and 1 are raised to four entries, the same table that a request for 4 gives.
    for (unsigned requested : {0u, 1u, 4u}) {
        const GradientColorTable<rgba8> t(twoStops(rgb(0, 0, 0), rgb(1, 1, 1)), requested, false);
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0].r, 0);
        EXPECT_EQ(t[1].r, 63);  // 255 * 64 / 256, rounded down
        EXPECT_EQ(t[2].r, 127); // 255 * 128 / 256
        // A plain quarter step would give 255 * 192 / 256 = 191 here; the last entry holds the end
        // colour itself, so the table reaches it exactly.
        EXPECT_EQ(t[3].r, 255);
        EXPECT_EQ(t[3].a, 255);
    }
    const GradientColorTable<rgba16> wide(twoStops(rgb(0, 0, 0), rgb(1, 1, 1)), 4, false);
    // The same weights at the wider depth: 65535 * 64 / 256 = 16383.75, rounded down, and half of
    // 65535 is 32767.5, again rounded down.
    EXPECT_EQ(wide[1].g, 16383);
    EXPECT_EQ(wide[2].g, 32767);
    EXPECT_EQ(wide[3].g, 65535);
}

TEST(GradientColorTableTest, EndsAreExactAndFallingChannelsRoundDown)
{
    // Red falls from 255 to 0 while green rises from 51 to 153 and blue from 0 to 255, so one
    // table shows rounding in both directions.
    const GradientColorTable<rgba8> t(twoStops(rgb(1, 0.2, 0), rgb(0, 0.6, 1)), 512, false);
    ASSERT_EQ(t.size(), 512u);
    EXPECT_TRUE(same(t[0], rgba8(255, 51, 0, 255)));
    EXPECT_TRUE(same(t[511], rgba8(0, 153, 255, 255)));
    // Entry 510 is 255/256 of the way: weight floor(510 / 512 * 256 + 0.5).
    EXPECT_EQ(t[510].b, 254);
    // Falling from 255 by 255 * 255 / 256 = 254.004: minus 255, not 254.
    EXPECT_EQ(t[510].r, 0);
    // The weight is 128, so the drop is 127.5 and counts as 128. A rising channel at the same
    // entry also gives 127, since rounding goes downwards whichever way the channel moves.
    EXPECT_EQ(t[256].r, 127); // 255 - 128 exactly
}

TEST(GradientColorTableTest, MiddleStopsLandOnTheirEntryAndCoincidentStopsCutHard)
{
    Gradient g;
    g.stops = {{rgb(0, 0, 0), 0.0, 0.5}, {rgb(1, 0, 0), 0.5, 0.5}, {rgb(0, 0, 1), 1.0, 0.5}};
    g.interpolation = Gradient::LinearInterpolation;
    const GradientColorTable<rgba8> three(g, 512, false);
    // The stop at 0.5 lands on entry 255, the last of the first 256, and shows its colour there
    // without blending.
    EXPECT_TRUE(same(three[255], rgba8(255, 0, 0, 255)));

    g.stops = {{rgb(0, 0, 0), 0.0, 0.5},
               {rgb(1, 0, 0), 0.5, 0.5},
               {rgb(0, 0, 1), 0.5, 0.5},
               {rgb(1, 1, 1), 1.0, 0.5}};
    const GradientColorTable<rgba8> edge(g, 512, false);
    // Entry 254 still belongs to the black to red piece, so it has no blue at all. The next entry
    // is already pure blue: of two stops at one position the later one takes the entry, with no
    // mixed colour between them.
    EXPECT_EQ(edge[254].b, 0);
    EXPECT_GT(edge[254].r, 250);
    EXPECT_TRUE(same(edge[255], rgba8(0, 0, 255, 255)));
    EXPECT_TRUE(same(edge[511], rgba8(255, 255, 255, 255)));
}

TEST(GradientColorTableTest, StopsInsideTheRangeHoldTheEndColours)
{
    Gradient g;
    g.stops = {{rgb(1, 0, 0), 0.25, 0.5}, {rgb(0, 0, 1), 0.75, 0.5}};
    g.interpolation = Gradient::LinearInterpolation;
    const GradientColorTable<rgba8> t(g, 100, false);
    // With 100 entries the stop at 0.25 falls on entry 24 and the one at 0.75 on entry 74. Entries
    // 0 to 24 and 74 to 99 therefore hold the end colours, and blending happens strictly between
    // them.
    for (unsigned i = 0; i < 25; ++i)
        EXPECT_TRUE(same(t[i], rgba8(255, 0, 0, 255))) << i;
    for (unsigned i = 74; i < 100; ++i)
        EXPECT_TRUE(same(t[i], rgba8(0, 0, 255, 255))) << i;
    EXPECT_LT(t[50].r, 255);
    EXPECT_GT(t[50].b, 0);

    // Positions outside 0..1 are clamped.
    g.stops = {{rgb(1, 0, 0), -3.0, 0.5}, {rgb(0, 0, 1), 7.0, 0.5}};
    // After clamping, these stops act as if they stood at 0 and 1, so the first and last of the
    // eight entries are the pure colours.
    const GradientColorTable<rgba8> clamped(g, 8, false);
    EXPECT_TRUE(same(clamped[0], rgba8(255, 0, 0, 255)));
    EXPECT_TRUE(same(clamped[7], rgba8(0, 0, 255, 255)));
}

TEST(GradientColorTableTest, FewerThanTwoStopsFillEveryEntry)
{
    Gradient g;
    g.stops = {{rgb(0.2, 0.4, 1.0, 1.0), 0.3, 0.5}};
    // With a single stop its position of 0.3 plays no part: each entry is the colour itself, 0.2 *
    // 255 = 51 and 0.4 * 255 = 102.
    const GradientColorTable<rgba8> one(g, 512, false);
    for (unsigned i = 0; i < one.size(); ++i)
        ASSERT_TRUE(same(one[i], rgba8(51, 102, 255, 255))) << i;
    g.stops.clear();
    // No stops at all still gives a usable table, filled with transparent black rather than left
    // unset.
    const GradientColorTable<rgba16> none(g, 16, true);
    for (unsigned i = 0; i < none.size(); ++i)
        ASSERT_TRUE(none[i].r == 0 && none[i].g == 0 && none[i].b == 0 && none[i].a == 0) << i;
}

TEST(GradientColorTableTest, BezierBlendEasesAroundTheMidpoint)
{
    const GradientColorTable<rgba8> bezier(twoStops(rgb(0, 0, 0), rgb(1, 1, 1), Gradient::BezierInterpolation), 512,
                                           false);
    const GradientColorTable<rgba8> linear(twoStops(rgb(0, 0, 0), rgb(1, 1, 1)), 512, false);
    EXPECT_EQ(bezier[256].r, 127); // B(0.5) = 0.5
    // The eased curve starts and ends slowly: an eighth of the way along it lags behind the
    // straight blend, and at seven eighths it is ahead of it.
    EXPECT_LT(bezier[64].r, linear[64].r);
    EXPECT_GT(bezier[448].r, linear[448].r);

    // A later midpoint keeps the first colour longer; linear ignores it.
    Gradient late = twoStops(rgb(0, 0, 0), rgb(1, 1, 1), Gradient::BezierInterpolation);
    // The midpoint that shapes a piece is read from the stop that ends it, hence stops[1] and not
    // stops[0].
    late.stops[1].midpoint = 0.8;
    const GradientColorTable<rgba8> lateTable(late, 512, false);
    EXPECT_LT(lateTable[256].r, bezier[256].r);
    late.interpolation = Gradient::LinearInterpolation;
    const GradientColorTable<rgba8> lateLinear(late, 512, false);
    EXPECT_EQ(lateLinear[256].r, linear[256].r);
}

TEST(GradientColorTableTest, MidpointsOutsideTheRangeStayBetweenTheColours)
{
    for (double midpoint : {-3.0, 4.0, 1e9}) {
        Gradient g = twoStops(rgb(0.2, 0.2, 0.2), rgb(0.8, 0.8, 0.8), Gradient::BezierInterpolation);
        g.stops[1].midpoint = midpoint;
        const GradientColorTable<rgba8> t(g, 256, false);
        for (unsigned i = 0; i < t.size(); ++i) {
            // 51 and 204 are 0.2 and 0.8 of 255. A curve that ran past its ends would leave this
            // band, even for a midpoint as far out as 1e9.
            ASSERT_GE(t[i].r, 51) << midpoint << " " << i;
            ASSERT_LE(t[i].r, 204) << midpoint << " " << i;
        }
    }
}

TEST(GradientColorTableTest, PremultiplyFollowsTheFlagInBothDepths)
{
    // Both stops are equal, so blending cannot change the colour and entry 3 shows the effect of
    // the flag alone. Alpha 0.5 becomes 128 in 8 bits and 32768 in 16; premultiplying brings full
    // red down to the same number.
    const Gradient g = twoStops(rgb(1, 0, 0, 0.5), rgb(1, 0, 0, 0.5));
    const GradientColorTable<rgba8> straight(g, 8, false);
    const GradientColorTable<rgba8> pre(g, 8, true);
    EXPECT_TRUE(same(straight[3], rgba8(255, 0, 0, 128)));
    EXPECT_TRUE(same(pre[3], rgba8(128, 0, 0, 128)));
    const GradientColorTable<rgba16> straight16(g, 8, false);
    const GradientColorTable<rgba16> pre16(g, 8, true);
    EXPECT_EQ(straight16[3].r, 65535);
    EXPECT_EQ(pre16[3].r, 32768);
    EXPECT_EQ(pre16[3].a, 32768);
}

TEST(GradientColorTableTest, OversizedRequestsAreCut)
{
    Gradient g = twoStops(rgb(0, 0, 0), rgb(1, 1, 1));
    // The negative step count goes through gradientTableRequest, as a real fill's would, and ends
    // as a table of MaxSize entries. The last one must still be the end colour, so the blend is
    // spread over the reduced size and not cut off.
    g.steps = -1;
    const GradientColorTable<rgba8> t(g, gradientTableRequest(g), false);
    EXPECT_EQ(t.size(), GradientColorTable<rgba8>::MaxSize);
    EXPECT_EQ(t[t.size() - 1].r, 255);
}

// Tables are kept per thread by their stops; one asked for again must be
// the table its own stops give, whatever was asked for in between. A new
// thread keeps nothing yet, so its table is worked out afresh.
TEST(GradientColorTableTest, KeptTablesAreTheTablesTheirStopsGive)
{
    // The fixed seed makes a failing step repeatable. No expected colours are written down: each
    // table is compared with one built from the same gradient, so the values drawn do not matter.
    std::mt19937 rng(20261220);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Gradient> gradients;
    for (int i = 0; i < 6; ++i) {
        Gradient g;
        g.stops.clear();
        // One to four stops, so the single-colour case is mixed in. Positions are drawn
        // independently and may be out of order.
        const int n = 1 + int(rng() % 4);
        for (int k = 0; k < n; ++k)
            g.stops.push_back({Color(unit(rng), unit(rng), unit(rng), 0.0, unit(rng)), unit(rng), unit(rng)});
        g.interpolation = rng() % 2 ? Gradient::LinearInterpolation : Gradient::BezierInterpolation;
        gradients.push_back(g);
    }
    // Two that differ in one channel of one stop, and in the blend only.
    gradients.push_back(gradients[0]);
    // A lookup that left out any part of the stops could return the table of gradients[0] here,
    // and the comparison would show it. The pair further down does the same for the interpolation
    // mode.
    gradients.back().stops[0].color.setRed(gradients[0].stops[0].color.red() * 0.5);
    Gradient eased = twoStops(rgb(1, 0, 0), rgb(0, 0, 1), Gradient::BezierInterpolation);
    eased.stops[1].midpoint = 0.2;
    gradients.push_back(eased);
    eased.interpolation = Gradient::LinearInterpolation;
    gradients.push_back(eased);
    // Mostly one size and mode, so that most tables asked for are kept ones.
    for (int step = 0; step < 200; ++step) {
        const Gradient& g = gradients[rng() % gradients.size()];
        // Of every ten steps eight ask for 512 entries, one for 4 and one for 1000, and each
        // seventh step premultiplies. A kept table must therefore be told apart by size and flag
        // as well as by stops.
        const unsigned size = step % 10 == 9 ? 1000 : step % 10 == 8 ? 4 : 512;
        const bool premultiply = step % 7 == 6;
        const GradientColorTable<rgba8> kept(g, size, premultiply);
        std::vector<rgba8> fresh;
        // The entries are copied out while the thread still runs, since its kept tables belong to
        // it. Joining at once means that fresh is never touched by two threads together.
        std::thread([&] {
            const GradientColorTable<rgba8> t(g, size, premultiply);
            for (unsigned i = 0; i < t.size(); ++i)
                fresh.push_back(t[i]);
        }).join();
        ASSERT_EQ(kept.size(), fresh.size());
        for (unsigned i = 0; i < kept.size(); ++i)
            ASSERT_TRUE(same(kept[i], fresh[i])) << "step " << step << " entry " << i;
    }
}

TEST(GradientShapeTest, ConicSweepsOnceAroundFromTheNegativeXAxis)
{
    const int d = 1600;
    const gradient_conic conic;
    // The result follows the angle from the negative x axis, scaled so that a full turn is d. One
    // unit to the negative y side is about 0.0006 radians, or 0.16 of 1600, which truncates to 0;
    // exactly on the axis, checked below, the turn is complete and gives d.
    EXPECT_EQ(conic.calculate(-1600, -1, d), 0);
    EXPECT_EQ(conic.calculate(0, -1600, d), d / 4);
    EXPECT_EQ(conic.calculate(1600, 0, d), d / 2);
    EXPECT_EQ(conic.calculate(0, 1600, d), 3 * d / 4);
    EXPECT_EQ(conic.calculate(-1600, 0, d), d);
    // Reflect leaves the sweep alone; Repeat only folds d onto 0.
    EXPECT_EQ(GradientSpanFactory::conic_reflect.calculate(-1600, 0, d), d);
    EXPECT_EQ(GradientSpanFactory::conic_repeat.calculate(-1600, 0, d), 0);
    EXPECT_EQ(GradientSpanFactory::conic_repeat.calculate(0, 1600, d), 3 * d / 4);
}

TEST(GradientShapeTest, ShapesAndSpreads)
{
    // d is the length of one run of colours. The padded shapes return plain distances that may lie
    // outside 0..d, while reflect and repeat fold them back.
    const int d = 1600;
    // AGG's table square root is within one.
    EXPECT_NEAR(GradientSpanFactory::radial.calculate(300, 400, d), 500, 1);
    EXPECT_EQ(GradientSpanFactory::radial.calculate(-30, 40, d), 50);
    // Squares beyond 32 bits keep their size instead of wrapping.
    EXPECT_EQ(GradientSpanFactory::radial.calculate(1 << 24, 0, d), 1 << 24);
    // The larger of the two absolute coordinates.
    EXPECT_EQ(GradientSpanFactory::diamond.calculate(-700, 300, d), 700);
    // The product of the absolute coordinates over d: 800 * 400 / 1600 = 200. The next shape takes
    // the root of the product instead, sqrt(900 * 400) = 600.
    EXPECT_EQ(GradientSpanFactory::xy.calculate(-800, 400, d), 200);
    EXPECT_NEAR(GradientSpanFactory::sqrt_xy.calculate(-900, 400, d), 600, 1);
    EXPECT_EQ(GradientSpanFactory::x.calculate(-5000, 7, d), -5000);
    // Reflect folds with a period of 2 * d: 3200 - 2000 = 1200, and -100 mirrors to 100. Repeat
    // uses a period of d: 2000 - 1600 = 400, and -100 + 1600 = 1500, so negative input does not
    // give a negative result.
    EXPECT_EQ(GradientSpanFactory::x_reflect.calculate(2000, 0, d), 1200);
    EXPECT_EQ(GradientSpanFactory::x_reflect.calculate(-100, 0, d), 100);
    EXPECT_EQ(GradientSpanFactory::x_repeat.calculate(2000, 0, d), 400);
    EXPECT_EQ(GradientSpanFactory::x_repeat.calculate(-100, 0, d), 1500);
}

// One row of the selection table. The expected pointer refers to an object owned by the factory
// and is compared by address, so a different object of the same shape would fail.
struct AdapterCase {
    int overshoot;
    int type;
    const gradient_polymorphic_wrapper_base* expected;
};

class GradientAdapterTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(GradientAdapterTest, PicksTheSharedObject)
{
    Gradient g;
    g.overshoot = GetParam().overshoot;
    g.type = GetParam().type;
    EXPECT_EQ(GradientSpanFactory::spanAdapter(g), GetParam().expected);
}

using F = GradientSpanFactory;
// Overshoot 1 reflects and 2 repeats; other values, such as 3 and -1, pad. Types outside 1 to 4
// use the linear shape, negative ones included, and keep the spread they asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, GradientAdapterTest,
    ::testing::Values(AdapterCase {0, 0, &F::x}, AdapterCase {0, 1, &F::radial}, AdapterCase {0, 2, &F::conic},
                      AdapterCase {0, 3, &F::diamond}, AdapterCase {0, 4, &F::sqrt_xy},
                      AdapterCase {0, 5, &F::x}, AdapterCase {0, 6, &F::x}, AdapterCase {0, -2, &F::x},
                      AdapterCase {1, 1, &F::radial_reflect}, AdapterCase {1, 2, &F::conic_reflect},
                      AdapterCase {1, 3, &F::diamond_reflect}, AdapterCase {1, 4, &F::sqrt_xy_reflect},
                      AdapterCase {1, 6, &F::x_reflect}, AdapterCase {2, 0, &F::x_repeat},
                      AdapterCase {2, 1, &F::radial_repeat}, AdapterCase {2, 2, &F::conic_repeat},
                      AdapterCase {2, 3, &F::diamond_repeat}, AdapterCase {2, 4, &F::sqrt_xy_repeat},
                      AdapterCase {2, 5, &F::x_repeat}, AdapterCase {2, -7, &F::x_repeat},
                      AdapterCase {3, 1, &F::radial}, AdapterCase {-1, 2, &F::conic}));

TEST(GradientSpanTest, DitheredPixelsTakeTheirEntryOrTheOneBelow)
{
    Gradient g = twoStops(rgb(0, 0, 0), rgb(1, 1, 1));
    const GradientColorTable<rgba16> plain(g, 512, false, false);
    const GradientColorTable<rgba16> dithered(g, 512, false, true);
    // One unit of gradient space over 400 pixels, starting left of 0.
    const trans_affine toGradient = trans_affine::translation(-20, 0) * trans_affine::scaling(1.0 / 400.0);
    SpanInterpolatorLinear<8> a(gradientInterpolatorMatrix(toGradient));
    SpanInterpolatorLinear<8> b(gradientInterpolatorMatrix(toGradient));
    GradientSpanGenerator<rgba16> exact(a, GradientSpanFactory::x, plain);
    GradientSpanGenerator<rgba16> jittered(b, GradientSpanFactory::x, dithered);
    std::vector<rgba16> want(440);
    std::vector<rgba16> got(440);
    exact.generate(want.data(), -10, 3, 440);
    // The jitter draws from std::rand, so seeding here makes the run repeatable. The checks hold
    // for any sequence that lowers enough pixels, not for one particular sequence.
    std::srand(7);
    jittered.generate(got.data(), -10, 3, 440);
    int lowered = 0;
    for (std::size_t p = 0; p < want.size(); ++p) {
        // Recovers the entry behind the undithered pixel from its red, which rises along the black
        // to white table. If neighbouring entries share a value the first is found, and a step
        // between the two is not counted as lowered.
        unsigned i = 0;
        while (i < plain.size() && plain[i].r != want[p].r)
            ++i;
        ASSERT_LT(i, plain.size());
        const unsigned below = i == 0 ? 0 : i - 1;
        ASSERT_TRUE(got[p].r == plain[i].r || got[p].r == plain[below].r) << p;
        lowered += got[p].r != plain[i].r;
    }
    // Without this bound a generator that ignored dithering would pass, since an unchanged entry
    // is also accepted above.
    EXPECT_GT(lowered, 50);
    // Pixels left of the start never go below entry 0.
    EXPECT_EQ(got[0].r, 0);
}

TEST(GradientFillTest, LinearFillRunsAcrossTheBounds)
{
    Graphic g = gradientRectangle(twoStops(rgb(0, 0, 0), rgb(1, 1, 1)));
    Buffer buf(100, 10);
    GraphicRenderer r;
    r.render(buf.rows, &g, trans_affine(), bounds_d());
    // Index 2 of a pixel is red, 0 is blue and 3 is alpha. The ends are given a little room
    // because a pixel covers a hundredth of the ramp, about 2.5 levels.
    EXPECT_LE(buf.at(0, 5)[2], 2u);
    EXPECT_GE(buf.at(99, 5)[2], 252u);
    for (unsigned x = 1; x < 100; ++x)
        ASSERT_GE(buf.at(x, 5)[2], buf.at(x - 1, 5)[2]) << x;
    EXPECT_EQ(buf.at(50, 0), buf.at(50, 9));
}

TEST(GradientFillTest, TypesOutsideTheShapesRenderLinear)
{
    auto draw = [](int type) {
        Gradient gr = twoStops(rgb(1, 0, 0), rgb(0, 0, 1));
        gr.type = type;
        // Maps the gradient's unit length to the full 40 pixels, with its origin at the left edge
        // halfway down.
        Graphic g = gradientRectangle(gr, 40, 20);
        // The same placement for every type (the default one centres the
        // radial kinds, and negative types with them).
        g.fillTransform = trans_affine::scaling(40) * trans_affine::translation(0, 10);
        Buffer buf(40, 20);
        GraphicRenderer r;
        r.render(buf.rows, &g, trans_affine(), bounds_d());
        return buf.bytes;
    };
    const auto linear = draw(Gradient::Linear);
    EXPECT_EQ(draw(Gradient::AlongStroke), linear);
    EXPECT_EQ(draw(Gradient::AcrossStroke), linear);
    EXPECT_EQ(draw(-4), linear);
    // Shows that the type does reach the renderer; otherwise the equalities above would hold even
    // if it were ignored.
    EXPECT_NE(draw(Gradient::Radial), linear);
}

TEST(GradientFillTest, RadialFillClampsAndRepeats)
{
    Gradient gr = twoStops(rgb(1, 0, 0), rgb(0, 0, 1));
    gr.type = Gradient::Radial;
    // The unit circle is centred on the bounds with half their width.
    Graphic g = gradientRectangle(gr, 40, 40);
    Buffer clamp(40, 40);
    GraphicRenderer r;
    r.render(clamp.rows, &g, trans_affine(), bounds_d());
    EXPECT_GE(clamp.at(20, 20)[2], 240u); // red near the centre
    // The corner is about 28 pixels from the centre and the radius is 20, so the clamped fill
    // shows the last colour there.
    EXPECT_GE(clamp.at(0, 0)[0], 250u);   // blue beyond the radius
    EXPECT_GE(clamp.at(0, 20)[0], 240u);

    gr.overshoot = Gradient::Repeat;
    // The graphic is built again so that its material carries the changed overshoot.
    g = gradientRectangle(gr, 40, 40);
    g.fillTransform = trans_affine::scaling(10) * trans_affine::translation(20, 20);
    g.inheritFillTransform = false;
    Buffer repeat(40, 40);
    r.render(repeat.rows, &g, trans_affine(), bounds_d());
    // Radius 10 repeats: at 11 pixels from the centre red again.
    EXPECT_GE(repeat.at(31, 20)[2], 200u);
    // Just inside the first ring, near its end, the colour is still almost pure blue; two pixels
    // further out it has jumped back to red.
    EXPECT_GE(repeat.at(29, 20)[0], 200u);
}

TEST(GradientFillTest, TableColoursArePreparedAsSolidColoursInEveryTarget)
{
    // A gradient of one translucent colour paints exactly as that solid
    // colour: premultiplied in premultiplied targets, straight otherwise.
    const Color c = rgb(1, 0.3, 0, 0.5);
    Graphic shaded = gradientRectangle(Gradient(c, c), 10, 10);
    Graphic solid = rectangle(0, 0, 10, 10);
    paintFill(solid, c);
    for (unsigned bpc : {1u, 2u}) {
        for (bool pre : {false, true}) {
            Buffer a(10, 10, bpc);
            Buffer b(10, 10, bpc);
            GraphicRenderer r;
            r.setFormat(bpc == 1 ? RGBA8 : RGBA16);
            if (pre) {
                r.render_pre(a.rows, &shaded, trans_affine(), bounds_d());
                r.render_pre(b.rows, &solid, trans_affine(), bounds_d());
            } else {
                r.render(a.rows, &shaded, trans_affine(), bounds_d());
                r.render(b.rows, &solid, trans_affine(), bounds_d());
            }
            // The whole buffers are compared, edges included. The check for a non-zero buffer
            // keeps two blank renderings from counting as a match.
            EXPECT_EQ(a.bytes, b.bytes) << bpc << pre;
            EXPECT_FALSE(a.allZero());
        }
    }
    Buffer pre(10, 10);
    GraphicRenderer r;
    r.render_pre(pre.rows, &shaded, trans_affine(), bounds_d());
    // Worked values, so that both paths cannot be wrong in the same way unnoticed: red is 0.5 *
    // 255 = 127.5, rounded to 128, and green 0.3 * 0.5 * 255 = 38.25, stored as 38.
    EXPECT_EQ(pre.at(5, 5)[2], 128u);
    EXPECT_EQ(pre.at(5, 5)[1], 38u);
    EXPECT_NEAR(double(pre.at(5, 5)[3]), 128.0, 1.0);
}

TEST(GradientFillTest, SingularFillTransformsDrawWithoutFaults)
{
    Gradient gr = twoStops(rgb(1, 0, 0), rgb(0, 0, 1));
    for (int type : {0, 1, 2, 3, 4}) {
        for (int overshoot : {0, 1, 2}) {
            gr.type = type;
            gr.overshoot = overshoot;
            Graphic g = gradientRectangle(gr, 30, 30);
            g.inheritFillTransform = false;
            // Three ways for the inverse to fail: a determinant of 1e-600 that underflows to zero,
            // one that is exactly 1 * 1 - 1 * 1 = 0, and one of 1e600 that overflows a double.
            for (const trans_affine& f : {trans_affine(1e-300, 0, 0, 1e-300, 0, 0), trans_affine(1, 1, 1, 1, 0, 0),
                                         trans_affine(1e300, 0, 0, 1e300, 1e300, 0)}) {
                g.fillTransform = f;
                Buffer buf(30, 30);
                GraphicRenderer r;
                r.render(buf.rows, &g, trans_affine(), bounds_d());
                // No particular colour can be expected from such a placement. Both stops are
                // opaque, though, so whichever entry is picked the middle pixel must be fully
                // covered.
                EXPECT_EQ(buf.alpha(15, 15), 255u);
            }
        }
    }
}

} // namespace gradient_fill_test
