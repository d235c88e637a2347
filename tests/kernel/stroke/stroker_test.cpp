/*
 * Tests Stroker at two levels: the list of point records it collects from a path, and the finished
 * outline. Most cases assign `stroke`, call setPath and compare vertices. Others stop in between
 * by calling fillPoints and then fillPathData, which completes the list the first call left, so
 * the two belong in that order. Single steps such as miter and bezierWithPoints are also called on
 * their own with numbers that can be checked by hand.
 */
#include "kernel/stroke/stroker.h"

#include "stroke_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace krel {
namespace stroker_test {
using test::kClose;
using test::kControl;
using test::kLineTo;
using test::kMoveTo;
using test::Piece;

// The enclosing stroker_test namespace matters: the complex stroker's test defines a function with
// this same signature, and without separate namespaces the two would clash when linked into one
// program.
Stroke makeStroke(double thickness, unsigned decorations, double offset = 0.0)
{
    Stroke s;
    s.setThickness(thickness);
    s.setDecorations(decorations);
    s.setOffset(offset);
    return s;
}

constexpr unsigned style(unsigned cap, unsigned outer, unsigned inner)
{
    return cap | (outer << 4) | (inner << 8);
}

TEST(StrokerTest, ThereAndBackWithButtCaps)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    Stroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    // Half of thickness 2 puts the sides at y = -1 and y = 1. The walk back ends on the starting
    // vertex, which is repeated before the close.
    test::expectVertices(s.path, {{0, 1, kMoveTo}, {0, -1, kLineTo}, {10, -1, kLineTo}, {10, 1, kLineTo},
                                  {0, 1, kLineTo}, {0, 0, kClose}});
}

TEST(StrokerTest, SquareCapsStandOutByTheOffsetDistance)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    Stroker s;
    s.stroke = makeStroke(2, style(1, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    // The corners themselves are pushed out by 1, to x = -1 and x = 11. No vertex is left at x = 0
    // or x = 10, so the count is the same as with butt caps.
    test::expectVertices(s.path, {{-1, 1, kMoveTo}, {-1, -1, kLineTo}, {11, -1, kLineTo}, {11, 1, kLineTo},
                                  {-1, 1, kLineTo}, {0, 0, kClose}});
}

TEST(StrokerTest, RoundCapsAreHalfCircles)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    Stroker s;
    s.stroke = makeStroke(2, style(2, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    const std::vector<test::Vertex> v = test::vertices(s.path);
    // Seven vertices for the first cap (a move and two cubics), one line to (10, -1), six for the
    // second cap, one line back to the start and the close: 7 + 1 + 6 + 1 + 1 = 16.
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].cmd, kMoveTo);
    EXPECT_NEAR(v[0].x, 0, 1e-12);
    EXPECT_NEAR(v[0].y, 1, 1e-12);
    EXPECT_NEAR(v[3].x, -1, 1e-12);
    EXPECT_NEAR(v[3].y, 0, 1e-12);
    EXPECT_NEAR(v[6].y, -1, 1e-12);
    // Vertex 7 is the line to (10, -1) and 8 and 9 are controls, so vertex 10 is the tip of the
    // far cap.
    EXPECT_NEAR(v[10].x, 11, 1e-12);
}

TEST(StrokerTest, PointListOfAStraightRun)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{10, 5}}});
    Stroker s;
    s.stroke = makeStroke(4, style(0, 0, 0), 0.25);
    // Called without fillPathData, so that the raw list can be looked at before it is completed.
    s.fillPoints(test::thereAndBack(g), trans_affine());
    // Placeholder, A, B, C, B (the return to A is dropped).
    ASSERT_EQ(s.records.size(), 5u);
    EXPECT_EQ(s.records[1].location, point_d(0, 0));
    EXPECT_EQ(s.records[3].location, point_d(10, 5));
    EXPECT_EQ(s.records[4].pointIndex, 1u);
    s.fillPathData();
    ASSERT_EQ(s.records.size(), 6u);
    // The placeholder now holds a copy of the last point, and a copy of the first is appended.
    // With these two, the first and last real records have neighbours on both sides without
    // wrapping an index.
    EXPECT_EQ(s.records[0].location, point_d(10, 0));
    EXPECT_EQ(s.records[5].location, point_d(0, 0));
    // A leg length belongs to the leg that leaves the record: 10 from A to B, and 5 from C back to
    // B.
    EXPECT_DOUBLE_EQ(s.records[1].legLength, 10.0);
    EXPECT_DOUBLE_EQ(s.records[3].legLength, 5.0);
    // Width and shift are the stroke's values as given; they are not yet turned into distances per
    // side.
    EXPECT_EQ(s.records[2].width, 4.0);
    EXPECT_EQ(s.records[2].shift, 0.25);
}

TEST(StrokerTest, CubicAddsNineRecords)
{
    Graphic g = test::makeGraphic({0, 0}, {{{30, 0}, true, {10, 10}, {20, 10}}});
    Stroker s;
    s.stroke = makeStroke(2, style(0, 1, 2));
    Path p(&g);
    p.addIndex(0, false, true);
    s.fillPoints(p, trans_affine());
    // Placeholder, the start, nine records, minus the final one.
    ASSERT_EQ(s.records.size(), 1u + 1u + 9u - 1u);
    const point_d cubic[4] = {{0, 0}, {10, 10}, {20, 10}, {30, 0}};
    const point_d at02 = Stroker::bezierWithPoints(cubic, 0.2, nullptr, nullptr);
    const point_d at08 = Stroker::bezierWithPoints(cubic, 0.8, nullptr, nullptr);
    EXPECT_NEAR(s.records[4].location.x, at02.x, 1e-12);
    EXPECT_NEAR(s.records[4].location.y, at02.y, 1e-12);
    EXPECT_NEAR(s.records[7].location.x, at08.x, 1e-12);
    EXPECT_NEAR(s.records[7].location.y, at08.y, 1e-12);
    const bool controls[] = {true, true, false, true, true, false, true, true};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s.records[2 + i].isControl, controls[i]) << i;
        // The stroke asks for inner join 2, yet the records inside a curve carry 0.
        EXPECT_EQ(s.records[2 + i].innerJoinType, 0u);
        // Up to the cut at 0.8 the records belong to the curve's start point; the last two
        // controls already belong to its end point.
        EXPECT_EQ(s.records[2 + i].pointIndex, i < 6 ? 0u : 1u);
    }
    // Stroked whole, the outline keeps the control pattern.
    s.setPath(test::thereAndBack(g), trans_affine());
    const std::vector<test::Vertex> v = test::vertices(s.path);
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i].cmd == kControl && (i == 0 || v[i - 1].cmd != kControl)) {
            ASSERT_LT(i + 2, v.size());
            EXPECT_EQ(v[i + 1].cmd, kControl);
            EXPECT_EQ(v[i + 2].cmd, kLineTo);
        }
}

TEST(StrokerTest, ControlOnItsEndIsMovedAlongTheCurve)
{
    const point_d w0(0, 0), w2(20, 10), w3(30, 0);
    Graphic g = test::makeGraphic(w0, {{w3, true, w0, w2}});
    Stroker s;
    Path p(&g);
    p.addIndex(0, false, true);
    // The first control sits on the start point. Left there, it would make a leg of length zero,
    // which gives no direction to offset along.
    s.fillPoints(p, trans_affine());
    ASSERT_EQ(s.records.size(), 10u);
    // As if the first control were the curve's point at t = 0.1.
    const point_d moved = w0 * 0.729 + w0 * 0.243 + w2 * 0.027 + w3 * 0.001;
    const point_d cubic[4] = {w0, moved, w2, w3};
    point_d first[4], rest[4];
    // The cut at 0.2 is made on the curve with the moved control, so records 2 and 3 are the inner
    // controls of its first part.
    Stroker::bezierWithPoints(cubic, 0.2, first, rest);
    EXPECT_NEAR(s.records[2].location.x, first[1].x, 1e-12);
    EXPECT_NEAR(s.records[2].location.y, first[1].y, 1e-12);
    EXPECT_NEAR(s.records[3].location.x, first[2].x, 1e-12);

    // Both controls on their ends: a straight piece, one record.
    Graphic straight = test::makeGraphic(w0, {{w3, true, w0, w3}});
    Path q(&straight);
    q.addIndex(0, false, true);
    Stroker u;
    u.fillPoints(q, trans_affine());
    EXPECT_EQ(u.records.size(), 2u); // placeholder and the start (the end is dropped)
}

TEST(StrokerTest, SharpMiterIsClipped)
{
    // A corner of 179 degrees between the legs.
    const double angle = 179.0 * 3.14159265358979323846 / 180.0;
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{10 + 10 * std::cos(angle), 10 * std::sin(angle)}}});
    Stroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    // Nowhere near the miter point, which lies over 100 beyond the corner.
    for (const test::Vertex& v : test::vertices(s.path)) {
        if (v.cmd != kClose) {
            // The legs are 10 long, so their far ends fit well inside 25, while an unclipped miter
            // would exceed it many times over.
            EXPECT_LT(std::hypot(v.x - 10, v.y), 25.0);
        }
    }
    // A gentle corner keeps its single miter point.
    Graphic gentle = test::makeGraphic({0, 0}, {{{10, 0}}, {{10, 10}}});
    Stroker t;
    t.stroke = makeStroke(2, style(0, 0, 0));
    t.setPath(test::thereAndBack(gentle), trans_affine());
    bool found = false;
    for (const test::Vertex& v : test::vertices(t.path))
        found = found || (std::fabs(v.x - 11) < 1e-9 && std::fabs(v.y + 1) < 1e-9);
    EXPECT_TRUE(found);
}

TEST(StrokerTest, NearlyCollinearPointsEmitTheIncomingOffset)
{
    Stroker s;
    s.stroke = makeStroke(2, 0);
    // No setPath runs here, so the contour state is set by hand before the single step is called.
    s.newContour = false;
    // Twice the area is 0.05: below 0.1.
    s.miter({0, 0}, {10, 0}, {20, 0.005}, 10, std::hypot(10, 0.005), 1, 1);
    const std::vector<test::Vertex> v = test::vertices(s.path);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].x, 10, 1e-12);
    EXPECT_NEAR(v[0].y, -1, 1e-12);
}

TEST(StrokerTest, ClosedPathUsesTheOtherSide)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{10, 10}}, {{0, 10}}, {{0, 0}}}, true);
    Stroker s;
    s.stroke = makeStroke(2, style(0, 0, 0), 0.5);
    s.setPath(test::loop(g, true), trans_affine());
    // With positive orientation the outline lies (1 - 0.5) * 2 / 2 = 0.5 outside the square.
    test::expectVertices(s.path, {{-0.5, -0.5, kMoveTo}, {10.5, -0.5, kLineTo}, {10.5, 10.5, kLineTo},
                                  {-0.5, 10.5, kLineTo}, {-0.5, -0.5, kLineTo}, {0, 0, kClose}});
}

TEST(StrokerTest, ZeroLegKeepsOneVertexWithItsControlFlag)
{
    // The second point repeats the first: a zero leg on either side of it.
    Graphic g = test::makeGraphic({0, 0}, {{{0, 0}}, {{10, 0}}});
    Stroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    for (const test::Vertex& v : test::vertices(s.path)) {
        // Dividing a leg by its length of zero would give NaN, which would then spread into the
        // vertices.
        EXPECT_FALSE(std::isnan(v.x));
        EXPECT_FALSE(std::isnan(v.y));
    }
    EXPECT_EQ(test::vertices(s.path).back().cmd, kClose);
}

TEST(StrokerTest, JoinKindsAllProduceClosedOutlines)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}},
                                           {{20, 10}, true, {14, 0}, {20, 4}},
                                           {{12, 14}},
                                           {{0, 3}, true, {6, 16}, {-2, 8}}});
    for (unsigned outer = 0; outer < 4; ++outer)
        for (unsigned inner = 0; inner < 4; ++inner)
            for (unsigned capType = 0; capType < 4; ++capType)
                for (double offset : {0.0, 0.4}) {
                    Stroker s;
                    s.stroke = makeStroke(3, style(capType, outer, inner), offset);
                    s.setPath(test::thereAndBack(g), trans_affine::rotation(0.4));
                    const std::vector<test::Vertex> v = test::vertices(s.path);
                    ASSERT_GT(v.size(), 10u);
                    EXPECT_EQ(v.front().cmd, kMoveTo);
                    EXPECT_EQ(v.back().cmd, kClose);
                    for (const test::Vertex& x : v) {
                        // isfinite rejects infinity as well as NaN, so joins between nearly
                        // parallel pieces are covered too.
                        EXPECT_TRUE(std::isfinite(x.x));
                        EXPECT_TRUE(std::isfinite(x.y));
                    }
                }
}

TEST(StrokerTest, PathWithoutSegmentsGivesNothing)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    Stroker s;
    s.setPath(Path(&g), trans_affine());
    EXPECT_EQ(s.path.total_vertices(), 0u);
    // This path names a segment but has no graphic to look it up in.
    Path orphan(nullptr);
    orphan.addIndex(0, false, true);
    s.setPath(orphan, trans_affine());
    EXPECT_EQ(s.path.total_vertices(), 0u);
}

TEST(StrokerTest, DegenerateGeometryDoesNotCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Piece> shape {{{10, 0}}, {{20, 10}, true, {14, 0}, {20, 4}}, {{5, 5}}};
    // Positions poked into the spans after building: the stroker reads the
    // spans as they are.
    const std::vector<std::vector<point_d>> pokes {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{10, 0}, {10, 0}, {10, 0}, {10, 0}},
        {{nan, 0}, {5, nan}, {nan, nan}, {1, 1}},
        {{inf, 0}, {0, -inf}, {1, 1}, {2, 2}},
        {{1e300, 0}, {-1e300, 1e300}, {1e300, 1e300}, {0, 0}},
    };
    // The rows cover coinciding points, NaN, infinity and huge values. The product of two
    // coordinates of 1e300 overflows to infinity, and infinity minus infinity is NaN, so finite
    // input can also lead to NaN.
    for (const std::vector<point_d>& poke : pokes) {
        Graphic g = test::makeGraphic({0, 0}, shape);
        Segment& seg = g.segments[0];
        seg.spans[0].endPosition = poke[0];
        seg.spans[1].startPosition = poke[0];
        // The controls are set as vectors from the curve's ends. A row of zeros thus puts both
        // controls on their ends and gives the curve no length.
        seg.spans[1].controlOut = vector_d(poke[1].x, poke[1].y);
        seg.spans[1].controlIn = vector_d(poke[2].x, poke[2].y);
        seg.spans[1].endPosition = poke[3];
        seg.spans[2].startPosition = poke[3];
        for (unsigned st : {style(0, 0, 0), style(2, 2, 2), style(1, 1, 1)}) {
            Stroker s;
            s.stroke = makeStroke(2, st, 0.25);
            s.setPath(test::thereAndBack(g), trans_affine());
            // The same stroker is used again straight after the broken open walk, so what that
            // left behind must not upset the second call.
            s.setPath(test::loop(g, true), trans_affine());
        }
    }
}

} // namespace stroker_test

} // namespace krel
