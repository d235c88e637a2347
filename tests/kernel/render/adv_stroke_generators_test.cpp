/*
 * Tests stroke geometry in two layers. First, adv_math_stroke is called directly for single caps
 * and joins, with the points it writes to an AdvPointList compared to worked coordinates. Then the
 * offset and stroke generators are fed whole paths and drained as vertex commands, which shows how
 * they string those caps and joins into closed outlines. Each vertex carries its own width,
 * measured from the centre line to one side, and for a path running towards +x the side produced
 * first is -y.
 */
#include "kernel/render/adv_math_stroke.h"
#include "kernel/render/adv_vcgen_offset.h"
#include "kernel/render/adv_vcgen_stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace adv_stroke_generators_test {

using namespace krel;

constexpr unsigned M = agg::path_cmd_move_to;
constexpr unsigned L = agg::path_cmd_line_to;
constexpr unsigned EndCcw = agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_ccw; // 0x5F
constexpr unsigned EndCw = agg::path_cmd_end_poly | agg::path_flags_close | agg::path_flags_cw;   // 0x6F

struct Out {
    double x;
    double y;
    unsigned cmd;
};

// Works for either generator, since both offer rewind and vertex. Rewinding at the start makes a
// second call replay the outline. The limit ends the loop for a generator that never stops, with
// limit + 1 entries in the result.
template <class Gen>
std::vector<Out> drain(Gen& gen, std::size_t limit = 100000)
{
    std::vector<Out> out;
    gen.rewind(0);
    for (;;) {
        Out o {0, 0, 0};
        o.cmd = gen.vertex(&o.x, &o.y);
        if (agg::is_stop(o.cmd))
            break;
        out.push_back(o);
        if (out.size() > limit)
            break;
    }
    return out;
}

void expectOut(const std::vector<Out>& got, const std::vector<Out>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, want[i].cmd) << i;
        // An end-of-polygon command has no meaningful coordinates, so only its flags are compared;
        // the zeros beside EndCcw and EndCw in the expected lists are fillers.
        if (agg::is_vertex(want[i].cmd)) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
        }
    }
}

// Builds a vertex of a path; w is the distance from the centre line to the outline, so a stroke of
// w = 2 is 4 wide.
adv_vertex_dist v(double x, double y, float w)
{
    return adv_vertex_dist(x, y, w, agg::path_cmd_line_to);
}

// A point whose equality allows an error of 1e-9, so that whole vectors can be compared with
// EXPECT_EQ although the coordinates are computed.
struct Pt {
    double x;
    double y;
    bool operator==(const Pt& o) const { return std::fabs(x - o.x) < 1e-9 && std::fabs(y - o.y) < 1e-9; }
};

// GoogleTest finds this operator through the namespace of Pt and uses it in failure messages,
// which would otherwise show raw bytes.
std::ostream& operator<<(std::ostream& os, const Pt& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

std::vector<Pt> points(const AdvPointList& l)
{
    std::vector<Pt> out;
    for (unsigned i = 0; i < l.size(); ++i)
        out.push_back(Pt {l[i].x, l[i].y});
    return out;
}

bool allFinite(const AdvPointList& l)
{
    for (unsigned i = 0; i < l.size(); ++i)
        if (!std::isfinite(l[i].x) || !std::isfinite(l[i].y))
            return false;
    return true;
}

// ---- join and cap geometry -------------------------------------------------

TEST(AdvMathStroke, RoundCapOfWidthTenHasNineIntermediatePoints)
{
    adv_math_stroke s;
    s.line_cap(adv_round_cap);
    AdvPointList out;
    s.calc_cap(out, v(0, 0, 10), v(10, 0, 10), 10);
    // The two edge points plus nine between them divide the half turn into ten steps, 18 degrees
    // each on average.
    ASSERT_EQ(out.size(), 11u);
    EXPECT_NEAR(out[0].x, 0, 1e-12);
    EXPECT_NEAR(out[0].y, 10, 1e-12);
    EXPECT_NEAR(out[10].x, 0, 1e-12);
    EXPECT_NEAR(out[10].y, -10, 1e-12);
    // The cap bulges away from the neighbour, on the circle of radius 10.
    for (unsigned i = 1; i < 10; ++i) {
        EXPECT_LT(out[i].x, 0.0) << i;
        EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 10.0, 1e-9) << i;
    }
}

TEST(AdvMathStroke, ButtAndSquareCaps)
{
    adv_math_stroke s;
    AdvPointList out;
    // With no cap chosen the butt cap applies: just the two edge points. The list is reused for
    // the calls below, and each call replaces its contents instead of appending.
    s.calc_cap(out, v(0, 0, 2), v(10, 0, 2), 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{0, 2}, {0, -2}}));
    s.line_cap(adv_square_cap);
    s.calc_cap(out, v(0, 0, 2), v(10, 0, 2), 10);
    // The same edge points pushed out by the width, 2, away from the neighbouring vertex.
    EXPECT_EQ(points(out), (std::vector<Pt> {{-2, 2}, {-2, -2}}));
    s.line_cap(7); // unknown: butt
    s.calc_cap(out, v(0, 0, 2), v(10, 0, 2), 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{0, 2}, {0, -2}}));
}

struct ArcCase {
    float radius;
    unsigned intermediate;
};

class AdvMathStrokeRoundJoin : public ::testing::TestWithParam<ArcCase> {};

TEST_P(AdvMathStrokeRoundJoin, RightAngleIntermediatePoints)
{
    const ArcCase c = GetParam();
    adv_math_stroke s;
    s.line_join(adv_round_join);
    AdvPointList out;
    // (0,0) -> (100,0) -> (100,100) turns outward on the -y side.
    s.calc_join(out, v(0, 0, c.radius), v(100, 0, c.radius), v(100, 100, c.radius), 100, 100);
    // The two extra points are the ends of the arc, one on each edge's offset line: (100, -r) and
    // (100 + r, 0).
    ASSERT_EQ(out.size(), c.intermediate + 2);
    for (unsigned i = 0; i < out.size(); ++i)
        EXPECT_NEAR(std::hypot(out[i].x - 100, out[i].y), c.radius, 1e-6) << i;
    EXPECT_NEAR(out[0].y, -c.radius, 1e-9);
    EXPECT_NEAR(out[out.size() - 1].x, 100 + c.radius, 1e-9);
}

// The quarter turn is split into 5 steps at radius 10 and 12 steps at radius 50. Larger arcs need
// smaller angles to stay as close to the true circle.
INSTANTIATE_TEST_SUITE_P(Radii, AdvMathStrokeRoundJoin, ::testing::Values(ArcCase {10, 4}, ArcCase {50, 11}));

TEST(AdvMathStroke, BadWidthsGiveFiniteBoundedOutput)
{
    const float widths[] = {-3.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 1e30f};
    for (float w : widths) {
        for (int cap = 0; cap < 3; ++cap) {
            adv_math_stroke s;
            s.line_cap(cap);
            AdvPointList out;
            s.calc_cap(out, v(0, 0, w), v(10, 0, w), 10);
            // Caps must be finite for every width in the list, even the infinite one. Joins are
            // held to this only for widths of ordinary size, but their point count is bounded
            // throughout.
            EXPECT_TRUE(allFinite(out)) << w << " cap " << cap;
            EXPECT_LE(out.size(), unsigned(adv_math_stroke::MaxArcPoints + 2));
            // Written as a negation so that NaN, for which w > 0 is false, is taken together with
            // zero and negative widths. These give a round cap no arc at all.
            if (!(w > 0.0f) && cap == adv_round_cap) {
                EXPECT_EQ(out.size(), 2u) << w;
            }
        }
        for (int join = 0; join < 5; ++join) {
            for (int inner = 0; inner < 4; ++inner) {
                adv_math_stroke s;
                s.line_join(join);
                s.inner_join(inner);
                AdvPointList out;
                s.calc_join(out, v(0, 0, w), v(10, 0, w), v(10, 10, w), 10, 10);
                EXPECT_TRUE(allFinite(out) || !std::isfinite(double(w)) || std::fabs(w) > 1e20f)
                    << w << " join " << join << " inner " << inner;
                EXPECT_LE(out.size(), unsigned(2 * adv_math_stroke::MaxArcPoints + 6));
                // Turning to the other side makes the produced side the inner one, so the inner
                // join settings are exercised as well.
                s.calc_join(out, v(0, 0, w), v(10, 0, w), v(10, -10, w), 10, 10);
                EXPECT_LE(out.size(), unsigned(2 * adv_math_stroke::MaxArcPoints + 6));
            }
        }
    }
    // A NaN width collapses onto the centre line.
    adv_math_stroke s;
    AdvPointList out;
    // Only the middle vertex is NaN; its neighbours are ordinary, so the finite result comes from
    // how the join treats its own width.
    s.calc_join(out, v(0, 0, 1), v(10, 0, std::numeric_limits<float>::quiet_NaN()), v(10, 10, 1), 10, 10);
    ASSERT_TRUE(allFinite(out));
    EXPECT_NEAR(out[0].x, 10, 1e-12);
    EXPECT_NEAR(out[0].y, 0, 1e-12);
}

TEST(AdvMathStroke, StraightContinuationGivesOnePoint)
{
    adv_math_stroke s;
    AdvPointList out;
    s.calc_join(out, v(0, 0, 2), v(10, 0, 2), v(20, 0, 2), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{10, -2}}));
}

TEST(AdvMathStroke, ReversalIsCutAtTheMiterLimit)
{
    adv_math_stroke s;
    AdvPointList out;
    const float w = 1.5f;
    // The path turns straight back, so the two offset lines are parallel and a true miter has no
    // tip. The cut lies 4 half-widths past the vertex, at 10 + 4 * 1.5 = 16, on both sides of the
    // line.
    s.calc_join(out, v(0, 0, w), v(10, 0, w), v(0, 0, w), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{10 + 4 * w, -w}, {10 + 4 * w, w}}));
}

TEST(AdvMathStroke, SharpMiterIsCutSquareAtTheLimit)
{
    adv_math_stroke s;
    AdvPointList out;
    // Edges meeting at an interior angle of 10 degrees.
    const double a = 10.0 * 3.14159265358979323846 / 180.0;
    const adv_vertex_dist p0 = v(0, 0, 1);
    const adv_vertex_dist p1 = v(100, 0, 1);
    const adv_vertex_dist p2 = v(100 - 100 * std::cos(a), 100 * std::sin(a), 1);
    // The tip of a full miter is 1 / sin(5 degrees), about 11.47 half-widths, from the vertex.
    // Falling back to a plain bevel would give points only 1 away, which the lower bound of 3
    // rules out.
    s.calc_join(out, p0, p1, p2, 100, 100);
    ASSERT_EQ(out.size(), 2u);
    // Both points lie at about the limit distance from the vertex, not at
    // the tip 11.5 half-widths away.
    for (unsigned i = 0; i < 2; ++i) {
        const double d = std::hypot(out[i].x - 100, out[i].y);
        EXPECT_GT(d, 3.0);
        EXPECT_LT(d, 4.2);
    }
}

TEST(AdvMathStroke, NearStraightRoundAndBevelJoinsGiveOnePoint)
{
    for (int join : {adv_round_join, adv_bevel_join}) {
        adv_math_stroke s;
        s.line_join(join);
        AdvPointList out;
        const double a = 4.0 * 3.14159265358979323846 / 180.0; // below about 5.06 degrees
        s.calc_join(out, v(0, 0, 1), v(10, 0, 1), v(10 + 10 * std::cos(a), 10 * std::sin(a), 1), 10, 10);
        EXPECT_EQ(out.size(), 1u) << join;
        // The turn of 4 degrees above is flat enough to share one point between both edges; at 8
        // degrees the edges need their own points again.
        const double b = 8.0 * 3.14159265358979323846 / 180.0;
        s.calc_join(out, v(0, 0, 1), v(10, 0, 1), v(10 + 10 * std::cos(b), 10 * std::sin(b), 1), 10, 10);
        EXPECT_GE(out.size(), 2u) << join;
    }
}

TEST(AdvMathStroke, JoinUsesTheMiddleVertexWidth)
{
    adv_math_stroke s;
    AdvPointList out;
    s.calc_join(out, v(0, 0, 2), v(10, 0, 8), v(20, 0, 2), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{10, -8}}));
    // A cap takes the width of its first argument, the end vertex, here 2; the neighbour's 8 only
    // belongs to the point that gives the direction.
    s.calc_cap(out, v(0, 0, 2), v(10, 0, 8), 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{0, 2}, {0, -2}}));
    // A negative width offsets to the other side; zero collapses.
    s.calc_join(out, v(0, 0, 2), v(10, 0, -3), v(20, 0, 2), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{10, 3}}));
    s.calc_join(out, v(0, 0, 2), v(10, 0, 0), v(20, 0, 2), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{10, 0}}));
}

TEST(AdvMathStroke, InnerBevelChamfersOneHalfWidthBack)
{
    adv_math_stroke s;
    s.inner_join(adv_inner_bevel);
    AdvPointList out;
    s.calc_join(out, v(0, 0, 1), v(10, 0, 1), v(10, -10, 1), 10, 10);
    // The offset lines y = -1 and x = 9 meet at (9, -1). The chamfer leaves each line one
    // half-width before that corner, at (9 - 1, -1) and (9, -1 - 1).
    EXPECT_EQ(points(out), (std::vector<Pt> {{8, -1}, {9, -2}}));
    // Inner miter instead meets at the corner.
    s.inner_join(adv_inner_miter);
    s.calc_join(out, v(0, 0, 1), v(10, 0, 1), v(10, -10, 1), 10, 10);
    EXPECT_EQ(points(out), (std::vector<Pt> {{9, -1}}));
}

TEST(AdvMathStroke, InnerJagAndRoundOnShortEdges)
{
    // Edges shorter than the offset: the inner corner passes the vertex.
    adv_math_stroke s;
    AdvPointList out;
    s.inner_join(adv_inner_jag);
    // With an offset of 5 the lines y = -5 and x = -3 meet at (-3, -5), far beyond edges that are
    // only 2 long. The jag avoids that corner by going from one offset point to the vertex (2, 0)
    // and out to the other.
    s.calc_join(out, v(0, 0, 5), v(2, 0, 5), v(2, -2, 5), 2, 2);
    EXPECT_EQ(points(out), (std::vector<Pt> {{2, -5}, {2, 0}, {-3, 0}}));
    s.inner_join(adv_inner_round);
    s.calc_join(out, v(0, 0, 5), v(2, 0, 5), v(2, -2, 5), 2, 2);
    // The round form has the jag's three places too, but visits the vertex twice, with an arc
    // between the visits: offset point, vertex, arc, vertex, offset point.
    ASSERT_GE(out.size(), 6u);
    EXPECT_NEAR(out[0].x, 2, 1e-12);
    EXPECT_NEAR(out[1].y, 0, 1e-12);
    EXPECT_NEAR(out[out.size() - 2].x, 2, 1e-12);
    EXPECT_NEAR(out[out.size() - 1].x, -3, 1e-12);
}

// ---- offset generator ------------------------------------------------------

void feed(adv_vcgen_offset& gen, const std::vector<agg::point_base<double>>& pts, float w)
{
    // Sends the points as one path: the first is a move-to and the rest are line-tos, all with the
    // same width.
    for (std::size_t i = 0; i < pts.size(); ++i)
        gen.add_vertex(pts[i].x, pts[i].y, w, 0.0f, i == 0 ? M : L);
}

TEST(AdvVcgenOffset, SquareGrowsWithMiterJoin)
{
    adv_vcgen_offset gen;
    gen.stroker.line_join(adv_miter_join);
    feed(gen, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2.0f);
    // The outline lies to the -y side of an edge running towards +x, so this order of corners puts
    // it outside the square.
    expectOut(drain(gen), {{-2, -2, M}, {12, -2, L}, {12, 12, L}, {-2, 12, L}, {0, 0, EndCcw}});
}

TEST(AdvVcgenOffset, ReversedSquareShrinksWithInnerMiter)
{
    adv_vcgen_offset gen;
    feed(gen, {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, 2.0f);
    // The opposite order puts the offset on the inner side, moving each edge in by 2. The end
    // command carries the same counter-clockwise flag as the grown square's.
    expectOut(drain(gen), {{2, 8, M}, {8, 8, L}, {8, 2, L}, {2, 2, L}, {0, 0, EndCcw}});
}

TEST(AdvVcgenOffset, ClosingVertexMakesNoDifference)
{
    adv_vcgen_offset a;
    adv_vcgen_offset b;
    feed(a, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0f);
    // The repeated first point would make an edge of length 0 with no direction, so it has to be
    // merged with the first vertex before any join is computed.
    feed(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1.0f);
    b.add_vertex(0, 0, agg::path_cmd_end_poly | agg::path_flags_close);
    const std::vector<Out> x = drain(a);
    expectOut(drain(b), x);
}

TEST(AdvVcgenOffset, ForwardAndBackIsATwoSidedStrokeWithCaps)
{
    adv_vcgen_offset gen;
    gen.stroker.line_cap(adv_square_cap);
    // The last point falls on the first and is merged, leaving A, B, C, B as a ring. At A and at C
    // the neighbours on both sides are the same point, which is what makes them ends with caps
    // rather than joins.
    feed(gen, {{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0}}, 1.0f);
    // A and C get caps, both B straight joins.
    expectOut(drain(gen), {{-1, 1, M}, {-1, -1, L}, {10, -1, L}, {21, -1, L}, {21, 1, L}, {10, 1, L},
                           {0, 0, EndCcw}});
}

TEST(AdvVcgenOffset, TwoVerticesGiveTheSegmentOutline)
{
    adv_vcgen_offset gen;
    feed(gen, {{0, 0}, {10, 0}}, 2.0f);
    // Each vertex has the other as both its neighbours, so the ring is just two butt caps joined
    // by the long sides.
    expectOut(drain(gen), {{0, 2, M}, {0, -2, L}, {10, -2, L}, {10, 2, L}, {0, 0, EndCcw}});
}

TEST(AdvVcgenOffset, TooFewVerticesStopAtOnce)
{
    adv_vcgen_offset gen;
    EXPECT_TRUE(drain(gen).empty());
    gen.add_vertex(3, 4, M);
    EXPECT_TRUE(drain(gen).empty());
    // Coincident vertices collapse into one.
    gen.add_vertex(3, 4 + 1e-15, L);
    gen.add_vertex(3, 4, L);
    EXPECT_TRUE(drain(gen).empty());
    // Stop stays until the next rewind; rewinding again replays.
    gen.remove_all();
    feed(gen, {{0, 0}, {10, 0}}, 1.0f);
    const std::vector<Out> first = drain(gen);
    double x = 0;
    double y = 0;
    EXPECT_EQ(gen.vertex(&x, &y), unsigned(agg::path_cmd_stop));
    expectOut(drain(gen), first);
}

TEST(AdvVcgenOffset, CloseVerticesAreDropped)
{
    adv_vcgen_offset gen;
    // The third point is 1e-15 from the second. The result has to equal that of the plain square,
    // with one corner there and not two.
    feed(gen, {{0, 0}, {10, 0}, {10, 1e-15}, {10, 10}, {0, 10}}, 2.0f);
    gen.stroker.line_join(adv_miter_join);
    expectOut(drain(gen), {{-2, -2, M}, {12, -2, L}, {12, 12, L}, {-2, 12, L}, {0, 0, EndCcw}});
}

TEST(AdvVcgenOffset, GrowingWidthsGrowTheContour)
{
    adv_vcgen_offset gen;
    gen.add_vertex(0, 0, 1.0f, 0.0f, M);
    gen.add_vertex(10, 0, 2.0f, 0.0f, L);
    gen.add_vertex(10, 10, 3.0f, 0.0f, L);
    gen.add_vertex(0, 10, 4.0f, 0.0f, L);
    // Each corner is moved by its own vertex's width on both axes: (10, 0) with 2 goes to (12, -2)
    // and (0, 10) with 4 goes to (-4, 14). The sides between them therefore slant.
    expectOut(drain(gen), {{-1, -1, M}, {12, -2, L}, {13, 13, L}, {-4, 14, L}, {0, 0, EndCcw}});
}

// ---- stroke generator ------------------------------------------------------

TEST(AdvVcgenStroke, OpenPolylineIsCapJoinCapJoin)
{
    // An open path gives a single ring: out along one side, round the end cap and back along the
    // other, where the same corner becomes an inner join at (9, 1).
    adv_vcgen_stroke gen;
    gen.add_vertex(0, 0, 1.0f, M);
    gen.add_vertex(10, 0, 1.0f, L);
    gen.add_vertex(10, 10, 1.0f, L);
    // cap at (0,0), outer join at (10,0), cap at (10,10), inner join back.
    expectOut(drain(gen), {{0, 1, M}, {0, -1, L}, {11, -1, L}, {11, 10, L}, {9, 10, L}, {9, 1, L},
                           {0, 0, EndCw}});
}

TEST(AdvVcgenStroke, ClosedPolygonGivesTwoRings)
{
    adv_vcgen_stroke gen;
    gen.add_vertex(0, 0, 1.0f, M);
    gen.add_vertex(10, 0, 1.0f, L);
    gen.add_vertex(10, 10, 1.0f, L);
    gen.add_vertex(0, 10, 1.0f, L);
    // The close flag on this command is what turns the path into a polygon; without it the result
    // would be one ring with caps. It uses the overload without a width, as it adds no point.
    gen.add_vertex(0, 0, agg::path_cmd_end_poly | agg::path_flags_close);
    // The outer ring follows the input order and ends counter-clockwise. The inner ring walks the
    // vertices backwards from the last one, (0, 10), which gives (1, 9) first, and ends clockwise,
    // so the two enclose the band between them.
    expectOut(drain(gen), {{-1, -1, M}, {11, -1, L}, {11, 11, L}, {-1, 11, L}, {0, 0, EndCcw},
                           {1, 9, M}, {9, 9, L}, {9, 1, L}, {1, 1, L}, {0, 0, EndCw}});
}

TEST(AdvVcgenStroke, OneVertexStopsAndRemoveAllReuses)
{
    adv_vcgen_stroke gen;
    gen.add_vertex(1, 1, M);
    EXPECT_TRUE(drain(gen).empty());
    // The single vertex must be gone before the next path is added, or it would become part of the
    // outline expected below.
    gen.remove_all();
    gen.add_vertex(0, 0, 2.0f, M);
    gen.add_vertex(10, 0, 2.0f, L);
    // The same four points as the offset generator gives for two vertices, but the ring of an open
    // stroke is flagged clockwise.
    expectOut(drain(gen), {{0, 2, M}, {0, -2, L}, {10, -2, L}, {10, 2, L}, {0, 0, EndCw}});
}

} // namespace adv_stroke_generators_test
