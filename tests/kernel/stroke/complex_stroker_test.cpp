/*
 * Runs ComplexStroker over small hand-built graphics and compares the outline in its `path`, and
 * the records the outline is made from, with values that can be worked out by hand. A typical case
 * builds a graphic, loads its variables if the case depends on them, assigns `stroke`, calls
 * setPath with a walk over one segment and reads the vertices back. Variables and stroke have to
 * be in place before setPath, because the outline is built there. Splitting, round corners and the
 * collinearity test are also called directly, without a path.
 */
#include "kernel/stroke/complex_stroker.h"

#include "stroke_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace krel {
namespace complex_stroker_test {
using test::kClose;
using test::kControl;
using test::kLineTo;
using test::kMoveTo;
using test::Piece;

// `thickness` is the full width: 2 puts the two edges 1 away from the path. With the default
// offset of 0 they lie evenly on both sides.
Stroke makeStroke(double thickness, unsigned decorations, double offset = 0.0)
{
    Stroke s;
    s.setThickness(thickness);
    s.setDecorations(decorations);
    s.setOffset(offset);
    return s;
}

// cap | outer join << 4 | inner join << 8
constexpr unsigned style(unsigned cap, unsigned outer, unsigned inner)
{
    // Each value must stay below 16, or it runs into the next field. For example style(1, 2, 1) is
    // 0x001 | 0x020 | 0x100 = 0x121.
    return cap | (outer << 4) | (inner << 8);
}

// Leaves out the caps, so that index i is the i-th drawn piece of the walk: two lines there and
// back give indices 0 to 3. The pointers lead into `s.records` and must not be used after a call
// that refills the records or after the stroker is gone.
std::vector<const ComplexStroker::ComplexStrokeData*> pieces(const ComplexStroker& s)
{
    std::vector<const ComplexStroker::ComplexStrokeData*> out;
    for (const auto& r : s.records)
        if (!r.isCap)
            out.push_back(&r);
    return out;
}

// Every cubic in the output is two control vertices and an end vertex.
void expectWellFormed(const VertexPath& path)
{
    const std::vector<test::Vertex> v = test::vertices(path);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].cmd == kControl) {
            // Guards the two reads below. A failing ASSERT leaves this helper but not the test
            // that called it.
            ASSERT_LT(i + 2, v.size());
            EXPECT_EQ(v[i + 1].cmd, kControl);
            EXPECT_EQ(v[i + 2].cmd, kLineTo);
            // Together with the loop's own increment this steps over the whole triple, so the
            // second control is not taken for the start of another cubic.
            i += 2;
            continue;
        }
        EXPECT_TRUE(v[i].cmd == kMoveTo || v[i].cmd == kLineTo || v[i].cmd == kClose) << "vertex " << i;
        if (v[i].cmd == kMoveTo) {
            // A contour may begin only at the very start or right after the previous one was
            // closed.
            EXPECT_TRUE(i == 0 || v[i - 1].cmd == kClose);
        }
    }
    // An empty path passes this helper, so tests that expect an outline have to check its size or
    // vertices as well.
    if (!v.empty()) {
        EXPECT_EQ(v.back().cmd, kClose);
    }
}

TEST(ComplexStrokerTest, ThereAndBackWithButtCapsAndMiters)
{
    const double L = 10;
    Graphic g = test::makeGraphic({0, 0}, {{{L, 0}}});
    ComplexStroker s;
    s.loadVariablesFromGraphic(&g);
    s.stroke = makeStroke(2, style(0, 0, 0));
    // The outline starts at the cap on (0, 0), runs out along y = -1, crosses the end cap at x =
    // 10 and comes back along y = 1. The fifth vertex repeats the first before the close.
    s.setPath(test::thereAndBack(g), trans_affine());
    test::expectVertices(s.path, {{0, 1, kMoveTo}, {0, -1, kLineTo}, {L, -1, kLineTo}, {L, 1, kLineTo},
                                  {0, 1, kLineTo}, {0, 0, kClose}});
    // Caps stand at both turning points, the path's first point included.
    ASSERT_EQ(s.records.size(), 4u);
    EXPECT_TRUE(s.records[0].isCap);
    EXPECT_TRUE(s.records[2].isCap);
    EXPECT_TRUE(s.records[3].closesContour);
}

TEST(ComplexStrokerTest, SquareCapsStandOutByHalfTheThickness)
{
    const double L = 10;
    Graphic g = test::makeGraphic({0, 0}, {{{L, 0}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(1, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    // Half of thickness 2 is 1, so the caps reach x = -1 and x = 11. The points at x = 0 and x =
    // 10, where cap and side meet, are emitted too.
    test::expectVertices(s.path, {{0, 1, kMoveTo}, {-1, 1, kLineTo}, {-1, -1, kLineTo}, {0, -1, kLineTo},
                                  {L, -1, kLineTo}, {L + 1, -1, kLineTo}, {L + 1, 1, kLineTo}, {L, 1, kLineTo},
                                  {0, 1, kLineTo}, {0, 0, kClose}});
}

TEST(ComplexStrokerTest, RoundCapsAreHalfCircles)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(2, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    expectWellFormed(s.path);
    const std::vector<test::Vertex> v = test::vertices(s.path);
    // Starts at (0, 1), reaches (-1, 0) after a quarter, then (0, -1).
    ASSERT_GE(v.size(), 7u);
    // Vertex 0 is the move, 1 and 2 are controls and 3 ends the first quarter; 4 to 6 repeat that
    // for the second quarter.
    EXPECT_NEAR(v[3].x, -1, 1e-12);
    EXPECT_NEAR(v[3].y, 0, 1e-12);
    // A quarter circle of radius 1 is drawn as a cubic whose controls lie 4/3 * (sqrt(2) - 1),
    // about 0.5523, along the tangents.
    EXPECT_NEAR(v[1].x, -0.5522847498307935, 1e-12);
    EXPECT_NEAR(v[1].y, 1, 1e-12);
    EXPECT_NEAR(v[6].x, 0, 1e-12);
    EXPECT_NEAR(v[6].y, -1, 1e-12);
}

TEST(ComplexStrokerTest, OffsetMovesOnlyTheReturnSideOfAnOpenPath)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0), 0.5);
    s.setPath(test::thereAndBack(g), trans_affine());
    // The return side lies at (1 + 0.5) * 2 / 2 = 1.5, while the outward side keeps its plain half
    // thickness of 1. The butt caps simply span the uneven width from -1 to 1.5.
    test::expectVertices(s.path, {{0, 1.5, kMoveTo}, {0, -1, kLineTo}, {10, -1, kLineTo}, {10, 1.5, kLineTo},
                                  {0, 1.5, kLineTo}, {0, 0, kClose}});
}

TEST(ComplexStrokerTest, ClosedPathSideFollowsItsOrientation)
{
    // The closed segment ends on its first point index, so the square has four points and no caps
    // are expected.
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{10, 10}}, {{0, 10}}, {{0, 0}}}, true);
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0), 0.5);
    // Positive orientation: side -1, distance (1 - 0.5) * 2 / 2.
    s.setPath(test::loop(g, true), trans_affine());
    test::expectVertices(s.path, {{-0.5, -0.5, kMoveTo}, {10.5, -0.5, kLineTo}, {10.5, 10.5, kLineTo},
                                  {-0.5, 10.5, kLineTo}, {-0.5, -0.5, kLineTo}, {0, 0, kClose}});
    // Only the orientation flag differs; the segment is walked in the same direction. The distance
    // becomes (1 + 0.5) * 2 / 2 = 1.5. The second setPath replaces the first outline instead of
    // adding to it.
    s.setPath(test::loop(g, false), trans_affine());
    test::expectVertices(s.path, {{-1.5, -1.5, kMoveTo}, {11.5, -1.5, kLineTo}, {11.5, 11.5, kLineTo},
                                  {-1.5, 11.5, kLineTo}, {-1.5, -1.5, kLineTo}, {0, 0, kClose}});
}

TEST(ComplexStrokerTest, StraightContinuationEmitsOnlyTheSharedPoint)
{
    Graphic g = test::makeGraphic({0, 0}, {{{5, 0}}, {{10, 0}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    // The shared point gives one vertex per side, (5, -1) on the way out and (5, 1) on the way
    // back, although the style asks for miters.
    test::expectVertices(s.path, {{0, 1, kMoveTo}, {0, -1, kLineTo}, {5, -1, kLineTo}, {10, -1, kLineTo},
                                  {10, 1, kLineTo}, {5, 1, kLineTo}, {0, 1, kLineTo}, {0, 0, kClose}});
}

double maxX(const VertexPath& path)
{
    double m = -std::numeric_limits<double>::infinity();
    // The close command carries no position of its own, so its coordinates must not take part.
    // Without any other vertex the result is minus infinity.
    for (const test::Vertex& v : test::vertices(path))
        if (v.cmd != kClose)
            m = std::max(m, v.x);
    return m;
}

TEST(ComplexStrokerTest, MiterBeyondTheLimitIsNotEmitted)
{
    // A sharp turn at (10, 0): the outer miter point lies about 20 from the
    // next piece's offset start.
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{0, 1}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.stroke.setMiterLimit(20);
    s.setPath(test::thereAndBack(g), trans_affine());
    // The line y = -1 meets the offset of the second leg near (30.05, -1), so a miter that is
    // emitted shows up as an x above 29.
    EXPECT_GT(maxX(s.path), 29.0);
    expectWellFormed(s.path);

    // The limit is applied while the outline is built, so the path has to be set again after
    // changing it.
    s.stroke.setMiterLimit(5);
    s.setPath(test::thereAndBack(g), trans_affine());
    // Without the miter point the farthest vertex is the start of the next offset piece, at x of
    // about 10.0995.
    EXPECT_LT(maxX(s.path), 10.2);
    // The bevel still reaches the next piece's offset start.
    bool found = false;
    // The second leg runs along (-10, 1), of length sqrt(101). Its offset start is therefore (10 +
    // 1 / sqrt(101), 10 / sqrt(101)).
    for (const test::Vertex& v : test::vertices(s.path))
        found = found || (std::fabs(v.x - 10.0995037) < 1e-6 && std::fabs(v.y - 0.9950372) < 1e-6);
    EXPECT_TRUE(found);
}

TEST(ComplexStrokerTest, InnerCornersAreTrimmedWhereTheOffsetsCross)
{
    // An L walked there and back: on the way back the corner is inner and
    // the two offset pieces are cut at their crossing (9, 1).
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{10, 10}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    expectWellFormed(s.path);
    const std::vector<test::Vertex> v = test::vertices(s.path);
    bool innerCorner = false, outerCorner = false;
    for (const test::Vertex& x : v) {
        // On the way back the offsets lie on x = 9 and y = 1, which cross at (9, 1). On the way
        // out they lie on y = -1 and x = 11, which gives the outer miter (11, -1).
        innerCorner = innerCorner || (std::fabs(x.x - 9) < 1e-6 && std::fabs(x.y - 1) < 1e-6);
        outerCorner = outerCorner || (std::fabs(x.x - 11) < 1e-9 && std::fabs(x.y + 1) < 1e-9);
    }
    EXPECT_TRUE(innerCorner);
    EXPECT_TRUE(outerCorner);
}

TEST(ComplexStrokerTest, JoinStylesKeepTheOutlineWellFormed)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}},
                                           {{20, 10}, true, {14, 0}, {20, 4}},
                                           {{12, 14}},
                                           {{0, 3}, true, {6, 16}, {-2, 8}}});
    for (unsigned outer = 0; outer < 4; ++outer) {
        for (unsigned inner = 0; inner < 4; ++inner) {
            for (unsigned capType = 0; capType < 4; ++capType) {
                // A fresh stroker for each of the 64 combinations keeps state from one style out
                // of the next.
                ComplexStroker s;
                s.stroke = makeStroke(3, style(capType, outer, inner), 0.3);
                // The rotation turns the first line off the x axis, so the joins are met at
                // general angles.
                s.setPath(test::thereAndBack(g), trans_affine::rotation(0.3));
                // Failures inside expectWellFormed report that helper's lines; the trace adds
                // which combination was being stroked.
                SCOPED_TRACE(testing::Message() << "cap " << capType << " outer " << outer << " inner " << inner);
                expectWellFormed(s.path);
                EXPECT_GT(s.path.total_vertices(), 8u);
            }
        }
    }
}

TEST(ComplexStrokerTest, CubicsAreSplitWhereXOrYTurns)
{
    ComplexStroker s;
    // Monotonic in both axes: one split, at 0.5.
    s.subdivideToPathData({0, 0}, {10, 1}, {20, 3}, {30, 6}, 0, 1, 0, false);
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_EQ(s.records[0].startParameter, 0.0);
    EXPECT_EQ(s.records[0].endParameter, 0.5);
    EXPECT_EQ(s.records[1].startParameter, 0.5);
    EXPECT_EQ(s.records[1].endParameter, 1.0);
    // Compared exactly, not within a tolerance: neighbouring pieces have to share the same point,
    // or the outline would show a gap.
    EXPECT_EQ(s.records[0].source[3], s.records[1].source[0]);

    // An S in y: turns near 0.211 and 0.789, none in (0.25, 0.75), so 0.5
    // joins them.
    ComplexStroker t;
    t.subdivideToPathData({0, 0}, {10, 10}, {20, -10}, {30, 0}, 0, 1, 0, false);
    ASSERT_EQ(t.records.size(), 4u);
    // The slope in y is proportional to 60t^2 - 60t + 10, whose roots are (30 - sqrt(300)) / 60
    // and (30 + sqrt(300)) / 60.
    EXPECT_NEAR(t.records[0].endParameter, (30 - std::sqrt(300.0)) / 60, 1e-12);
    EXPECT_EQ(t.records[1].endParameter, 0.5);
    EXPECT_NEAR(t.records[2].endParameter, (30 + std::sqrt(300.0)) / 60, 1e-12);
    for (const auto& r : t.records) {
        EXPECT_TRUE(r.isCurve);
        // The pieces clearly have an extent, so a length of 0 on a curve record must not be read
        // as a degenerate piece.
        EXPECT_EQ(r.length, 0.0);
    }
    // The pieces trace the original curve.
    const point_d original[4] = {{0, 0}, {10, 10}, {20, -10}, {30, 0}};
    // With null for both halves just the point is returned, here (15, 0). Record 2 has to start
    // there, since record 1 ends at parameter 0.5.
    const point_d mid = ComplexStroker::bezierWithPoints(original, 0.5, nullptr, nullptr);
    EXPECT_NEAR(t.records[2].source[0].x, mid.x, 1e-12);
    EXPECT_NEAR(t.records[2].source[0].y, mid.y, 1e-12);
}

TEST(ComplexStrokerTest, VariableThicknessIsInterpolatedAlongSplitCubics)
{
    Graphic g = test::makeGraphic({0, 0}, {{{30, 0}, true, {10, 10}, {20, 10}}});
    DoubleVariable* thickness = g.createVariable<double>("thickness", PointComponent, 1.0);
    // One factor per point, multiplied with the stroke's thickness: 2 * 1 = 2 at the start and 2 *
    // 3 = 6 at the end.
    thickness->items = {1.0, 3.0};
    ComplexStroker s;
    s.loadVariablesFromGraphic(&g);
    s.stroke = makeStroke(2, style(0, 0, 0));
    Path p(&g);
    p.addIndex(0, false, true);
    s.setPath(p, trans_affine());
    const auto ps = pieces(s);
    // The curve turns in y at 0.5, which makes two pieces. The split point gets the value halfway
    // between 2 and 6, so both pieces meet at 4.
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_DOUBLE_EQ(ps[0]->startThickness, 2.0);
    EXPECT_DOUBLE_EQ(ps[0]->endThickness, 4.0);
    EXPECT_DOUBLE_EQ(ps[1]->startThickness, 4.0);
    EXPECT_DOUBLE_EQ(ps[1]->endThickness, 6.0);
}

TEST(ComplexStrokerTest, PerPointVariablesDriveOffsetAndStyle)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{20, 0}}});
    g.createVariable<double>("offset", PointComponent, 0.0)->items = {0.0, 0.5, 1.0};
    // Point 1: keep the stroke's cap (3), round outer join, bevel inner join.
    g.createVariable<int>("decoration", PointComponent, 0x333)->items = {0x333, 0x123, 0x333};
    ComplexStroker s;
    s.loadVariablesFromGraphic(&g);
    s.stroke = makeStroke(2, style(1, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    const auto ps = pieces(s);
    ASSERT_EQ(ps.size(), 4u);
    // The outward run lies between the first two caps and is centred.
    EXPECT_EQ(ps[0]->startOffset, 0.0);
    EXPECT_EQ(ps[1]->endOffset, 0.0);
    // The return run uses the variable.
    EXPECT_DOUBLE_EQ(ps[2]->startOffset, 1.0);
    EXPECT_DOUBLE_EQ(ps[3]->startOffset, 0.5);
    // Piece 1 starts at point 1: the cap 1 comes from the stroke, and the joins 2 and 1 from the
    // variable.
    EXPECT_EQ(ps[1]->startStyle, style(1, 2, 1));
    EXPECT_EQ(ps[0]->startStyle, style(1, 0, 0));
    // A neighbour inherits the shared point's values.
    EXPECT_EQ(ps[1]->startThickness, ps[0]->endThickness);
}

TEST(ComplexStrokerTest, StrokingNeverCreatesVariables)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    ComplexStroker s;
    s.loadVariablesFromGraphic(&g);
    EXPECT_EQ(s.thicknessVariable, nullptr);
    EXPECT_EQ(s.offsetVariable, nullptr);
    EXPECT_EQ(s.decorationVariable, nullptr);
    // Stroking with the three pointers null has to work and leave both the variable list and the
    // graphic's flags untouched.
    s.setPath(test::thereAndBack(g), trans_affine());
    EXPECT_TRUE(g.variables.empty());
    EXPECT_EQ(g.flags & HasThicknessVariable, 0u);

    // A variable of another type or component is not used.
    g.createVariable<int>("thickness", PointComponent, 1);
    g.createVariable<double>("offset", SpanComponent, 1.0);
    s.loadVariablesFromGraphic(&g);
    EXPECT_EQ(s.thicknessVariable, nullptr);
    EXPECT_EQ(s.offsetVariable, nullptr);
    // A null graphic is accepted and leaves the pointer null.
    s.loadVariablesFromGraphic(nullptr);
    EXPECT_EQ(s.thicknessVariable, nullptr);
}

TEST(ComplexStrokerTest, NegativeAndNanThicknessCountAsZero)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}, {{20, 0}}});
    g.createVariable<double>("thickness", PointComponent, 1.0)->items
        = {-2.0, std::numeric_limits<double>::quiet_NaN(), 1.0};
    ComplexStroker s;
    s.loadVariablesFromGraphic(&g);
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine());
    const auto ps = pieces(s);
    ASSERT_EQ(ps.size(), 4u);
    // Point 0 would give 2 * -2 = -4 and point 1 NaN; both count as 0. A check for "less than
    // zero" alone would let NaN through, because comparisons with NaN are false.
    EXPECT_EQ(ps[0]->startThickness, 0.0);
    EXPECT_EQ(ps[0]->endThickness, 0.0);
    EXPECT_EQ(ps[1]->endThickness, 2.0);
    for (const test::Vertex& v : test::vertices(s.path)) {
        EXPECT_FALSE(std::isnan(v.x));
        EXPECT_FALSE(std::isnan(v.y));
    }
}

TEST(ComplexStrokerTest, EmptyAndBrokenPathsGiveNoOutline)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    ComplexStroker s;
    s.setPath(Path(&g), trans_affine());
    EXPECT_EQ(s.path.total_vertices(), 0u);
    EXPECT_TRUE(s.records.empty());
    // A path that belongs to no graphic, though it does name a segment.
    Path orphan(nullptr);
    orphan.addIndex(0, false, true);
    s.setPath(orphan, trans_affine());
    EXPECT_EQ(s.path.total_vertices(), 0u);
    Path outOfRange(&g);
    // The graphic has a single segment, at index 0, so index 7 must be rejected before it is used
    // for a lookup.
    outOfRange.addIndex(7, false, true);
    s.setPath(outOfRange, trans_affine());
    EXPECT_EQ(s.path.total_vertices(), 0u);
}

TEST(ComplexStrokerTest, TransformMovesTheSourceButNotTheThickness)
{
    Graphic g = test::makeGraphic({0, 0}, {{{10, 0}}});
    ComplexStroker s;
    s.stroke = makeStroke(2, style(0, 0, 0));
    s.setPath(test::thereAndBack(g), trans_affine(3, 0, 0, 3, 5, 7));
    // The ends map to (5, 7) and (35, 7), and the edges lie at 7 - 1 and 7 + 1. Had the thickness
    // been scaled by 3 as well, they would lie at 4 and 10.
    test::expectVertices(s.path, {{5, 8, kMoveTo}, {5, 6, kLineTo}, {35, 6, kLineTo}, {35, 8, kLineTo},
                                  {5, 8, kLineTo}, {0, 0, kClose}});
}

TEST(ComplexStrokerTest, RoundCornerTakesTheShorterWay)
{
    ComplexStroker s;
    // From angle 0 to angle 3/2 pi, not clockwise: a quarter turn backwards.
    s.roundCorner({1, 0}, {0, 0}, {0, -1}, 1, false);
    const std::vector<test::Vertex> v = test::vertices(s.path);
    // One move and one cubic, enough for a quarter. The long way round would be three quarters and
    // pass through (0, 1).
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].cmd, kMoveTo);
    EXPECT_EQ(v[1].cmd, kControl);
    EXPECT_EQ(v[2].cmd, kControl);
    EXPECT_EQ(v[3].cmd, kLineTo);
    EXPECT_NEAR(v[1].x, 1, 1e-12);
    EXPECT_NEAR(v[1].y, -0.5522847498307935, 1e-12);
    EXPECT_NEAR(v[3].x, 0, 1e-12);
    EXPECT_NEAR(v[3].y, -1, 1e-12);

    ComplexStroker zero;
    // Start and end coincide, so there is no arc to draw and just the starting vertex remains.
    zero.roundCorner({1, 0}, {0, 0}, {1, 0}, 1, false);
    EXPECT_EQ(zero.path.total_vertices(), 1u);
}

TEST(ComplexStrokerTest, IsPlanarTestsCollinearity)
{
    EXPECT_TRUE(ComplexStroker::isPlanar({0, 0}, {1, 1}, {2, 2}));
    // The tolerance lies between the two heights: 1e-7 above the line still counts as collinear,
    // 1e-5 does not.
    EXPECT_TRUE(ComplexStroker::isPlanar({0, 0}, {1, 0}, {2, 1e-7}));
    EXPECT_FALSE(ComplexStroker::isPlanar({0, 0}, {1, 0}, {2, 1e-5}));
}

TEST(ComplexStrokerTest, DegenerateGeometryDoesNotCrash)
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
    for (const std::vector<point_d>& poke : pokes) {
        // Built anew for each row, because the positions are overwritten below.
        Graphic g = test::makeGraphic({0, 0}, shape);
        Segment& seg = g.segments[0];
        // Joints are written on both spans they belong to, so the outline stays connected: poke[0]
        // joins spans 0 and 1, poke[3] spans 1 and 2. poke[1] and poke[2] are vectors relative to
        // the curve's ends, not positions.
        seg.spans[0].endPosition = poke[0];
        seg.spans[1].startPosition = poke[0];
        seg.spans[1].controlOut = vector_d(poke[1].x, poke[1].y);
        seg.spans[1].controlIn = vector_d(poke[2].x, poke[2].y);
        seg.spans[1].endPosition = poke[3];
        seg.spans[2].startPosition = poke[3];
        for (unsigned st : {style(0, 0, 0), style(2, 2, 2), style(1, 1, 1)}) {
            ComplexStroker s;
            s.stroke = makeStroke(2, st, 0.25);
            // Nothing is asserted about the result; the test passes when both walks return. The
            // segment is open, and the second walk still treats it as a loop.
            s.setPath(test::thereAndBack(g), trans_affine());
            s.setPath(test::loop(g, true), trans_affine());
        }
    }
}

} // namespace complex_stroker_test

} // namespace krel
