/*
 * Runs GraphicBooleaner on pairs of small shapes and compares what is left with outlines, lengths
 * and bounds worked out by hand. The constructor does the whole operation and writes its result
 * into the first graphic, so the tests build fresh operands wherever A is rewritten. The op object
 * is kept only to read the crossings it found. Most shapes come from the shared fixtures, and
 * circles and broken shapes are built here. After an operation that rewrites A, expectConsistent
 * usually checks the bookkeeping before the geometry is compared.
 */
#include "boolean_fixtures.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/geometry/fb_bezier_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace graphic_booleaner_test {

using namespace krel;
using namespace krel::test;

using Mode = GraphicBooleaner::BooleanMode;
using Outline = std::vector<point_d>;

// Same corners as rectangle(0, 0, 10, 10), for the cases where that square must survive whole.
const Outline squareA {point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)};

// A circle of four cubic spans.
Graphic circle(double cx, double cy, double r)
{
    // Handle length for a quarter circle of radius 1. The cubic strays outward from the true
    // circle by less than 0.03 percent of the radius, which is why the circle tests below allow a
    // small tolerance.
    constexpr double k = 0.5522847498;
    Graphic g;
    const point_d p[4] = {point_d(cx + r, cy), point_d(cx, cy + r), point_d(cx - r, cy), point_d(cx, cy - r)};
    // Unit tangents at the four points, going counterclockwise. They must stay in the same order
    // as p.
    const vector_d tangent[4] = {vector_d(0, 1), vector_d(-1, 0), vector_d(0, -1), vector_d(1, 0)};
    for (const point_d& q : p)
        g.addPoint(q);
    std::vector<Span> spans;
    for (unsigned i = 0; i < 4; ++i) {
        // Wraps to point 0 for the last span, so the segment ends on the point index it started
        // from and is closed.
        const unsigned j = (i + 1) % 4;
        const vector_d out(tangent[i].x * k * r, tangent[i].y * k * r);
        // Handles are offsets from their own end point, and this one points back along the curve,
        // hence the minus signs. For circle(0, 0, 10) the first span runs from (10, 0) with out
        // (0, 5.52) to (0, 10) with in (5.52, 0).
        const vector_d in(-tangent[j].x * k * r, -tangent[j].y * k * r);
        spans.push_back(Span(i, i, j, p[i], out, in, p[j]));
    }
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// One mode and the single outline it must leave. The name becomes the test's suffix, so it must be
// unique and hold only letters, digits or underscores.
struct OverlapCase {
    const char* name;
    Mode mode;
    Outline expected;
};

class OverlappingSquares : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlappingSquares, GiveTheOutline)
{
    Graphic a = rectangle(0, 0, 10, 10);
    const Graphic b = rectangle(5, 5, 15, 15);
    const Graphic bBefore = b;
    // The constructor takes B through a non-const pointer although these modes must not change it.
    // The cast lets b stay const, and bBefore shows whether its points or its segment count moved.
    GraphicBooleaner op(&a, const_cast<Graphic*>(&b), GetParam().mode);
    expectSingleOutline(a, GetParam().expected);
    expectConsistent(a);
    // The sides cross at (10, 5) and (5, 10) and nowhere else.
    EXPECT_EQ(op.intersections.size(), 2u);
    // B is only read.
    EXPECT_EQ(b.points, bBefore.points);
    EXPECT_EQ(b.segments.size(), bBefore.segments.size());
}

// The areas check the lists: the squares have 100 each and share 25, so Union encloses 175, either
// difference 75 and the common region 25. IntersectionRemove is the mode that yields the common
// region; plain Intersection only splits the outlines.
INSTANTIATE_TEST_SUITE_P(
    Modes, OverlappingSquares,
    ::testing::Values(
        OverlapCase {"Union", GraphicBooleaner::Union,
                     {point_d(0, 0), point_d(10, 0), point_d(10, 5), point_d(15, 5), point_d(15, 15), point_d(5, 15),
                      point_d(5, 10), point_d(0, 10)}},
        OverlapCase {"AMinusB", GraphicBooleaner::SubtractAMinusB,
                     {point_d(0, 0), point_d(10, 0), point_d(10, 5), point_d(5, 5), point_d(5, 10), point_d(0, 10)}},
        OverlapCase {"BMinusA", GraphicBooleaner::SubtractBMinusA,
                     {point_d(15, 15), point_d(5, 15), point_d(5, 10), point_d(10, 10), point_d(10, 5), point_d(15, 5)}},
        OverlapCase {"CommonRegion", GraphicBooleaner::IntersectionRemove,
                     {point_d(5, 5), point_d(10, 5), point_d(10, 10), point_d(5, 10)}}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST(GraphicBooleaner, IntersectionModeKeepsBothOutlinesSplitAtSharedCrossings)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic b = rectangle(5, 5, 15, 15);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::Intersection);
    expectConsistent(a);
    // Each square is cut at both crossings into two open pieces, two from A and two from B.
    ASSERT_EQ(a.segments.size(), 4u);
    for (const point_d at : {point_d(10, 5), point_d(5, 10)}) {
        unsigned used = 0;
        unsigned joining = 0;
        for (std::uint32_t i = 0; i < a.points.size(); ++i) {
            if (!near(a.points[i], at))
                continue;
            // Points at the crossing that no segment ends on are not counted, so the check is
            // about vertices in use and not about entries in the point list.
            const auto ends = a.segmentsWithEndPoint(i, true);
            if (!ends.empty())
                ++used;
            joining += unsigned(ends.size());
        }
        EXPECT_EQ(used, 1u) << "one shared vertex at (" << at.x << ", " << at.y << ")";
        // Two pieces of A and two of B must end on the same point index, not merely at equal
        // coordinates.
        EXPECT_EQ(joining, 4u);
    }
    double total = 0.0;
    for (const Segment& s : a.segments)
        total += s.length;
    // Two perimeters of 40: splitting must neither lose nor double any part.
    EXPECT_NEAR(total, 80.0, 1e-9);
}

TEST(GraphicBooleaner, FindIntersectionsLeavesAUnchanged)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic b = rectangle(5, 5, 15, 15);
    const Graphic before = a;
    GraphicBooleaner op(&a, &b, GraphicBooleaner::FindIntersections);
    EXPECT_EQ(op.intersections.size(), 2u);
    EXPECT_EQ(a.points, before.points);
    ASSERT_EQ(a.segments.size(), 1u);
    EXPECT_EQ(corners(a.segments[0]), corners(before.segments[0]));

    // Any value outside the known modes only searches as well.
    Graphic c = rectangle(0, 0, 10, 10);
    // B is reused here because the search before it only read it, while c is new so that its
    // points can be compared with the untouched square.
    GraphicBooleaner unknown(&c, &b, Mode(42));
    EXPECT_EQ(unknown.intersections.size(), 2u);
    EXPECT_EQ(c.points, before.points);
}

TEST(GraphicBooleaner, IntersectedSpansFollowDiscoveryOrderWithRepeats)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic through = line(point_d(5, -5), point_d(5, 15));
    GraphicBooleaner across(&a, &through, GraphicBooleaner::FindIntersections);
    // Spans are numbered from the bottom side round the square, so the line x = 5 meets the
    // bottom, span 0, and the top, span 2.
    EXPECT_EQ(across.intersectedSpans(), (std::vector<unsigned> {0, 2}));

    Graphic zigzag;
    // The zigzag enters through the bottom side at x = 3, turns at (4, 5) inside the square and
    // leaves at x = 5. Both crossings are on span 0, which must be listed twice.
    addPolyline(zigzag, {point_d(2, -5), point_d(4, 5), point_d(6, -5)});
    zigzag.recalculate();
    GraphicBooleaner twice(&a, &zigzag, GraphicBooleaner::FindIntersections);
    EXPECT_EQ(twice.intersectedSpans(), (std::vector<unsigned> {0, 0}));
}

TEST(GraphicBooleaner, CreatePointsGivesOneBarePointPerCrossing)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic b = rectangle(5, 5, 15, 15);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::CreatePoints);
    // The square's own four points are gone as well: A's content is replaced by the crossings.
    ASSERT_EQ(a.points.size(), 2u);
    EXPECT_TRUE(a.segments.empty());
    for (const point_d& p : a.points)
        EXPECT_TRUE(near(p, point_d(10, 5)) || near(p, point_d(5, 10)));

    Graphic c = rectangle(0, 0, 10, 10);
    // Without crossings the replacement is empty, so A loses everything and does not keep its old
    // outline.
    Graphic far = rectangle(50, 50, 60, 60);
    GraphicBooleaner none(&c, &far, GraphicBooleaner::CreatePoints);
    EXPECT_TRUE(c.points.empty());
    EXPECT_TRUE(c.segments.empty());
}

struct NestedCase {
    const char* name;
    Mode mode;
    std::vector<Outline> expected; // one outline per remaining segment
};

// B lies wholly inside A, so there are no crossings to cut at and the result depends only on which
// outline contains which.
class NestedSquares : public ::testing::TestWithParam<NestedCase> {};

TEST_P(NestedSquares, KeepTheRightOutlines)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic b = rectangle(3, 3, 6, 6);
    GraphicBooleaner op(&a, &b, GetParam().mode);
    expectConsistent(a);
    EXPECT_TRUE(op.intersections.empty());
    const auto& expected = GetParam().expected;
    // With equal counts and distinct expected outlines, finding each one below leaves no room for
    // an extra segment. For BMinusA the list is empty and this check does all the work.
    ASSERT_EQ(a.segments.size(), expected.size());
    for (const Outline& o : expected) {
        bool found = false;
        for (const Segment& s : a.segments)
            found = found || sameCycle(corners(s), o);
        EXPECT_TRUE(found);
    }
}

const Outline innerSquare {point_d(3, 3), point_d(6, 3), point_d(6, 6), point_d(3, 6)};

// A minus B keeps both squares, the inner one as the edge of a hole. B minus A keeps nothing,
// since A covers all of B.
INSTANTIATE_TEST_SUITE_P(Modes, NestedSquares,
                         ::testing::Values(NestedCase {"Union", GraphicBooleaner::Union, {squareA}},
                                           NestedCase {"AMinusB", GraphicBooleaner::SubtractAMinusB,
                                                       {squareA, innerSquare}},
                                           NestedCase {"BMinusA", GraphicBooleaner::SubtractBMinusA, {}},
                                           NestedCase {"CommonRegion", GraphicBooleaner::IntersectionRemove,
                                                       {innerSquare}}),
                         [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

TEST(GraphicBooleaner, EmptyA)
{
    const Outline squareB {point_d(5, 5), point_d(15, 5), point_d(15, 15), point_d(5, 15)};
    // With nothing in A, both modes must hand over B's outline, which means B's content is copied
    // into A.
    for (Mode m : {GraphicBooleaner::Union, GraphicBooleaner::SubtractBMinusA}) {
        Graphic a;
        Graphic b = rectangle(5, 5, 15, 15);
        GraphicBooleaner op(&a, &b, m);
        expectSingleOutline(a, squareB);
        expectConsistent(a);
    }
    Graphic a;
    Graphic b = rectangle(5, 5, 15, 15);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::SubtractAMinusB);
    EXPECT_TRUE(a.segments.empty());
    // The points must go too, so that no unused points of B stay behind in A.
    EXPECT_TRUE(a.points.empty());
}

TEST(GraphicBooleaner, NullOperands)
{
    Graphic b = rectangle(0, 0, 10, 10);
    // With no A there is nowhere to put a result, so the operation must end without reading B into
    // anything or recording a crossing.
    GraphicBooleaner nothing(nullptr, &b, GraphicBooleaner::Union);
    EXPECT_TRUE(nothing.intersections.empty());

    Graphic a = rectangle(0, 0, 10, 10);
    // A null B acts like an empty one: the union is A as it was.
    GraphicBooleaner noB(&a, nullptr, GraphicBooleaner::Union);
    expectSingleOutline(a, squareA);
}

// The working copies are kept between operations on a thread: a missing B
// is empty, never the B of the operation before.
TEST(GraphicBooleaner, AMissingOperandIsEmptyAfterAnOperationWithOne)
{
    // With an empty B both modes must leave A as it is, so any change or crossing below can only
    // come from the operands of the earlier operation.
    for (const GraphicBooleaner::BooleanMode m : {GraphicBooleaner::Union, GraphicBooleaner::SubtractAMinusB}) {
        {
            // Both operands overlap the square below, whichever is kept.
            Graphic a = rectangle(5, 5, 15, 15);
            Graphic b = rectangle(6, 6, 16, 16);
            GraphicBooleaner earlier(&a, &b, GraphicBooleaner::Union);
        }
        Graphic a = rectangle(0, 0, 10, 10);
        GraphicBooleaner noB(&a, nullptr, m);
        EXPECT_TRUE(noB.intersections.empty()) << m;
        expectSingleOutline(a, squareA);
    }
}

// Distinct crossings stay distinct however close they lie; only the same
// crossing found twice is dropped.
class CrossingSpacing : public ::testing::TestWithParam<std::pair<double, std::size_t>> {};

TEST_P(CrossingSpacing, KeepsCloseCrossingsApart)
{
    const double rise = GetParam().first;
    // The second span crosses x = 0 at half its rise above the first one.
    Graphic a;
    // The crossings lie at (0, 0) and (0, rise), exactly rise apart. They are on different spans
    // of A but on the one span of B, where a rise of 1e-4 separates their parameters by only
    // 0.000005.
    addPolyline(a, {point_d(-5, 0), point_d(5, 0), point_d(-5, 2 * rise)});
    a.recalculate();
    Graphic b = line(point_d(0, -10), point_d(0, 10));
    GraphicBooleaner op(&a, &b, GraphicBooleaner::FindIntersections);
    EXPECT_EQ(op.intersections.size(), GetParam().second);
}

// Two crossings are expected at every spacing, below, at and above one unit, so no fixed merging
// distance in this range can pass.
INSTANTIATE_TEST_SUITE_P(Spacing, CrossingSpacing,
                         ::testing::Values(std::make_pair(1e-4, std::size_t(2)), std::make_pair(0.5, std::size_t(2)),
                                           std::make_pair(0.99, std::size_t(2)), std::make_pair(1.0, std::size_t(2)),
                                           std::make_pair(3.0, std::size_t(2))));

TEST(GraphicBooleaner, CrossingAtAVertexWeldsToIt)
{
    Graphic a = rectangle(0, 0, 10, 10);
    // The line passes the corner (0, 0) at its middle and ends inside the square. The bottom and
    // left sides both meet it there, yet that must count as one crossing.
    Graphic b = line(point_d(-5, -5), point_d(5, 5));
    GraphicBooleaner op(&a, &b, GraphicBooleaner::Intersection);
    ASSERT_EQ(op.intersections.size(), 1u);
    expectConsistent(a);
    // No point was cut into A: its corner carries both halves of the line.
    EXPECT_TRUE(near(a.points[0], point_d(0, 0)));
    // A point inserted on the bottom side near the corner would have pushed (10, 0) away from
    // index 1.
    EXPECT_TRUE(near(a.points[1], point_d(10, 0)));
    std::vector<std::uint32_t> atCorner;
    for (std::uint32_t i = 0; i < a.points.size(); ++i)
        if (near(a.points[i], point_d(0, 0)) && !a.segmentsWithEndPoint(i, true).empty())
            atCorner.push_back(i);
    ASSERT_EQ(atCorner.size(), 1u);
    // The weld must keep the square's own point 0 and move the line onto it, not the other way
    // round.
    EXPECT_EQ(atCorner[0], 0u);
    EXPECT_EQ(a.segmentsWithEndPoint(0, true).size(), 4u); // the square's two ends and the line's two halves
}

TEST(GraphicBooleaner, RemoveStubsKeepsTheCrossingLinePart)
{
    const Graphic square = rectangle(0, 0, 10, 10);
    // The perimeter of B, which ends up in A beside whatever is left of the line.
    const double outline = 40.0;
    auto lengthOfA = [](const Graphic& g) {
        double total = 0.0;
        for (const Segment& s : g.segments)
            total += s.length;
        return total;
    };
    {
        // Through both sides: the middle part stays beside the outline.
        Graphic a = line(point_d(-5, 5), point_d(15, 5));
        Graphic b = square;
        GraphicBooleaner op(&a, &b, GraphicBooleaner::RemoveStubs);
        expectConsistent(a);
        // The line is 20 long; the 5 on either side of the square are removed and the 10 between
        // the crossings stay.
        EXPECT_NEAR(lengthOfA(a), outline + 10.0, 1e-9);
    }
    {
        // Through one side: the longer part stays.
        Graphic a = line(point_d(-2, 5), point_d(8, 5));
        Graphic b = square;
        GraphicBooleaner op(&a, &b, GraphicBooleaner::RemoveStubs);
        expectConsistent(a);
        // The crossing at x = 0 cuts the line into 2 and 8.
        EXPECT_NEAR(lengthOfA(a), outline + 8.0, 1e-9);
    }
    {
        // No crossing: only B's content remains.
        Graphic a = line(point_d(20, 5), point_d(30, 5));
        Graphic b = square;
        GraphicBooleaner op(&a, &b, GraphicBooleaner::RemoveStubs);
        expectConsistent(a);
        expectSingleOutline(a, squareA);
    }
}

TEST(GraphicBooleaner, UnionDropsTheOpenLinePartInsideB)
{
    Graphic a = line(point_d(-5, 5), point_d(5, 5));
    Graphic b = rectangle(0, 0, 10, 10);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::Union);
    expectConsistent(a);
    double open = 0.0;
    for (const Segment& s : a.segments) {
        // Closed segments are the square's outline; only the remains of the line are measured.
        if (s.closed())
            continue;
        open += s.length;
        for (const Span& sp : s.spans)
            EXPECT_LE(std::max(sp.startPosition.x, sp.endPosition.x), 1e-9);
    }
    // The line is 10 long and enters at x = 0, so exactly its outer half must remain.
    EXPECT_NEAR(open, 5.0, 1e-9);
}

TEST(GraphicBooleaner, UnionOfOverlappingCircles)
{
    Graphic a = circle(0, 0, 10);
    // The centres are 12 apart, so the circles cross at x = 6, y = 8 and y = -8, as 6, 8 and 10
    // form a right triangle.
    Graphic b = circle(12, 0, 10);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::Union);
    EXPECT_EQ(op.intersections.size(), 2u);
    expectConsistent(a);
    ASSERT_EQ(a.segments.size(), 1u);
    EXPECT_TRUE(a.segments[0].closed());
    EXPECT_NEAR(a.bounds.x1, -10.0, 1e-6);
    EXPECT_NEAR(a.bounds.x2, 22.0, 1e-6);
    // Every remaining vertex lies on the outer boundary: outside or on each circle.
    for (const point_d& p : a.points) {
        // This fails if an inner arc survives: A's point (10, 0) is only 2 from B's centre, and
        // B's point (2, 0) only 2 from A's.
        EXPECT_GE(std::hypot(p.x, p.y), 10.0 - 1e-3);
        EXPECT_GE(std::hypot(p.x - 12, p.y), 10.0 - 1e-3);
    }
}

TEST(GraphicBooleaner, RunningUnionOfARowOfCircles)
{
    // Starts empty, so the first round just takes over a circle. Each later round feeds the
    // previous result back in as A, so damaged indices or open outlines would carry into the next
    // union.
    Graphic result;
    for (int i = 0; i < 4; ++i) {
        // Neighbouring centres are 15 apart, less than two radii, and the next but one is 30 away,
        // so each new circle crosses only the last one added. The row ends at 45 + 10 = 55.
        Graphic next = circle(15.0 * i, 0, 10);
        GraphicBooleaner op(&result, &next, GraphicBooleaner::Union);
        expectConsistent(result);
        ASSERT_EQ(result.segments.size(), 1u) << "after " << i + 1 << " circles";
        EXPECT_TRUE(result.segments[0].closed());
    }
    EXPECT_NEAR(result.bounds.x1, -10.0, 1e-6);
    EXPECT_NEAR(result.bounds.x2, 55.0, 1e-6);
}

// Degenerate operands: each must finish and leave every index in range.
struct DegenerateCase {
    const char* name;
    // Builders and not finished graphics, because every mode rewrites A and needs a new pair.
    Graphic (*a)();
    Graphic (*b)();
};

Graphic squareTen() { return rectangle(0, 0, 10, 10); }
Graphic squareNextTo() { return rectangle(10, 0, 20, 10); }
Graphic squareAtCorner() { return rectangle(10, 10, 20, 20); }
Graphic emptyGraphic() { return Graphic(); }
Graphic circleLeft() { return circle(0, 0, 10); }
// Meets circleLeft only at (10, 0), where both curves run vertically and touch without crossing.
Graphic circleTouching() { return circle(20, 0, 10); }
Graphic nanSquare()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Graphic g;
    // Each of the four sides has one end with a NaN coordinate. Ordered comparisons with NaN are
    // false, so loops and sorts that rely on them meet their worst case here.
    addPolygon(g, {point_d(0, 0), point_d(nan, 0), point_d(10, 10), point_d(0, nan)});
    g.recalculate();
    return g;
}
Graphic zeroLengthSpans()
{
    Graphic g;
    // The repeated corners (2, 2) and (12, 12) give two sides of length zero, which have no
    // direction, while the rest still crosses squareTen.
    addPolygon(g, {point_d(2, 2), point_d(2, 2), point_d(12, 2), point_d(12, 12), point_d(12, 12), point_d(2, 12)});
    g.recalculate();
    return g;
}
// Sides of 2e12 against a square of 10 strain any tolerance that is scaled to the size of the
// operands.
Graphic hugeSquare() { return rectangle(-1e12, -1e12, 1e12, 1e12); }
// Both polylines follow the same path from (-5, 5) to (15, 5). They coincide along their whole
// length, and both cross squareTen at x = 0 and x = 10.
Graphic twoCrossingLines()
{
    Graphic g;
    addPolyline(g, {point_d(-5, 5), point_d(15, 5)});
    addPolyline(g, {point_d(-5, 5), point_d(15, 5)});
    g.recalculate();
    return g;
}

class DegenerateOperands : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateOperands, TerminateConsistently)
{
    // Runs mode numbers 0 to 7 on every pair. Only consistency is checked, since the right shape
    // for such input depends on the mode and is covered elsewhere only for plain operands.
    for (int m = 0; m <= 7; ++m) {
        Graphic a = GetParam().a();
        Graphic b = GetParam().b();
        GraphicBooleaner op(&a, &b, Mode(m));
        SCOPED_TRACE(m);
        expectConsistent(a);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DegenerateOperands,
                         ::testing::Values(DegenerateCase {"Identical", squareTen, squareTen},
                                           DegenerateCase {"IdenticalCurves", circleLeft, circleLeft},
                                           DegenerateCase {"SharedEdge", squareTen, squareNextTo},
                                           DegenerateCase {"CornerTouch", squareTen, squareAtCorner},
                                           DegenerateCase {"TangentCircles", circleLeft, circleTouching},
                                           DegenerateCase {"BothEmpty", emptyGraphic, emptyGraphic},
                                           DegenerateCase {"EmptyB", squareTen, emptyGraphic},
                                           DegenerateCase {"NaNInA", nanSquare, squareTen},
                                           DegenerateCase {"NaNInB", squareTen, nanSquare},
                                           DegenerateCase {"ZeroLengthSpans", zeroLengthSpans, squareTen},
                                           DegenerateCase {"Huge", hugeSquare, squareTen},
                                           DegenerateCase {"CoincidentLines", twoCrossingLines, squareTen}),
                         [](const ::testing::TestParamInfo<DegenerateCase>& info) {
                             return std::string(info.param.name);
                         });

// The two outlines coincide completely, so there are no clean crossings to cut at. The coordinates
// are compared exactly: a span end at (10, 5) would pass, while one at (3, 4), or one shifted off
// a side by rounding, would fail.
TEST(GraphicBooleaner, UnionOfIdenticalSquaresKeepsNoInteriorOutline)
{
    Graphic a = rectangle(0, 0, 10, 10);
    Graphic b = rectangle(0, 0, 10, 10);
    GraphicBooleaner op(&a, &b, GraphicBooleaner::Union);
    expectConsistent(a);
    // Whatever survives lies on the common outline.
    for (const Segment& s : a.segments)
        for (const Span& sp : s.spans)
            for (const point_d& p : {sp.startPosition, sp.endPosition})
                EXPECT_TRUE(p.x == 0 || p.x == 10 || p.y == 0 || p.y == 10);
}

} // namespace graphic_booleaner_test
