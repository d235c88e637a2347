/*
 * Tests the dash generator and the curve flatteners by draining them into vectors of vertices and
 * comparing those with hand-worked lists, bounds or AGG's own output. The dash generator is fed a
 * path and a pattern, then rewound and read until it returns stop; its pattern phase can carry
 * over from one path to the next. The flatteners take a whole curve in init and also report a
 * position t from 0 to 1 for each point. Much of the input is degenerate, such as zero, NaN,
 * infinite or huge values, where the main demand is that reading ends.
 */
#include "kernel/render/adv_curves.h"
#include "kernel/render/adv_vcgen_dash.h"

#include <agg_curves.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace adv_dash_curves_test {

using namespace krel;

constexpr unsigned M = agg::path_cmd_move_to;
constexpr unsigned L = agg::path_cmd_line_to;

struct Out {
    double x;
    double y;
    unsigned cmd;
};

// Rewinds first, so one generator can be drained repeatedly and replays its path. The stop command
// itself is not stored. The limit turns a generator that never stops into an oversized result,
// which a size check can report, instead of a hang; at most limit + 1 vertices come back.
std::vector<Out> drain(adv_vcgen_dash& gen, std::size_t limit = 10000000)
{
    std::vector<Out> out;
    gen.rewind(0);
    for (;;) {
        Out o {0, 0, 0};
        o.cmd = gen.vertex(&o.x, &o.y);
        if (agg::is_stop(o.cmd) || out.size() > limit)
            break;
        out.push_back(o);
    }
    return out;
}

void expectOut(const std::vector<Out>& got, const std::vector<Out>& want)
{
    // A fatal assertion leaves this function at once, so the loop cannot index past the shorter
    // list. The caller goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, want[i].cmd) << i;
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

struct CurvePoint {
    double x;
    double y;
    float t;
    unsigned cmd;
};

// Unlike drain, this does not rewind: it reads on from where the flattener stands. After init that
// is the first point, but a second reading needs rewind(0) first. There is no limit, so a
// flattener that never stopped would hang the test.
template <class Curve>
std::vector<CurvePoint> drainCurve(Curve& c)
{
    std::vector<CurvePoint> out;
    for (;;) {
        CurvePoint p {0, 0, 0, 0};
        p.cmd = c.vertex(&p.x, &p.y, &p.t);
        if (agg::is_stop(p.cmd))
            break;
        out.push_back(p);
    }
    return out;
}

// ---- dashes ------------------------------------------------------------------

TEST(AdvVcgenDash, OneDashRunsOnAlongTheClosingEdge)
{
    adv_vcgen_dash gen;
    gen.add_dash(4, 4);
    gen.dash_start(0);
    gen.add_vertex(0, 0, M);
    gen.add_vertex(10, 0, L);
    // The path runs to x = 10 and back, 20 units in all. Dashes cover 0..4, 8..12 and 16..20 of
    // that length; the middle one turns the corner at 10 and ends at x = 8 on the way back, so it
    // has three vertices.
    expectOut(drain(gen), {{0, 0, M}, {4, 0, L}, {8, 0, M}, {10, 0, L}, {8, 0, L}, {4, 0, M}, {0, 0, L}});
    // End-of-polygon commands, closing or not, change nothing.
    adv_vcgen_dash closed;
    closed.add_dash(4, 4);
    closed.add_vertex(0, 0, M);
    closed.add_vertex(10, 0, L);
    closed.add_vertex(0, 0, agg::path_cmd_end_poly | agg::path_flags_close);
    adv_vcgen_dash open;
    open.add_dash(4, 4);
    open.add_vertex(0, 0, M);
    open.add_vertex(10, 0, L);
    open.add_vertex(0, 0, agg::path_cmd_end_poly);
    expectOut(drain(closed), drain(open));
    expectOut(drain(open), drain(gen));
}

TEST(AdvVcgenDash, KeepsAtMostSixteenPairs)
{
    adv_vcgen_dash a;
    adv_vcgen_dash b;
    // One pass of the pattern is 1 + 2 + ... + 16 = 136 of dash plus 16 of gap, 152 units, and the
    // path is 1000 units there and back. With a 1000-unit dash after the first pass there would be
    // only 32 + 3 = 35 vertices, which is why the test below asks for more than 40.
    for (int i = 0; i < 16; ++i) {
        a.add_dash(1 + i, 1);
        b.add_dash(1 + i, 1);
    }
    a.add_dash(1000, 1000); // the 17th pair is dropped
    for (adv_vcgen_dash* g : {&a, &b}) {
        g->add_vertex(0, 0, M);
        g->add_vertex(500, 0, L);
    }
    const std::vector<Out> want = drain(b);
    expectOut(drain(a), want);
    // The dropped pair would have made the second pass one long dash.
    ASSERT_GT(want.size(), 40u);
}

TEST(AdvVcgenDash, NegativeStartIsAppliedOnceAndPositiveEveryPath)
{
    adv_vcgen_dash neg;
    neg.add_dash(4, 4);
    // A negative start gives the same first phase as +3 would, but only once; after that the phase
    // is left to run on across remove_all.
    neg.dash_start(-3);
    neg.add_vertex(0, 0, M);
    neg.add_vertex(7, 0, L);
    const std::vector<Out> first = drain(neg);
    // 3 into the first dash: the dash ends at 1.
    ASSERT_GE(first.size(), 2u);
    EXPECT_NEAR(first[1].x, 1, 1e-12);
    // The next path continues from where the last one left off.
    // 14 walked from 3 into the pattern leaves it 1 into the first dash.
    neg.remove_all();
    neg.add_vertex(0, 0, M);
    neg.add_vertex(7, 0, L);
    const std::vector<Out> second = drain(neg);
    ASSERT_GE(second.size(), 2u);
    EXPECT_NEAR(second[1].x, 3, 1e-12);

    adv_vcgen_dash pos;
    pos.add_dash(4, 4);
    pos.dash_start(3);
    // Both rounds must begin 3 into the pattern. Were the phase carried over, the first round's 20
    // units would leave it at 23 mod 8 = 7, inside the gap, and the second round would not end its
    // first dash at 1.
    for (int i = 0; i < 2; ++i) {
        pos.remove_all();
        pos.add_vertex(0, 0, M);
        pos.add_vertex(10, 0, L);
        const std::vector<Out> out = drain(pos);
        ASSERT_GE(out.size(), 2u);
        EXPECT_NEAR(out[1].x, 1, 1e-12) << i;
    }

    // A start set before any dash walks nothing.
    adv_vcgen_dash early;
    early.dash_start(3);
    early.add_dash(4, 4);
    early.add_vertex(0, 0, M);
    early.add_vertex(10, 0, L);
    // A non-negative start is re-applied per path, now with the pattern.
    const std::vector<Out> out = drain(early);
    ASSERT_GE(out.size(), 2u);
    EXPECT_NEAR(out[1].x, 1, 1e-12);
}

TEST(AdvVcgenDash, DegenerateInputStops)
{
    // All source vertices coincide.
    adv_vcgen_dash gen;
    gen.add_dash(4, 4);
    gen.add_vertex(5, 5, M);
    gen.add_vertex(5, 5, L);
    gen.add_vertex(5, 5, L);
    EXPECT_TRUE(drain(gen).empty());
    // No pattern.
    adv_vcgen_dash none;
    none.add_vertex(0, 0, M);
    none.add_vertex(10, 0, L);
    EXPECT_TRUE(drain(none).empty());
}

struct BadPattern {
    double dash;
    double gap;
};

// Patterns along which the generator could walk without getting anywhere.
class AdvVcgenDashBadPattern : public ::testing::TestWithParam<BadPattern> {};

TEST_P(AdvVcgenDashBadPattern, Terminates)
{
    const BadPattern p = GetParam();
    adv_vcgen_dash gen;
    gen.add_dash(p.dash, p.gap);
    // A start other than 0 also sends these patterns through the step that places the start, where
    // the pattern length may be 0, NaN or infinite.
    gen.dash_start(5);
    gen.add_vertex(0, 0, M);
    gen.add_vertex(100, 0, L);
    gen.add_vertex(100, 100, L);
    const std::vector<Out> out = drain(gen);
    // The bound is on vertices, with a little slack over MaxDashes. It says nothing about which
    // vertices come out, since a bad pattern has no right answer.
    EXPECT_LE(out.size(), std::size_t(adv_vcgen_dash::MaxDashes) + 10);
}

// The first three patterns have a total length of 0, so a pass over them makes no progress. The
// 1e-300 pair is positive, but adding it to a double near 100 changes nothing.
INSTANTIATE_TEST_SUITE_P(Patterns, AdvVcgenDashBadPattern,
                         ::testing::Values(BadPattern {0, 0}, BadPattern {-1, 1}, BadPattern {5, -5},
                                           BadPattern {std::numeric_limits<double>::quiet_NaN(), 1},
                                           BadPattern {std::numeric_limits<double>::infinity(), 1},
                                           BadPattern {1e-300, 1e-300}));

TEST(AdvVcgenDash, HugeStartIsReducedNotWalked)
{
    adv_vcgen_dash gen;
    gen.add_dash(1e-9, 1e-9);
    // Walking this start off pair by pair, at 2e-9 a pair, would take about 5e208 steps. Doubles
    // near 1e200 are spaced far wider than the pattern, so the phase is arbitrary; the path holds
    // several pairs, and some dash must appear whatever the phase.
    gen.dash_start(1e200);
    gen.add_vertex(0, 0, M);
    gen.add_vertex(1e-8, 0, L);
    EXPECT_FALSE(drain(gen).empty());
}

TEST(AdvVcgenDash, ShorteningCutsTheEnd)
{
    adv_vcgen_dash gen;
    // The dash is longer than the whole shortened outline, 10 + 7 + about 12.2 for the closing
    // edge, so no gap hides the moved vertex.
    gen.add_dash(100, 1);
    gen.shorten(3);
    gen.add_vertex(0, 0, M);
    gen.add_vertex(10, 0, L);
    gen.add_vertex(10, 10, L);
    const std::vector<Out> out = drain(gen);
    ASSERT_FALSE(out.empty());
    // The last vertex moved 3 back towards (10, 0).
    bool sawShortened = false;
    for (const Out& o : out)
        sawShortened = sawShortened || (std::fabs(o.x - 10) < 1e-9 && std::fabs(o.y - 7) < 1e-9);
    EXPECT_TRUE(sawShortened);
}

// ---- curves ------------------------------------------------------------------

TEST(AdvCurve4Inc, ShortCurveTakesFourSteps)
{
    adv_curve4_inc c;
    // Control polygon legs 2 + 4 + 2 = 8.
    c.init(0, 0, 0, 2, 4, 2, 4, 0);
    // The 800-unit curve in the next test gets 200 steps, one for every 4 units. That rate would
    // give only 2 steps for a length of 8, so this pins the minimum of four.
    const std::vector<CurvePoint> pts = drainCurve(c);
    ASSERT_EQ(pts.size(), 5u);
    const float ts[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(pts[i].t, ts[i]) << i;
        EXPECT_EQ(pts[i].cmd, i == 0 ? M : L);
    }
    // Exact, unlike the comparison in the loop: the last position must be 1 itself and not a sum
    // that came close.
    EXPECT_EQ(pts[4].t, 1.0f);
    // The point at t = 0.5 is the curve's midpoint.
    EXPECT_NEAR(pts[2].x, 2.0, 1e-12);
    // At t = 0.5 the weights are 1, 3, 3, 1 over 8: y = (3 * 2 + 3 * 2) / 8 = 1.5 and x = (3 * 4 +
    // 4) / 8 = 2.
    EXPECT_NEAR(pts[2].y, 1.5, 1e-12);
    EXPECT_NEAR(pts[4].x, 4.0, 1e-12);
    // Rewind replays; a reset flattener stops at once.
    c.rewind(0);
    EXPECT_EQ(drainCurve(c).size(), 5u);
    c.reset();
    EXPECT_TRUE(drainCurve(c).empty());
    adv_curve4_inc fresh;
    fresh.rewind(0);
    EXPECT_TRUE(drainCurve(fresh).empty());
}

TEST(AdvCurve4Inc, LongCurveStepCountIsBounded)
{
    adv_curve4_inc c;
    c.init(0, 0, 400, 0, 400, 0, 800, 0); // length 800: 200 steps
    EXPECT_EQ(drainCurve(c).size(), 201u);
    // The control polygon is about 4e300 long, far beyond any integer step count, so the cap must
    // apply before the count is used.
    c.init(0, 0, 1e300, 0, -1e300, 0, 0, 0);
    EXPECT_EQ(drainCurve(c).size(), std::size_t(adv_curve4_inc::MaxSteps) + 1);
    // A NaN length falls back to the minimum of four steps, five points.
    c.init(0, 0, std::nan(""), 0, 1, 1, 2, 2);
    EXPECT_EQ(drainCurve(c).size(), 5u);
}

TEST(AdvCurve3Inc, PositionsRunFromZeroToOne)
{
    adv_curve3_inc c;
    c.init(0, 0, 50, 100, 100, 0);
    const std::vector<CurvePoint> pts = drainCurve(c);
    ASSERT_GT(pts.size(), 4u);
    EXPECT_EQ(pts.front().t, 0.0f);
    EXPECT_EQ(pts.back().t, 1.0f);
    for (std::size_t i = 1; i < pts.size(); ++i)
        EXPECT_GT(pts[i].t, pts[i - 1].t);
    const std::size_t mid = (pts.size() - 1) / 2;
    // Only an even number of steps puts a point at t = 0.5, where the curve is at (50, 50): y = (2
    // * 100) / 4.
    if ((pts.size() - 1) % 2 == 0) {
        EXPECT_NEAR(pts[mid].x, 50, 1e-9);
        EXPECT_NEAR(pts[mid].y, 50, 1e-9);
    }
}

TEST(AdvCurve4Div, StraightCubicHasNoInnerPoint)
{
    adv_curve4_div c;
    c.init(0, 0, 1, 0, 2, 0, 3, 0);
    const std::vector<CurvePoint> pts = drainCurve(c);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].cmd, M);
    EXPECT_EQ(pts[0].t, 0.0f);
    EXPECT_EQ(pts[1].x, 3.0);
    EXPECT_EQ(pts[1].t, 1.0f);
}

TEST(AdvCurve4Div, PositionsAreTheIndexTimesTheStep)
{
    adv_curve4_div c;
    c.init(0, 0, 0, 100, 100, 100, 100, 0);
    const std::vector<CurvePoint> pts = drainCurve(c);
    ASSERT_GT(pts.size(), 8u);
    EXPECT_EQ(c.point_count(), pts.size());
    // The position comes from the point's index, not from where the subdivision cut the curve. The
    // comparison is exact because it repeats the same float product; the last position is only
    // near 1, as the step is rounded.
    for (std::size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i].t, float(i) * c.position_step()) << i;
    EXPECT_NEAR(pts.back().t, 1.0f, 1e-6f);
    EXPECT_EQ(pts.back().x, 100.0);
    // Points stay near the curve: within the tolerance of the flattening.
    for (const CurvePoint& p : pts) {
        EXPECT_GE(p.y, -1e-9);
        // The curve's top is at t = 0.5, (3 * 100 + 3 * 100) / 8 = 75.
        EXPECT_LE(p.y, 75.0 + 1e-9);
    }
    c.rewind(0);
    EXPECT_EQ(drainCurve(c).size(), pts.size());
    c.reset();
    EXPECT_TRUE(drainCurve(c).empty());
}

TEST(AdvCurveDiv, NonFiniteCurvesGiveTheirEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    adv_curve4_div c4;
    c4.init(0, 0, nan, 1, 1e300, 1, 2, 0);
    EXPECT_EQ(drainCurve(c4).size(), 2u);
    adv_curve3_div c3;
    c3.init(0, 0, std::numeric_limits<double>::infinity(), 1, 2, 0);
    EXPECT_EQ(drainCurve(c3).size(), 2u);
    c3.init(0, 0, 1, 0, 2, 0);
    EXPECT_EQ(drainCurve(c3).size(), 2u);
    // The same flattener that just took an infinite control point must work normally again, so
    // init may leave nothing behind from the curve before.
    c3.init(0, 0, 50, 100, 100, 0);
    EXPECT_GT(drainCurve(c3).size(), 4u);
}

// The subdividing flatteners give AGG's subdivision points bit for bit, at
// the default settings and at other scales, for curves from a fraction of a
// pixel to thousands of pixels (hundreds of points, past any first
// capacity), one flattener reused from curve to curve as the renderer
// reuses its own.
TEST(AdvCurveDiv, GiveAggsSubdivisionPoints)
{
    // A fixed seed repeats the same curves on each run, so the trial number in a failure trace is
    // enough to find the curve again.
    std::mt19937 rng(1219u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    adv_curve4_div ours4;
    adv_curve3_div ours3;
    // Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ here.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        // The exponent runs from -1 to 3, so sizes spread evenly by magnitude from 0.1 to 1000
        // instead of crowding at the large end.
        const double size = std::pow(10.0, 4.0 * std::abs(u(rng)) - 1.0);
        const double scale = trial % 4 == 0 ? 0.25 + 4.0 * std::abs(u(rng)) : 1.0;
        double p[8];
        for (double& v : p)
            v = 500.0 + size * u(rng);
        if (trial % 7 == 0) // now and then straight, or with coinciding ends
            p[2] = p[0], p[3] = p[1];
        if (trial % 11 == 0)
            p[6] = p[0], p[7] = p[1];
        agg::curve4_div agg4;
        agg4.approximation_scale(scale);
        agg4.init(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        // The scale has to be set before init, because init does the subdividing and uses the
        // tolerance derived from it.
        ours4.approximation_scale(scale);
        ours4.init(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        agg::curve3_div agg3;
        agg3.approximation_scale(scale);
        // The quadratic takes the cubic's first control point and its end, skipping p[4] and p[5],
        // so the coinciding points made above reach it as well.
        agg3.init(p[0], p[1], p[2], p[3], p[6], p[7]);
        ours3.approximation_scale(scale);
        ours3.init(p[0], p[1], p[2], p[3], p[6], p[7]);
        const auto compare = [&](auto& theirs, auto& mine) {
            const std::vector<CurvePoint> got = drainCurve(mine);
            std::size_t n = 0;
            double x = 0.0;
            double y = 0.0;
            theirs.rewind(0);
            for (unsigned cmd = theirs.vertex(&x, &y); !agg::is_stop(cmd); cmd = theirs.vertex(&x, &y), ++n) {
                // Guards the index when AGG gives more points than ours; the count after the loop
                // catches the opposite case.
                ASSERT_LT(n, got.size());
                EXPECT_EQ(got[n].cmd, cmd) << n;
                ASSERT_TRUE(same(got[n].x, x) && same(got[n].y, y)) << n << ": " << got[n].x << " " << x;
            }
            EXPECT_EQ(n, got.size());
        };
        compare(agg4, ours4);
        compare(agg3, ours3);
        // A fatal assertion inside the lambda returns only from the lambda, so the test has to be
        // ended here, or the remaining trials would add their failures.
        if (HasFatalFailure())
            return;
    }
}

} // namespace adv_dash_curves_test
